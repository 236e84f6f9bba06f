// Integrations of an AWS group with outside systems: container orchestrators
// with the service's autoscaler, deployment services, DNS and others. The
// group carries them under "thirdPartiesIntegration".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apiclient/util/jsonutil/record.h"

namespace tarvenix::apiclient::vandrell::aws {

// ---- The service's container-aware autoscaler ------------------------------

// clang-format off
#define TARVENIX_AWS_AUTO_SCALE_HEADROOM_FIELDS(FIELD)                                  \
  FIELD(std::optional<int64_t>, CPUPerUnit,    "cpuPerUnit,omitempty",    SetCPUPerUnit)    \
  FIELD(std::optional<int64_t>, GPUPerUnit,    "gpuPerUnit,omitempty",    SetGPUPerUnit)    \
  FIELD(std::optional<int64_t>, MemoryPerUnit, "memoryPerUnit,omitempty", SetMemoryPerUnit) \
  FIELD(std::optional<int64_t>, NumOfUnits,    "numOfUnits,omitempty",    SetNumOfUnits)

// The percentage is a double, so a fraction such as 12.5 can be held as it is, while the number of
// periods is a whole number.
#define TARVENIX_AWS_AUTO_SCALE_DOWN_FIELDS(FIELD)                                                        \
  FIELD(std::optional<int64_t>, EvaluationPeriods,      "evaluationPeriods,omitempty",      SetEvaluationPeriods) \
  FIELD(std::optional<double>,  MaxScaleDownPercentage, "maxScaleDownPercentage,omitempty", SetMaxScaleDownPercentage)
// clang-format on

struct AutoScaleHeadroom : jsonutil::ModelRecord {
  // The record only carries the per-unit amounts and the count and multiplies nothing: CPUPerUnit
  // 1024 with NumOfUnits 2 stays those two numbers. Each is optional, so a held 0 is distinct from
  // an absent amount.
  TARVENIX_MODEL_RECORD(AutoScaleHeadroom, "aws.AutoScaleHeadroom", TARVENIX_AWS_AUTO_SCALE_HEADROOM_FIELDS)
};

// Travels under "down" in the autoscaler's object. It has to stay defined above AutoScale, because
// a std::optional member needs the complete type it holds.
struct AutoScaleDown : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaleDown, "aws.AutoScaleDown", TARVENIX_AWS_AUTO_SCALE_DOWN_FIELDS)
};

// clang-format off
#define TARVENIX_AWS_AUTO_SCALE_FIELDS(FIELD)                                                  \
  FIELD(std::optional<bool>,                   IsEnabled,    "isEnabled,omitempty",    SetIsEnabled)    \
  FIELD(std::optional<bool>,                   IsAutoConfig, "isAutoConfig,omitempty", SetIsAutoConfig) \
  FIELD(std::optional<int64_t>,                Cooldown,     "cooldown,omitempty",     SetCooldown)     \
  FIELD(std::optional<aws::AutoScaleHeadroom>, Headroom,     "headroom,omitempty",     SetHeadroom)     \
  FIELD(std::optional<aws::AutoScaleDown>,     Down,         "down,omitempty",         SetDown)
// clang-format on

// The autoscaler settings shared by the ECS, Kubernetes, Nomad and Docker Swarm
// integrations. Those records embed it (as their base): its keys stand in their
// objects, and its setters act on the embedded part with its own two lists.
struct AutoScale : jsonutil::ModelRecord {
  // Copying one of the derived records into a plain AutoScale value keeps these five members and
  // drops the derived record's own. Code that handles the shared settings should therefore take a
  // reference.
  TARVENIX_MODEL_RECORD(AutoScale, "aws.AutoScale", TARVENIX_AWS_AUTO_SCALE_FIELDS)
};

// clang-format off
// AutoScaleAttributes is written as a plain record: no setters, no nulls.
#define TARVENIX_AWS_AUTO_SCALE_ATTRIBUTES_FIELDS(FIELD)  \
  FIELD(std::optional<std::string>, Key,   "key,omitempty") \
  FIELD(std::optional<std::string>, Value, "value,omitempty")

// One row list expanded by two records, AutoScaleLabel and AutoScaleConstraint: a row added or
// changed here changes the JSON of both. The attributes list above cannot stand in for it, because
// its rows have no setter column.
#define TARVENIX_AWS_AUTO_SCALE_KEY_VALUE_FIELDS(FIELD)              \
  FIELD(std::optional<std::string>, Key,   "key,omitempty",   SetKey) \
  FIELD(std::optional<std::string>, Value, "value,omitempty", SetValue)
// clang-format on

struct AutoScaleAttributes {
  // Members are assigned directly, and leaving one unset is the way to omit its key. The list that
  // holds these pairs does have a setter, in AutoScaleECS.
  TARVENIX_PLAIN_RECORD_NAMED(AutoScaleAttributes, "aws.AutoScaleAttributes", TARVENIX_AWS_AUTO_SCALE_ATTRIBUTES_FIELDS)
};

// One key/value pair. Labels are kept as a list of such pairs rather than as a map, so their order
// and repeated keys survive in the record.
struct AutoScaleLabel : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(AutoScaleLabel, "aws.AutoScaleLabel", TARVENIX_AWS_AUTO_SCALE_KEY_VALUE_FIELDS)
};

// The key is a Nomad attribute in interpolation form, such as "${meta.role}".
struct AutoScaleConstraint : jsonutil::ModelRecord {
  // The keys are those of a label, but the type is its own, so a list of labels cannot be assigned
  // to Constraints.
  TARVENIX_MODEL_RECORD(AutoScaleConstraint, "aws.AutoScaleConstraint", TARVENIX_AWS_AUTO_SCALE_KEY_VALUE_FIELDS)
};

// clang-format off
#define TARVENIX_AWS_AUTO_SCALE_ECS_FIELDS(FIELD)                                                                                  \
  FIELD(std::optional<std::vector<AutoScaleAttributes>>, Attributes,                     "attributes,omitempty",                     SetAttributes) \
  FIELD(std::optional<bool>,                             ShouldScaleDownNonServiceTasks, "shouldScaleDownNonServiceTasks,omitempty", SetShouldScaleDownNonServiceTasks)

// Only the key that Kubernetes adds. The shared autoscaler keys come from the embedded base and
// must not be repeated here, or two members would claim one JSON key.
#define TARVENIX_AWS_AUTO_SCALE_KUBERNETES_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<AutoScaleLabel>>, Labels, "labels,omitempty", SetLabels)

// Nomad's pairs travel under "constraints", where the Kubernetes record has "labels"; both are
// lists of key/value objects.
#define TARVENIX_AWS_AUTO_SCALE_NOMAD_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<AutoScaleConstraint>>, Constraints, "constraints,omitempty", SetConstraints)

// Ignores its argument and yields no rows, since Docker Swarm adds nothing to the shared settings.
// The list still has to exist, because the embedding macro is given a row list as its last
// argument.
#define TARVENIX_AWS_AUTO_SCALE_DOCKER_SWARM_FIELDS(FIELD)
// clang-format on

struct AutoScaleECS : AutoScale {
  // Own and inherited members end up side by side in one object: Cooldown 300 and
  // ShouldScaleDownNonServiceTasks true give
  // {"cooldown":300,"shouldScaleDownNonServiceTasks":true}, with no nested object for the base.
  TARVENIX_MODEL_RECORD_EMBED(AutoScaleECS, "aws.AutoScaleECS", AutoScale, TARVENIX_AWS_AUTO_SCALE_ECS_FIELDS)
};

// The shared settings are inherited members, so callers reach Cooldown or Headroom directly on
// this record, beside Labels.
struct AutoScaleKubernetes : AutoScale {
  TARVENIX_MODEL_RECORD_EMBED(AutoScaleKubernetes, "aws.AutoScaleKubernetes", AutoScale,
                              TARVENIX_AWS_AUTO_SCALE_KUBERNETES_FIELDS)
};

// One constraint with key "${meta.role}" and value "web" adds
// "constraints":[{"key":"${meta.role}","value":"web"}] to the shared keys.
struct AutoScaleNomad : AutoScale {
  TARVENIX_MODEL_RECORD_EMBED(AutoScaleNomad, "aws.AutoScaleNomad", AutoScale, TARVENIX_AWS_AUTO_SCALE_NOMAD_FIELDS)
};

// Its JSON holds the shared keys alone. Being a distinct type, it can gain a row in its own list
// without touching the AutoScale base or the other three orchestrators.
struct AutoScaleDockerSwarm : AutoScale {
  TARVENIX_MODEL_RECORD_EMBED(AutoScaleDockerSwarm, "aws.AutoScaleDockerSwarm", AutoScale,
                              TARVENIX_AWS_AUTO_SCALE_DOCKER_SWARM_FIELDS)
};

// ---- Container orchestrators -----------------------------------------------

// clang-format off
#define TARVENIX_AWS_BATCH_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<std::string>>, JobQueueNames, "jobQueueNames,omitempty", SetJobQueueNames)

// Batch has to be written aws::Batch here: the member of the same name hides the type inside the
// record, and an unqualified use would change its meaning within the class, which C++ does not
// allow. AutoScale is a member name here too, but the type behind it is AutoScaleECS, not the
// shared base.
#define TARVENIX_AWS_EC2_CONTAINER_SERVICE_INTEGRATION_FIELDS(FIELD)                          \
  FIELD(std::optional<std::string>,       ClusterName, "clusterName,omitempty", SetClusterName) \
  FIELD(std::optional<aws::AutoScaleECS>, AutoScale,   "autoScale,omitempty",   SetAutoScale)   \
  FIELD(std::optional<aws::Batch>,        Batch,       "batch,omitempty",       SetBatch)

// Server is sent as "apiServer": the third column, not the member name, decides the JSON key.
// Renaming a member therefore leaves the JSON as it was, while editing the third column changes
// what the service sees.
#define TARVENIX_AWS_KUBERNETES_INTEGRATION_FIELDS(FIELD)                                                 \
  FIELD(std::optional<std::string>,              IntegrationMode,   "integrationMode,omitempty",   SetIntegrationMode)   \
  FIELD(std::optional<std::string>,              ClusterIdentifier, "clusterIdentifier,omitempty", SetClusterIdentifier) \
  FIELD(std::optional<std::string>,              Server,            "apiServer,omitempty",         SetServer)            \
  FIELD(std::optional<std::string>,              Token,             "token,omitempty",             SetToken)             \
  FIELD(std::optional<aws::AutoScaleKubernetes>, AutoScale,         "autoScale,omitempty",         SetAutoScale)

// The port is a whole number apart from the host, so port 4646 goes out as "masterPort":4646 and
// not as part of "masterHost". The setter of ACLToken is spelled SetAclToken.
#define TARVENIX_AWS_NOMAD_INTEGRATION_FIELDS(FIELD)                                          \
  FIELD(std::optional<std::string>,         MasterHost, "masterHost,omitempty", SetMasterHost) \
  FIELD(std::optional<int64_t>,             MasterPort, "masterPort,omitempty", SetMasterPort) \
  FIELD(std::optional<std::string>,         ACLToken,   "aclToken,omitempty",   SetAclToken)   \
  FIELD(std::optional<aws::AutoScaleNomad>, AutoScale,  "autoScale,omitempty",  SetAutoScale)

// The host and port keys are those of Nomad, but the two row lists are separate, so a change to
// one does not reach the other.
#define TARVENIX_AWS_DOCKER_SWARM_INTEGRATION_FIELDS(FIELD)                                         \
  FIELD(std::optional<std::string>,               MasterHost, "masterHost,omitempty", SetMasterHost) \
  FIELD(std::optional<int64_t>,                   MasterPort, "masterPort,omitempty", SetMasterPort) \
  FIELD(std::optional<aws::AutoScaleDockerSwarm>, AutoScale,  "autoScale,omitempty",  SetAutoScale)

// There is no autoscaler row: this integration carries a server alone, under the same "apiServer"
// key that Kubernetes uses.
#define TARVENIX_AWS_MESOSPHERE_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, Server, "apiServer,omitempty", SetServer)

// There is no port row, in contrast to Nomad and Docker Swarm. The version goes under plain
// "version", whereas ChefIntegration sends its own under "chefVersion".
#define TARVENIX_AWS_RANCHER_INTEGRATION_FIELDS(FIELD)                                \
  FIELD(std::optional<std::string>, MasterHost, "masterHost,omitempty", SetMasterHost) \
  FIELD(std::optional<std::string>, AccessKey,  "accessKey,omitempty",  SetAccessKey)  \
  FIELD(std::optional<std::string>, SecretKey,  "secretKey,omitempty",  SetSecretKey)  \
  FIELD(std::optional<std::string>, Version,    "version,omitempty",    SetVersion)
// clang-format on

// AWS Batch settings of the ECS integration.
struct Batch : jsonutil::ModelRecord {
  // The list is optional and may also be empty, so code that reads it must check that a list is
  // held before looking at its elements.
  TARVENIX_MODEL_RECORD(Batch, "aws.Batch", TARVENIX_AWS_BATCH_FIELDS)
};

// Sent under "ecs". ClusterName "web" with an AutoScale that has IsEnabled true and one attribute
// gives
// {"clusterName":"web","autoScale":{"isEnabled":true,"attributes":[{"key":"disk","value":"ssd"}]}}:
// IsEnabled comes from the embedded base, the attributes from AutoScaleECS itself.
struct EC2ContainerServiceIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(EC2ContainerServiceIntegration, "aws.EC2ContainerServiceIntegration",
                        TARVENIX_AWS_EC2_CONTAINER_SERVICE_INTEGRATION_FIELDS)
};

// IntegrationMode is free text here, and the record does not tie it to the other members. Which of
// ClusterIdentifier, Server and Token go with a mode is up to the code that fills the record.
struct KubernetesIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(KubernetesIntegration, "aws.KubernetesIntegration", TARVENIX_AWS_KUBERNETES_INTEGRATION_FIELDS)
};

// Constraints are two steps away: first this record's AutoScale, then the Constraints inside it.
// Both are optional and have to be checked in that order.
struct NomadIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(NomadIntegration, "aws.NomadIntegration", TARVENIX_AWS_NOMAD_INTEGRATION_FIELDS)
};

// AutoScale has the type AutoScaleDockerSwarm, which must be complete at this point, so the
// autoscaler records have to stay ahead of the orchestrators that hold them.
struct DockerSwarmIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(DockerSwarmIntegration, "aws.DockerSwarmIntegration",
                        TARVENIX_AWS_DOCKER_SWARM_INTEGRATION_FIELDS)
};

// A record of one member, because "mesosphere" is an object in the group's JSON and not a bare
// text: {"mesosphere":{"apiServer":"..."}}.
struct MesosphereIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(MesosphereIntegration, "aws.MesosphereIntegration", TARVENIX_AWS_MESOSPHERE_INTEGRATION_FIELDS)
};

// AccessKey and SecretKey are separate optional texts. The record does not require them together,
// so a reader has to check each one.
struct RancherIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(RancherIntegration, "aws.RancherIntegration", TARVENIX_AWS_RANCHER_INTEGRATION_FIELDS)
};

// ---- Deployment services ---------------------------------------------------

// clang-format off
#define TARVENIX_AWS_BEANSTALK_PLATFORM_UPDATE_FIELDS(FIELD)                              \
  FIELD(std::optional<std::string>, PerformAt,   "performAt,omitempty",   SetPerformAt)   \
  FIELD(std::optional<std::string>, TimeWindow,  "timeWindow,omitempty",  SetTimeWindow)  \
  FIELD(std::optional<std::string>, UpdateLevel, "updateLevel,omitempty", SetUpdateLevel)

// A single row, yet a level of its own in the JSON: a time window is found under "managedActions",
// then "platformUpdate", then "timeWindow".
#define TARVENIX_AWS_BEANSTALK_MANAGED_ACTIONS_FIELDS(FIELD) \
  FIELD(std::optional<aws::BeanstalkPlatformUpdate>, PlatformUpdate, "platformUpdate,omitempty", SetPlatformUpdate)

// These rows become the "strategy" object inside "deploymentPreferences". The group has a
// "strategy" key as well, but its type is aws::Strategy and the two share nothing.
#define TARVENIX_AWS_BEANSTALK_DEPLOYMENT_STRATEGY_FIELDS(FIELD)                                           \
  FIELD(std::optional<std::string>, Action,               "action,omitempty",               SetAction)    \
  FIELD(std::optional<bool>,        ShouldDrainInstances, "shouldDrainInstances,omitempty", SetShouldDrainInstances)

// BatchSizePercentage is a whole number, unlike the autoscaler's MaxScaleDownPercentage: 25 can be
// held, 12.5 cannot.
#define TARVENIX_AWS_BEANSTALK_DEPLOYMENT_PREFERENCES_FIELDS(FIELD)                                                     \
  FIELD(std::optional<bool>,                             AutomaticRoll,       "automaticRoll,omitempty",       SetAutomaticRoll)       \
  FIELD(std::optional<int64_t>,                          BatchSizePercentage, "batchSizePercentage,omitempty", SetBatchSizePercentage) \
  FIELD(std::optional<int64_t>,                          GracePeriod,         "gracePeriod,omitempty",         SetGracePeriod)         \
  FIELD(std::optional<aws::BeanstalkDeploymentStrategy>, Strategy,            "strategy,omitempty",            SetStrategy)

// The three members are independent: an environment id can be given without either nested object,
// and the absent ones are then left out.
#define TARVENIX_AWS_ELASTIC_BEANSTALK_INTEGRATION_FIELDS(FIELD)                                                             \
  FIELD(std::optional<std::string>,                         EnvironmentID,         "environmentId,omitempty",         SetEnvironmentID)         \
  FIELD(std::optional<aws::BeanstalkManagedActions>,        ManagedActions,        "managedActions,omitempty",        SetManagedActions)        \
  FIELD(std::optional<aws::BeanstalkDeploymentPreferences>, DeploymentPreferences, "deploymentPreferences,omitempty", SetDeploymentPreferences)

// In CodeDeploy a deployment group name is unique only within its application, so the two names
// belong together. Two groups of one application are two elements that repeat the application
// name.
#define TARVENIX_AWS_DEPLOYMENT_GROUP_FIELDS(FIELD)                                                     \
  FIELD(std::optional<std::string>, ApplicationName,     "applicationName,omitempty",     SetApplicationName) \
  FIELD(std::optional<std::string>, DeploymentGroupName, "deploymentGroupName,omitempty", SetDeploymentGroupName)

// Both flags stand beside the list and not in its elements, so one value covers all the listed
// deployment groups. A flag can be absent, false or true.
#define TARVENIX_AWS_CODE_DEPLOY_INTEGRATION_FIELDS(FIELD)                                                                 \
  FIELD(std::optional<std::vector<DeploymentGroup>>, DeploymentGroups,           "deploymentGroups,omitempty",           SetDeploymentGroups) \
  FIELD(std::optional<bool>,                         CleanUpOnFailure,           "cleanUpOnFailure,omitempty",           SetCleanUpOnFailure) \
  FIELD(std::optional<bool>,                         TerminateInstanceOnFailure, "terminateInstanceOnFailure,omitempty", SetTerminateInstanceOnFailure)

// The setter of LayerID is spelled SetLayerId, following the JSON key rather than the member.
#define TARVENIX_AWS_OPS_WORKS_INTEGRATION_FIELDS(FIELD)                          \
  FIELD(std::optional<std::string>, LayerID,   "layerId,omitempty",   SetLayerId) \
  FIELD(std::optional<std::string>, StackType, "stackType,omitempty", SetStackType)
// clang-format on

struct BeanstalkPlatformUpdate : jsonutil::ModelRecord {
  // PerformAt and TimeWindow are kept as text. The record neither parses nor checks them, so they
  // keep the form in which they were set.
  TARVENIX_MODEL_RECORD(BeanstalkPlatformUpdate, "aws.BeanstalkPlatformUpdate",
                        TARVENIX_AWS_BEANSTALK_PLATFORM_UPDATE_FIELDS)
};

// Has to follow BeanstalkPlatformUpdate, which it holds by value. The row lists may name types
// that are defined later, since a macro body is only compiled where it is expanded, but the
// structs themselves must go from the innermost outwards.
struct BeanstalkManagedActions : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BeanstalkManagedActions, "aws.BeanstalkManagedActions",
                        TARVENIX_AWS_BEANSTALK_MANAGED_ACTIONS_FIELDS)
};

// Reading ShouldDrainInstances takes two steps: testing the optional tells only whether a value is
// held, and a held false passes that test too.
struct BeanstalkDeploymentStrategy : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BeanstalkDeploymentStrategy, "aws.BeanstalkDeploymentStrategy",
                        TARVENIX_AWS_BEANSTALK_DEPLOYMENT_STRATEGY_FIELDS)
};

// Strategy is held by value, so BeanstalkDeploymentStrategy must stay defined above this record.
struct BeanstalkDeploymentPreferences : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(BeanstalkDeploymentPreferences, "aws.BeanstalkDeploymentPreferences",
                        TARVENIX_AWS_BEANSTALK_DEPLOYMENT_PREFERENCES_FIELDS)
};

// Top of the Beanstalk records, sent under "elasticBeanstalk". EnvironmentID "e-1" with a
// GracePeriod of 60 gives {"environmentId":"e-1","deploymentPreferences":{"gracePeriod":60}};
// "managedActions" is left out while it is absent.
struct ElasticBeanstalkIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(ElasticBeanstalkIntegration, "aws.ElasticBeanstalkIntegration",
                        TARVENIX_AWS_ELASTIC_BEANSTALK_INTEGRATION_FIELDS)
};

// One CodeDeploy application and its deployment group.
struct DeploymentGroup : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(DeploymentGroup, "aws.DeploymentGroup", TARVENIX_AWS_DEPLOYMENT_GROUP_FIELDS)
};

// Sent under "codeDeploy". One deployment group and CleanUpOnFailure true give
// {"deploymentGroups":[{"applicationName":"shop","deploymentGroupName":"blue"}],"cleanUpOnFailure":true}.
struct CodeDeployIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(CodeDeployIntegration, "aws.CodeDeployIntegration", TARVENIX_AWS_CODE_DEPLOY_INTEGRATION_FIELDS)
};

// Filled only from answers: no attribute of the group resource sets it.
struct OpsWorksIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(OpsWorksIntegration, "aws.OpsWorksIntegration", TARVENIX_AWS_OPS_WORKS_INTEGRATION_FIELDS)
};

// ---- DNS -------------------------------------------------------------------

// clang-format off
#define TARVENIX_AWS_RECORD_SET_FIELDS(FIELD)                                           \
  FIELD(std::optional<std::string>, Name,         "name,omitempty",         SetName)         \
  FIELD(std::optional<bool>,        UsePublicIP,  "usePublicIp,omitempty",  SetUsePublicIP)  \
  FIELD(std::optional<bool>,        UsePublicDNS, "usePublicDns,omitempty", SetUsePublicDNS)

// The hosted zone and the account are given for each domain, not once for the integration, so one
// group can list domains of several zones and accounts. RecordSetType likewise covers all the
// record sets of its domain.
#define TARVENIX_AWS_DOMAIN_FIELDS(FIELD)                                                                    \
  FIELD(std::optional<std::string>,            HostedZoneID,      "hostedZoneId,omitempty",      SetHostedZoneID)      \
  FIELD(std::optional<std::string>,            TarvenixAccountID, "tarvenixAccountId,omitempty", SetTarvenixAccountID) \
  FIELD(std::optional<std::string>,            RecordSetType,     "recordSetType,omitempty",     SetRecordSetType)     \
  FIELD(std::optional<std::vector<RecordSet>>, RecordSets,        "recordSets,omitempty",        SetRecordSets)

#define TARVENIX_AWS_ROUTE53_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<std::vector<Domain>>, Domains, "domains,omitempty", SetDomains)
// clang-format on

struct RecordSet : jsonutil::ModelRecord {
  // UsePublicIP and UsePublicDNS are two separate optional flags. The record does not relate them,
  // so it can hold both, one or neither.
  TARVENIX_MODEL_RECORD(RecordSet, "aws.RecordSet", TARVENIX_AWS_RECORD_SET_FIELDS)
};

// One zone with two names is one domain with two record sets:
// {"hostedZoneId":"Z1","recordSets":[{"name":"a"},{"name":"b"}]}. A second zone needs a second
// domain.
struct Domain : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Domain, "aws.Domain", TARVENIX_AWS_DOMAIN_FIELDS)
};

// Sent under "route53". It has to come after Domain, and Domain after RecordSet, since each list
// needs its element type complete where the records are used.
struct Route53Integration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(Route53Integration, "aws.Route53Integration", TARVENIX_AWS_ROUTE53_INTEGRATION_FIELDS)
};

// ---- Others ----------------------------------------------------------------

// clang-format off
#define TARVENIX_AWS_CHEF_INTEGRATION_FIELDS(FIELD)                                        \
  FIELD(std::optional<std::string>, Server,       "chefServer,omitempty",   SetServer)       \
  FIELD(std::optional<std::string>, Organization, "organization,omitempty", SetOrganization) \
  FIELD(std::optional<std::string>, User,         "user,omitempty",         SetUser)         \
  FIELD(std::optional<std::string>, PEMKey,       "pemKey,omitempty",       SetPEMKey)       \
  FIELD(std::optional<std::string>, Version,      "chefVersion,omitempty",  SetVersion)

// The switch has three states: absent, false and true. Code that turns the runner off has to hold
// false, because an absent value leaves the key out.
#define TARVENIX_AWS_GITLAB_RUNNER_FIELDS(FIELD) \
  FIELD(std::optional<bool>, IsEnabled, "isEnabled,omitempty", SetIsEnabled)

// The runner is an object of its own, so further runner settings belong in GitlabRunner's row list
// and not here.
#define TARVENIX_AWS_GITLAB_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<aws::GitlabRunner>, Runner, "runner,omitempty", SetRunner)

// The setter of DeploymentID is spelled SetDeploymentId.
#define TARVENIX_AWS_LUMEXA_INTEGRATION_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, DeploymentID, "deploymentId,omitempty", SetDeploymentId)
// clang-format on

// Filled only from answers: no attribute of the group resource sets it.
struct ChefIntegration : jsonutil::ModelRecord {
  // Server and Version go out as "chefServer" and "chefVersion", while the other three keys carry
  // no prefix.
  TARVENIX_MODEL_RECORD(ChefIntegration, "aws.ChefIntegration", TARVENIX_AWS_CHEF_INTEGRATION_FIELDS)
};

struct GitlabRunner : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(GitlabRunner, "aws.GitlabRunner", TARVENIX_AWS_GITLAB_RUNNER_FIELDS)
};

// The switch sits one level further down: with the runner enabled, the group's integrations hold
// {"gitlab":{"runner":{"isEnabled":true}}}.
struct GitlabIntegration : jsonutil::ModelRecord {
  TARVENIX_MODEL_RECORD(GitlabIntegration, "aws.GitlabIntegration", TARVENIX_AWS_GITLAB_INTEGRATION_FIELDS)
};

// The runtime of the Lumexa load balancer; sent under "zqvRuntime".
struct LumexaIntegration : jsonutil::ModelRecord {
  // The "zqvRuntime" key comes from the row in TARVENIX_AWS_INTEGRATION_FIELDS, not from this
  // record, whose own JSON is just {"deploymentId":"..."}.
  TARVENIX_MODEL_RECORD(LumexaIntegration, "aws.LumexaIntegration", TARVENIX_AWS_LUMEXA_INTEGRATION_FIELDS)
};

// ---- The group's "thirdPartiesIntegration" ---------------------------------

// clang-format off
#define TARVENIX_AWS_INTEGRATION_FIELDS(FIELD)                                                                                   \
  FIELD(std::optional<EC2ContainerServiceIntegration>, EC2ContainerService, "ecs,omitempty",              SetEC2ContainerService) \
  FIELD(std::optional<ElasticBeanstalkIntegration>,    ElasticBeanstalk,    "elasticBeanstalk,omitempty", SetElasticBeanstalk)    \
  FIELD(std::optional<CodeDeployIntegration>,          CodeDeploy,          "codeDeploy,omitempty",       SetCodeDeploy)          \
  FIELD(std::optional<OpsWorksIntegration>,            OpsWorks,            "opsWorks,omitempty",         SetOpsWorks)            \
  FIELD(std::optional<RancherIntegration>,             Rancher,             "rancher,omitempty",          SetRancher)             \
  FIELD(std::optional<KubernetesIntegration>,          Kubernetes,          "kubernetes,omitempty",       SetKubernetes)          \
  FIELD(std::optional<MesosphereIntegration>,          Mesosphere,          "mesosphere,omitempty",       SetMesosphere)          \
  FIELD(std::optional<LumexaIntegration>,              Lumexa,              "zqvRuntime,omitempty",       SetLumexa)              \
  FIELD(std::optional<NomadIntegration>,               Nomad,               "nomad,omitempty",            SetNomad)               \
  FIELD(std::optional<ChefIntegration>,                Chef,                "chef,omitempty",             SetChef)                \
  FIELD(std::optional<GitlabIntegration>,              Gitlab,              "gitlab,omitempty",           SetGitlab)              \
  FIELD(std::optional<Route53Integration>,             Route53,             "route53,omitempty",          SetRoute53)             \
  FIELD(std::optional<DockerSwarmIntegration>,         DockerSwarm,         "dockerSwarm,omitempty",      SetDockerSwarm)
// clang-format on

struct Integration : jsonutil::ModelRecord {
  // Each integration is an optional member of its own, so a group can carry several at once, and
  // the absent ones are left out. A new integration needs its row list, a struct defined above
  // this one, a row in the list above and an #undef below. It needs no instantiation of its own,
  // because the one for Group in group.cc covers the records below it.
  TARVENIX_MODEL_RECORD(Integration, "aws.Integration", TARVENIX_AWS_INTEGRATION_FIELDS)
};

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_AWS_AUTO_SCALE_HEADROOM_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_DOWN_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_ATTRIBUTES_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_KEY_VALUE_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_ECS_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_KUBERNETES_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_NOMAD_FIELDS
#undef TARVENIX_AWS_AUTO_SCALE_DOCKER_SWARM_FIELDS
#undef TARVENIX_AWS_BATCH_FIELDS
#undef TARVENIX_AWS_EC2_CONTAINER_SERVICE_INTEGRATION_FIELDS
#undef TARVENIX_AWS_KUBERNETES_INTEGRATION_FIELDS
#undef TARVENIX_AWS_NOMAD_INTEGRATION_FIELDS
#undef TARVENIX_AWS_DOCKER_SWARM_INTEGRATION_FIELDS
#undef TARVENIX_AWS_MESOSPHERE_INTEGRATION_FIELDS
#undef TARVENIX_AWS_RANCHER_INTEGRATION_FIELDS
#undef TARVENIX_AWS_BEANSTALK_PLATFORM_UPDATE_FIELDS
#undef TARVENIX_AWS_BEANSTALK_MANAGED_ACTIONS_FIELDS
#undef TARVENIX_AWS_BEANSTALK_DEPLOYMENT_STRATEGY_FIELDS
#undef TARVENIX_AWS_BEANSTALK_DEPLOYMENT_PREFERENCES_FIELDS
#undef TARVENIX_AWS_ELASTIC_BEANSTALK_INTEGRATION_FIELDS
#undef TARVENIX_AWS_DEPLOYMENT_GROUP_FIELDS
#undef TARVENIX_AWS_CODE_DEPLOY_INTEGRATION_FIELDS
#undef TARVENIX_AWS_OPS_WORKS_INTEGRATION_FIELDS
#undef TARVENIX_AWS_RECORD_SET_FIELDS
#undef TARVENIX_AWS_DOMAIN_FIELDS
#undef TARVENIX_AWS_ROUTE53_INTEGRATION_FIELDS
#undef TARVENIX_AWS_CHEF_INTEGRATION_FIELDS
#undef TARVENIX_AWS_GITLAB_RUNNER_FIELDS
#undef TARVENIX_AWS_GITLAB_INTEGRATION_FIELDS
#undef TARVENIX_AWS_LUMEXA_INTEGRATION_FIELDS
#undef TARVENIX_AWS_INTEGRATION_FIELDS

}  // namespace tarvenix::apiclient::vandrell::aws
