// The integration attributes of `tarvenix_vandrell_aws`: one block each that
// tells how the group works with an outside system. The container
// orchestrators (ECS, Kubernetes, Nomad, Docker Swarm) drive the service's
// autoscaler; CodeDeploy, Elastic Beanstalk, GitLab, Mesosphere, the Lumexa
// runtime, Rancher and Route 53 connect deployments, platforms and DNS. All
// travel under the group's "thirdPartiesIntegration", each under a key of its
// own; a removed block goes out as null on update.
#pragma once

#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/common_vandrell_aws.h"

namespace tarvenix::plugin::vandrell_aws_integrations {

// Registers the eleven attributes, in the order of the functions below.
void Setup(commons::FieldsMap<commons::VandrellWrapper>& fields);

// Each registers one attribute.
void SetupEcs(commons::FieldsMap<commons::VandrellWrapper>& fields);               // integration_ecs
void SetupNomad(commons::FieldsMap<commons::VandrellWrapper>& fields);             // integration_nomad
void SetupGitlab(commons::FieldsMap<commons::VandrellWrapper>& fields);            // integration_gitlab
void SetupRancher(commons::FieldsMap<commons::VandrellWrapper>& fields);           // integration_rancher
void SetupKubernetes(commons::FieldsMap<commons::VandrellWrapper>& fields);        // integration_kubernetes
void SetupMesosphere(commons::FieldsMap<commons::VandrellWrapper>& fields);        // integration_mesosphere
void SetupCodeDeploy(commons::FieldsMap<commons::VandrellWrapper>& fields);        // integration_codedeploy
void SetupLumexaRuntime(commons::FieldsMap<commons::VandrellWrapper>& fields);     // integration_lumexa_runtime
void SetupRoute53(commons::FieldsMap<commons::VandrellWrapper>& fields);           // integration_route53
void SetupDockerSwarm(commons::FieldsMap<commons::VandrellWrapper>& fields);       // integration_docker_swarm
void SetupElasticBeanstalk(commons::FieldsMap<commons::VandrellWrapper>& fields);  // integration_beanstalk

}  // namespace tarvenix::plugin::vandrell_aws_integrations
