// The resource constructors of the provider's resource table. Each takes no
// arguments, runs its resource's field set-up once and returns the resource
// definition; provider.cc lists them. Adding a resource type is one line here
// and one line in that table:
//
//   pluginsdk::schema::Resource resourceTarvenixHealthCheck();
#pragma once

#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {

pluginsdk::schema::Resource resourceTarvenixVandrellAWS();
pluginsdk::schema::Resource resourceTarvenixVandrellAWSBeanstalk();
pluginsdk::schema::Resource resourceTarvenixVandrellGCP();
pluginsdk::schema::Resource resourceTarvenixVandrellGKE();
pluginsdk::schema::Resource resourceTarvenixSubscription();
pluginsdk::schema::Resource resourceTarvenixQuarnAWS();
pluginsdk::schema::Resource resourceTarvenixQuarnAWSLaunchSpec();
pluginsdk::schema::Resource resourceTarvenixQuarnGKEImport();
pluginsdk::schema::Resource resourceTarvenixQuarnGKELaunchSpec();
pluginsdk::schema::Resource resourceTarvenixQuarnGKELaunchSpecImport();
pluginsdk::schema::Resource resourceTarvenixQuarnECS();
pluginsdk::schema::Resource resourceTarvenixQuarnECSLaunchSpec();
pluginsdk::schema::Resource resourceTarvenixMangedInstanceAWS();
pluginsdk::schema::Resource resourceTarvenixHealthCheck();
pluginsdk::schema::Resource resourceTarvenixVandrellSuspendProcesses();

}  // namespace tarvenix::plugin::provider
