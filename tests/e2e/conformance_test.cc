// The provider binary held to what the host requires of every provider: its
// schema loads, validation works unconfigured and with unknowns, values and
// stored states survive the wire, plans are stable, and create, update,
// import and destroy pass the host's own checks, with no change planned right
// after an apply. Driven by the host-core workspace, against the fake API.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_fixture.h"
#include "tests/testing/host_core/config.h"
#include "tests/testing/host_core/objchange.h"
#include "tests/testing/host_core/schema.h"

namespace tarvenix::e2e {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The word a type's read uses for the record it did not find.
std::string createdObjectWord(std::string_view type) {
  // The transparent comparator std::less<> lets find() take the string_view as it is, with no
  // temporary std::string built for the lookup. The table is built once, on the first call, and
  // only read afterwards.
  static std::map<std::string, std::string, std::less<>> const words = {
      {"tarvenix_dornetta_aws", "scaler"},
      {"tarvenix_health_check", "health check"},
      {"tarvenix_managed_instance_aws", "managed instance"},
      {"tarvenix_quarn_aws", "cluster"},
      {"tarvenix_quarn_ecs", "cluster"},
      {"tarvenix_quarn_aws_launch_spec", "launch spec"},
      {"tarvenix_quarn_ecs_launch_spec", "launch spec"},
      {"tarvenix_subscription", "subscription"},
  };
  // A type without a row falls back to "group", which covers the tarvenix_vandrell_* types:
  // tarvenix_vandrell_gcp gives "group", tarvenix_quarn_ecs gives "cluster". The word becomes the
  // end of the error text expected by CreateWhoseReadFindsNothingKeepsTheId, so a new type whose
  // read uses another word needs a row here, or that test looks for the wrong message.
  auto it = words.find(type);
  return it == words.end() ? "group" : it->second;
}

// One resource type of the provider, with configurations to drive it with.
struct ResourceCase {
  // The provider's name for the type. It is also the key for everything else a test looks up: the
  // schema block, the fake's collection, the paths and id prefix, and the word in
  // createdObjectWord. The rows must not repeat a type, because caseName turns it into a test name
  // and those have to be unique.
  std::string type;
  // The starting point of nearly every test: an object is created from this text, and the other
  // configurations are then applied on top of it. An argument that cannot be updated in place must
  // therefore already have the value here that `full` and `changed` give it.
  std::string minimal;  // only what is required
  // Reached from `minimal` by an update that has to keep the object's id. Unless `imported` is
  // set, it is also what a freshly imported object is planned against, so an argument that the
  // read does not bring back would show up there as a planned change.
  std::string full;     // every argument and block
  // Applied right after `full` in the lifecycle test, which expects a plain update. A value that
  // forces a replacement would change both the action and the id and fail that test.
  std::string changed;  // `full` with arguments changed in place
  // When false, ImportThenNoChanges turns round: the import has to fail and must leave no state
  // behind.
  bool importable = true;
  // Whether a read of an id the service no longer holds drops the object
  // (rather than failing).
  bool readDropsMissing = true;
  // What an import is compared with: the attributes the read fills; empty
  // means `full`.
  std::string imported;
  // For a type that lives under a record of its collection: the id of the
  // record its configurations name, which the test puts in place first.
  std::string parent;
  // A Beanstalk environment the configurations name, put in place first.
  std::optional<fake_api::BeanstalkEnvironment> environment;
  // For a type with a required argument that is never read back: after the
  // import one apply stores it (sending nothing), then nothing changes.
  bool applyAfterImport = false;

  // Gives the tests the service side of the type: basePath and subPath to script a reply for, and
  // idPrefix to recognise an id the service handed out. A non-empty subPath also tells the tests
  // that the type lives below another record, as the suspensions do.
  ResourceType const& resource() const { return ResourceTypeOf(type); }
  // Both branches name a member, so the conditional yields a reference into this case and copies
  // no string. The reference lives as long as the case does.
  std::string const& importedConfig() const { return imported.empty() ? full : imported; }
};

// The managed instance with every argument and block.
constexpr char kManagedInstanceFull[] = R"({"name":"mi","description":"d","region":"us-west-2","product":"Linux/UNIX",
                   "life_cycle":"spot","orientation":"balanced","draining_timeout":120,"fall_back_to_od":true,
                   "utilize_reserved_instances":true,"revert_to_spot":[{"perform_at":"timeWindow"}],
                   "optimization_windows":["Mon:03:00-Wed:02:30"],"block_devices_mode":"reattach",
                   "persist_private_ip":true,"persist_root_device":true,"persist_block_devices":true,
                   "health_check_type":"EC2","auto_healing":true,"grace_period":180,"unhealthy_duration":60,
                   "subnet_ids":["subnet-1","subnet-2"],"vpc_id":"vpc-1","elastic_ip":"eipalloc-1",
                   "private_ip":"10.0.0.5",
                   "integration_route53":[{"domains":[{"hosted_zone_id":"z-1","tarvenix_acct_id":"act-1",
                                                       "record_set_type":"a",
                                                       "record_sets":[{"name":"mi.example.com","use_public_ip":true,
                                                                       "use_public_dns":false}]}]}],
                   "load_balancers":[{"name":"","arn":"arn:aws:elasticloadbalancing:us-west-2:123456789012:tg/a",
                                      "balancer_id":"","target_set_id":"","az_awareness":false,"auto_weight":false,
                                      "type":"TARGET_GROUP"}],
                   "scheduled_task":[{"is_enabled":true,"task_type":"pause","frequency":"","cron_expression":"0 1 * * *",
                                      "start_time":""}],
                   "network_interface":[{"device_index":"0","associate_public_ip_address":true,
                                         "associate_ipv6_address":false}],
                   "ebs_optimized":true,"enable_monitoring":true,"placement_tenancy":"default",
                   "security_group_ids":["sg-1"],"image_id":"ami-1","key_pair":"kp","user_data":"echo hi",
                   "shutdown_script":"echo bye","cpu_credits":"standard","tags":[{"key":"team","value":"core"}],
                   "instance_types":["t3.micro","t3.small"],"preferred_type":"t3.small"})";

// A configuration without the named members.
std::string withoutMembers(std::string_view config, std::initializer_list<char const*> names) {
  // Works on the parsed JSON and not on the text, so a member goes together with its whole nested
  // value. A name that is not there is ignored, and malformed text throws. The dump is compact and
  // in key order, so the result differs from the input in layout as well, which does not matter to
  // a configuration that is parsed again.
  auto c = nlohmann::json::parse(config);
  for (auto const* name : names) c.erase(name);
  return c.dump();
}

// The one table that all the tests draw from. As a function-local static it is built on first use,
// whatever the order in which globals are initialised, and it never changes, so references and
// pointers into its rows (such as &c.full) stay valid and threads may read it together. Designated
// initialisers have to follow the order of the fields in ResourceCase. Row order matters in one
// place: ConcurrentCallsOnOneProcess picks its types by index from the front.
std::vector<ResourceCase> const& resourceCases() {
  static std::vector<ResourceCase> const cases = {
      // `full` leaves out what the service never returns (the handlers' own
      // arguments, preferred zones, weights), which an import cannot know, and
      // the capacity unit, which cannot change; computed members of set
      // blocks are given, so that planned and applied elements match.
      {.type = "tarvenix_vandrell_aws",
       .minimal = R"({"name":"web","product":"Linux/UNIX","security_groups":["sg-1"],"orientation":"balanced",
                      "fallback_to_ondemand":false,"instance_types_ondemand":"m5.large",
                      "instance_types_spot":["m5.large"]})",
       .full = R"({"name":"web","description":"web tier","product":"Linux/UNIX","max_size":4,"min_size":1,
                   "desired_capacity":2,"health_check_grace_period":300,
                   "health_check_type":"ELB","health_check_unhealthy_duration_before_replacement":120,
                   "region":"us-west-2","subnet_ids":["subnet-1"],"elastic_ips":["eipalloc-1"],
                   "tags":[{"key":"env","value":"prod"}],"elastic_load_balancers":["web-elb"],
                   "target_group_arns":["arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/web/abc"],
                   "lumexa_target_sets":[{"target_set_id":"ts-1","balancer_id":"lb-1"}],
                   "signal":[{"name":"instance_ready","timeout":300}],
                   "revert_to_spot":[{"perform_at":"timeWindow","time_windows":["Mon:12:00-Tue:12:00"]}],
                   "image_id":"ami-1","key_name":"ops","security_groups":["sg-1"],"user_data":"echo hello",
                   "shutdown_script":"echo bye","enable_monitoring":true,"ebs_optimized":true,
                   "placement_tenancy":"default","cpu_credits":"standard",
                   "metadata_options":[{"http_tokens":"required","http_put_response_hop_limit":2}],
                   "ebs_block_device":[{"device_name":"/dev/xvdb","volume_size":100,"volume_type":"gp3",
                                         "delete_on_termination":true,"encrypted":false}],
                   "ephemeral_block_device":[{"device_name":"/dev/xvdc","virtual_name":"ephemeral0"}],
                   "network_interface":[{"device_index":"0","description":"eth0","delete_on_termination":true}],
                   "persist_root_device":true,"persist_block_devices":true,"block_devices_mode":"reattach",
                   "private_ips":["10.0.0.5"],"instance_types_ondemand":"m5.large",
                   "instance_types_spot":["m5.large","c5.large"],"instance_types_preferred_spot":["c5.large"],
                   "spot_percentage":70,"orientation":"balanced","lifetime_period":"days","draining_timeout":120,
                   "utilize_reserved_instances":true,"fallback_to_ondemand":true,
                   "scaling_strategy":[{"terminate_at_end_of_billing_hour":true,"termination_policy":"default"}],
                   "scaling_up_policy":[{"policy_name":"cpu-high","metric_name":"CPUUtilization",
                     "namespace":"AWS/EC2","source":"cloudWatch","statistic":"average","unit":"percent",
                     "cooldown":300,"threshold":80,"operator":"gte","evaluation_periods":2,"period":300,
                     "is_enabled":true,"action_type":"adjustment","adjustment":"1",
                     "dimensions":[{"name":"AutoScalingGroupName","value":"web"}]}],
                   "scaling_down_policy":[{"policy_name":"cpu-low","metric_name":"CPUUtilization",
                     "namespace":"AWS/EC2","source":"cloudWatch","threshold":20,"operator":"lte",
                     "evaluation_periods":2,"period":300}],
                   "scaling_target_policy":[{"policy_name":"keep","metric_name":"CPUUtilization",
                     "namespace":"AWS/EC2","source":"cloudWatch","target":50,"predictive_mode":"FORECAST_ONLY",
                     "max_capacity_per_scale":"5"}],
                   "scheduled_task":[{"task_type":"scale","cron_expression":"0 8 * * *","scale_target_capacity":"3",
                     "scale_min_capacity":"1","scale_max_capacity":"5","batch_size_percentage":"20",
                     "grace_period":"300"},
                    {"task_type":"statefulUpdateCapacity","frequency":"daily","target_capacity":"2",
                     "min_capacity":"1","max_capacity":"4","is_enabled":false}],
                   "integration_ecs":[{"cluster_name":"ecs-1","autoscale_is_enabled":true,"autoscale_cooldown":300,
                     "autoscale_scale_down_non_service_tasks":true,
                     "autoscale_headroom":[{"cpu_per_unit":1024,"memory_per_unit":512,"num_of_units":2}],
                     "autoscale_down":[{"evaluation_periods":3,"max_scale_down_percentage":10.5}],
                     "autoscale_attributes":[{"key":"role","value":"web"}],"batch":[{"job_queue_names":["q1"]}]}],
                   "integration_rancher":[{"master_host":"rancher.internal","access_key":"ak","secret_key":"sk",
                     "version":"2"}],
                   "integration_mesosphere":[{"api_server":"mesos.internal"}],
                   "integration_lumexa_runtime":[{"deployment_id":"dep-1"}]})",
       .changed = R"({"name":"web-2","description":"web tier, second","product":"Linux/UNIX","max_size":6,
                      "min_size":2,"desired_capacity":3,"health_check_grace_period":600,
                      "health_check_type":"TARGET_GROUP","health_check_unhealthy_duration_before_replacement":60,
                      "region":"us-west-2","subnet_ids":["subnet-2"],"elastic_ips":["eipalloc-2"],
                      "tags":[{"key":"env","value":"staging"}],"elastic_load_balancers":["api-elb"],
                      "target_group_arns":["arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/api/def"],
                      "lumexa_target_sets":[{"target_set_id":"ts-2","balancer_id":"lb-1"}],
                      "signal":[{"name":"INSTANCE_READY","timeout":600}],
                      "revert_to_spot":[{"perform_at":"always"}],
                      "image_id":"ami-2","key_name":"ops-2","security_groups":["sg-2"],"user_data":"echo again",
                      "shutdown_script":"echo later","enable_monitoring":false,"ebs_optimized":false,
                      "placement_tenancy":"dedicated","cpu_credits":"unlimited",
                      "metadata_options":[{"http_tokens":"optional","http_put_response_hop_limit":1}],
                      "ebs_block_device":[{"device_name":"/dev/xvdb","volume_size":200,"volume_type":"gp3",
                                            "delete_on_termination":true,"encrypted":true}],
                      "ephemeral_block_device":[{"device_name":"/dev/xvdc","virtual_name":"ephemeral1"}],
                      "network_interface":[{"device_index":"1","description":"eth1","delete_on_termination":false}],
                      "persist_root_device":false,"persist_block_devices":true,"block_devices_mode":"onLaunch",
                      "private_ips":["10.0.0.6"],"instance_types_ondemand":"c5.large",
                      "instance_types_spot":["c5.large"],"instance_types_preferred_spot":["m5.large"],
                      "spot_percentage":50,"orientation":"costOriented","lifetime_period":"hours",
                      "draining_timeout":300,"utilize_reserved_instances":false,"fallback_to_ondemand":false,
                      "scaling_strategy":[{"terminate_at_end_of_billing_hour":false,"termination_policy":"newest"}],
                      "scaling_up_policy":[{"policy_name":"cpu-high","metric_name":"CPUUtilization",
                        "namespace":"AWS/EC2","source":"cloudWatch","statistic":"maximum","unit":"percent",
                        "cooldown":600,"threshold":85,"operator":"gte","evaluation_periods":3,"period":60,
                        "is_enabled":false,"action_type":"percentageAdjustment","adjustment":"10",
                        "dimensions":[{"name":"AutoScalingGroupName","value":"web-2"}]}],
                      "scaling_down_policy":[{"policy_name":"cpu-low","metric_name":"CPUUtilization",
                        "namespace":"AWS/EC2","source":"cloudWatch","threshold":15,"operator":"lt",
                        "evaluation_periods":4,"period":600}],
                      "scaling_target_policy":[{"policy_name":"keep","metric_name":"CPUUtilization",
                        "namespace":"AWS/EC2","source":"cloudWatch","target":60,"predictive_mode":"FORECAST_AND_SCALE",
                        "max_capacity_per_scale":"10"}],
                      "scheduled_task":[{"task_type":"scale","cron_expression":"0 9 * * *",
                        "scale_target_capacity":"4","scale_min_capacity":"2","scale_max_capacity":"6",
                        "batch_size_percentage":"30","grace_period":"600"},
                       {"task_type":"statefulUpdateCapacity","frequency":"weekly","target_capacity":"3",
                        "min_capacity":"2","max_capacity":"5","is_enabled":true}],
                      "integration_ecs":[{"cluster_name":"ecs-2","autoscale_is_enabled":false,
                        "autoscale_cooldown":600,"autoscale_scale_down_non_service_tasks":false,
                        "autoscale_headroom":[{"cpu_per_unit":2048,"memory_per_unit":1024,"num_of_units":3}],
                        "autoscale_down":[{"evaluation_periods":5,"max_scale_down_percentage":20.5}],
                        "autoscale_attributes":[{"key":"role","value":"api"}],"batch":[{"job_queue_names":["q2"]}]}],
                      "integration_rancher":[{"master_host":"rancher-2.internal","access_key":"ak-2",
                        "secret_key":"sk-2","version":"3"}],
                      "integration_mesosphere":[{"api_server":"mesos-2.internal"}],
                      "integration_lumexa_runtime":[{"deployment_id":"dep-2"}]})"},
      {.type = "tarvenix_health_check",
       .minimal = R"({"resource_id":"sig-1","proxy_address":"http://proxy.example"})",
       .full = R"({"name":"web","resource_id":"sig-1","proxy_address":"http://proxy.example","proxy_port":8080,
                   "check":[{"protocol":"http","port":80,"endpoint":"/health","interval":10,"timeout":5,
                             "unhealthy":2,"healthy":3}]})",
       .changed = R"({"name":"web-2","resource_id":"sig-1","proxy_address":"http://proxy.example","proxy_port":8081,
                      "check":[{"protocol":"https","port":443,"endpoint":"/ready","interval":20,"timeout":5,
                                "unhealthy":3,"healthy":3}]})"},
      {.type = "tarvenix_subscription",
       .minimal = R"({"resource_id":"sig-1","event_type":"aws_ec2_instance_launch","protocol":"web",
                      "endpoint":"https://hooks.example/in"})",
       .full = R"({"resource_id":"sig-1","event_type":"AWS_EC2_INSTANCE_LAUNCH","protocol":"web",
                   "endpoint":"https://hooks.example/in","format":{"event":"%event%","instance":"%instance-id%"}})",
       .changed = R"({"resource_id":"sig-1","event_type":"aws_ec2_instance_launch","protocol":"web",
                      "endpoint":"https://hooks.example/other","format":{"event":"%event%","instance":"%id%"}})",
       .importable = false,
       .readDropsMissing = false},
      // `update_policy` only steers this provider's updates and is not read
      // back, so an imported cluster cannot hold it: it is left out here.
      // The instance profile is left out too, since a create that names one
      // waits 10 s first.
      {.type = "tarvenix_quarn_aws",
       .minimal = R"({"subnet_ids":["subnet-1"],"security_groups":["sg-1"]})",
       .full = R"({"name":"k8s","controller_id":"ctl-1","region":"us-west-2","max_size":10,"min_size":1,
                   "desired_capacity":2,"subnet_ids":["subnet-1","subnet-2"],"tags":[{"key":"env","value":"prod"}],
                   "autoscaler":[{"autoscale_is_enabled":true,"autoscale_is_auto_config":false,
                                  "autoscale_cooldown":300,"auto_headroom_percentage":10,
                                  "autoscale_headroom":[{"cpu_per_unit":1024,"gpu_per_unit":0,"memory_per_unit":512,
                                                         "num_of_units":2}],
                                  "autoscale_down":[{"evaluation_periods":3,"max_scale_down_percentage":10.5}],
                                  "resource_limits":[{"max_vcpu":64,"max_memory_gib":256}]}],
                   "whitelist":["m5.large","m5.xlarge"],"blacklist":["t2.micro"],
                   "image_id":"ami-1","root_volume_size":50,"key_name":"kp","security_groups":["sg-1","sg-2"],
                   "user_data":"#!/bin/bash\necho hello\n","associate_public_ip_address":true,
                   "load_balancers":[{"arn":"arn:aws:elasticloadbalancing:us-west-2:123456789012:targetgroup/tg/1",
                                      "name":"tg","type":"TARGET_GROUP"}],
                   "monitoring":true,"ebs_optimized":false,
                   "grace_period":300,"draining_timeout":120,"spot_percentage":50,
                   "utilize_reserved_instances":false,"fallback_to_ondemand":true,
                   "scheduled_task":[{"tasks":[{"is_enabled":true,"task_type":"clusterRoll",
                                                "cron_expression":"0 1 * * *"}],
                                      "shutdown_hours":[{"is_enabled":true,"time_windows":["Sat:20:00-Sun:06:00"]}]}]})",
       .changed = R"({"name":"k8s-2","controller_id":"ctl-1","region":"us-west-2","max_size":20,"min_size":2,
                      "desired_capacity":3,"subnet_ids":["subnet-2"],"tags":[{"key":"env","value":"staging"}],
                      "update_policy":[{"should_roll":true,"roll_config":[{"batch_size_percentage":25}]}],
                      "autoscaler":[{"autoscale_is_enabled":false,"autoscale_is_auto_config":true,
                                     "autoscale_cooldown":600,"auto_headroom_percentage":20,
                                     "autoscale_headroom":[{"cpu_per_unit":2048,"gpu_per_unit":1,"memory_per_unit":1024,
                                                            "num_of_units":3}],
                                     "autoscale_down":[{"evaluation_periods":5,"max_scale_down_percentage":20}],
                                     "resource_limits":[{"max_vcpu":128,"max_memory_gib":512}]}],
                      "whitelist":["c5.large"],"blacklist":["t2.nano"],
                      "image_id":"ami-2","root_volume_size":60,"key_name":"kp-2","security_groups":["sg-3"],
                      "user_data":"#!/bin/bash\necho changed\n","associate_public_ip_address":false,
                      "load_balancers":[{"name":"classic","type":"CLASSIC"}],
                      "monitoring":false,"ebs_optimized":true,
                      "grace_period":600,"draining_timeout":240,"spot_percentage":70,
                      "utilize_reserved_instances":true,"fallback_to_ondemand":false,
                      "scheduled_task":[{"tasks":[{"is_enabled":false,"task_type":"clusterRoll",
                                                   "cron_expression":"0 2 * * *"}],
                                         "shutdown_hours":[{"is_enabled":false,
                                                            "time_windows":["Sun:20:00-Mon:06:00"]}]}]})"},
      {.type = "tarvenix_quarn_aws_launch_spec",
       .minimal = R"({"quarn_id":"qc-1"})",
       .full = R"({"quarn_id":"qc-1","image_id":"ami-1","name":"spec","user_data":"echo hello",
                   "labels":[{"key":"app","value":"web"}],"tags":[{"key":"team","value":"core"}],
                   "elastic_ip_pool":[{"tag_selector":[{"tag_key":"pool","tag_value":"a"}]}],
                   "block_device_mappings":[{"device_name":"/dev/xvda","no_device":"","virtual_name":"",
                                             "ebs":[{"delete_on_termination":true,"encrypted":false,"iops":3000,
                                                     "kms_key_id":"key-1","snapshot_id":"snap-1","volume_size":50,
                                                     "volume_type":"gp3",
                                                     "dynamic_volume_size":[{"base_size":20,"resource":"CPU",
                                                                             "size_per_resource_unit":2}]}]}],
                   "resource_limits":[{"max_instance_count":5}],"security_groups":["sg-1"],
                   "taints":[{"key":"dedicated","value":"gpu","effect":"NoSchedule"}],
                   "autoscale_headrooms":[{"cpu_per_unit":1024,"gpu_per_unit":0,"memory_per_unit":512,
                                           "num_of_units":2}],
                   "subnet_ids":["subnet-1"],"instance_types":["m5.large"],"root_volume_size":30,
                   "strategy":[{"spot_percentage":60}]})",
       .changed = R"({"quarn_id":"qc-2","image_id":"ami-2","name":"spec-2","user_data":"echo changed",
                      "labels":[{"key":"app","value":"api"}],"tags":[{"key":"team","value":"edge"}],
                      "elastic_ip_pool":[{"tag_selector":[{"tag_key":"pool","tag_value":"b"}]}],
                      "block_device_mappings":[{"device_name":"/dev/xvdb","no_device":"","virtual_name":"",
                                                "ebs":[{"delete_on_termination":false,"encrypted":true,"iops":0,
                                                        "kms_key_id":"","snapshot_id":"","volume_size":80,
                                                        "volume_type":"gp2"}]}],
                      "resource_limits":[{"max_instance_count":8}],"security_groups":["sg-2","sg-3"],
                      "taints":[{"key":"dedicated","value":"gpu","effect":"NoExecute"}],
                      "autoscale_headrooms":[{"cpu_per_unit":2048,"gpu_per_unit":1,"memory_per_unit":1024,
                                              "num_of_units":4}],
                      "subnet_ids":["subnet-2"],"instance_types":["m5.xlarge","c5.large"],"root_volume_size":40,
                      "strategy":[{"spot_percentage":0}]})"},
      // The maintenance step, the environment and the Beanstalk blocks are
      // never read back, so the import is compared with the rest.
      // `full` leaves out what the service never returns (subnets, disks,
      // accelerators, backend services, network interfaces, integrations)
      // and the deprecated zones; computed members of set blocks are given.
      {.type = "tarvenix_vandrell_gcp",
       .minimal = R"({"name":"web","desired_capacity":1})",
       .full = R"({"name":"web","description":"web tier","max_size":4,"min_size":1,"desired_capacity":2,
                   "auto_healing":true,"health_check_grace_period":300,"health_check_type":"HTTP",
                   "unhealthy_duration":120,"instance_types_ondemand":"n1-standard-1",
                   "instance_types_preemptible":["n1-standard-1"],"instance_types_custom":[{"memory_gib":16,"vcpu":4}],
                   "labels":[{"key":"env","value":"prod"}],"metadata":[{"key":"team","value":"ops"}],
                   "tags":["http"],"startup_script":"echo up","shutdown_script":"echo bye",
                   "service_account":"svc@example.iam","ip_forwarding":true,
                   "scaling_up_policy":[{"policy_name":"up","metric_name":"cpu","namespace":"compute",
                     "unit":"percent","threshold":80,"action_type":"adjustment","adjustment":1,"operator":"gte",
                     "evaluation_periods":2,"period":300,"cooldown":60,"source":"stackdriver","statistic":"average",
                     "dimensions":[{"name":"zone","value":"a"}]}],
                   "scaling_down_policy":[{"policy_name":"down","metric_name":"cpu","namespace":"compute",
                     "unit":"percent","threshold":20,"operator":"lte","evaluation_periods":2,"period":300,
                     "cooldown":60,"source":"stackdriver","statistic":"average","adjustment":0}],
                   "scheduled_task":[{"task_type":"setCapacity","cron_expression":"0 1 * * *","target_capacity":"3",
                     "min_capacity":"1","max_capacity":"5"}],
                   "draining_timeout":120,"fallback_to_ondemand":true,"ondemand_count":1,
                   "preemptible_percentage":80})",
       .changed = R"({"name":"web-2","description":"web tier, second","max_size":6,"min_size":2,"desired_capacity":3,
                      "auto_healing":false,"health_check_grace_period":600,"health_check_type":"TCP",
                      "unhealthy_duration":60,"instance_types_ondemand":"n1-standard-2",
                      "instance_types_preemptible":["n1-standard-2"],"instance_types_custom":[{"memory_gib":32,"vcpu":8}],
                      "labels":[{"key":"env","value":"staging"}],"metadata":[{"key":"team","value":"dev"}],
                      "tags":["https"],"startup_script":"echo again","shutdown_script":"echo later",
                      "service_account":"svc2@example.iam","ip_forwarding":false,
                      "scaling_up_policy":[{"policy_name":"up","metric_name":"cpu","namespace":"compute",
                        "unit":"percent","threshold":90,"action_type":"adjustment","adjustment":2,"operator":"gte",
                        "evaluation_periods":3,"period":300,"cooldown":60,"source":"stackdriver","statistic":"average",
                        "dimensions":[{"name":"zone","value":"b"}]}],
                      "scaling_down_policy":[{"policy_name":"down","metric_name":"cpu","namespace":"compute",
                        "unit":"percent","threshold":10,"operator":"lte","evaluation_periods":2,"period":300,
                        "cooldown":60,"source":"stackdriver","statistic":"average","adjustment":0}],
                      "scheduled_task":[{"task_type":"setCapacity","cron_expression":"0 2 * * *",
                        "target_capacity":"4","min_capacity":"2","max_capacity":"6","is_enabled":false}],
                      "draining_timeout":300,"fallback_to_ondemand":false,"ondemand_count":2,
                      "preemptible_percentage":50})"},
      // Made from a GKE cluster named in its integration; the cluster's zone
      // is never read back. `full` leaves out what is never read.
      {.type = "tarvenix_vandrell_gke",
       .minimal = R"({"cluster_zone_name":"us-central1-a","name":"gke","desired_capacity":1,
                      "integration_gke":[{"cluster_id":"c-1"}]})",
       .full = R"({"cluster_zone_name":"us-central1-a","name":"gke","desired_capacity":2,"min_size":1,"max_size":4,
                   "instance_types_ondemand":"n1-standard-1","instance_types_preemptible":["n1-standard-1"],
                   "preemptible_percentage":50,"draining_timeout":60,"fallback_to_ondemand":true,"ondemand_count":1,
                   "labels":[{"key":"env","value":"prod"}],"tags":["gke"],"service_account":"svc@example.iam",
                   "startup_script":"echo up","shutdown_script":"echo bye","ip_forwarding":true,
                   "integration_gke":[{"cluster_id":"c-1","auto_update":true,"autoscale_is_enabled":true}]})",
       .changed = R"({"cluster_zone_name":"us-central1-a","name":"gke-2","desired_capacity":3,"min_size":2,
                      "max_size":5,"instance_types_ondemand":"n1-standard-2",
                      "instance_types_preemptible":["n1-standard-2"],"preemptible_percentage":60,
                      "draining_timeout":120,"fallback_to_ondemand":true,"ondemand_count":2,
                      "labels":[{"key":"env","value":"staging"}],"tags":["gke-2"],
                      "service_account":"svc2@example.iam","startup_script":"echo again",
                      "shutdown_script":"echo later","ip_forwarding":true,"node_image":"cos",
                      "integration_gke":[{"cluster_id":"c-1","auto_update":false,"autoscale_is_enabled":true}]})",
       .applyAfterImport = true},
      {.type = "tarvenix_vandrell_aws_beanstalk",
       .minimal = R"({"name":"web","region":"us-west-2","product":"Linux/UNIX","min_size":0,"max_size":2,
                      "desired_capacity":1,"instance_types_spot":["m5.large"],"beanstalk_environment_id":"e-conform"})",
       .full = R"({"name":"web","region":"us-west-2","product":"Linux/UNIX","min_size":1,"max_size":4,
                   "desired_capacity":2,"instance_types_spot":["m5.large","c5.large"],
                   "beanstalk_environment_id":"e-conform","beanstalk_environment_name":"conform-env",
                   "maintenance":"STATUS",
                   "managed_actions":[{"platform_update":[{"perform_at":"timeWindow","time_window":"Mon:23:50-Tue:00:20",
                                                           "update_level":"minor"}]}],
                   "deployment_preferences":[{"automatic_roll":true,"batch_size_percentage":20,"grace_period":300,
                                              "strategy":[{"action":"REPLACE_SERVER","should_drain_instances":true}]}],
                   "scheduled_task":[{"task_type":"scale","cron_expression":"0 1 * * *","scale_target_capacity":"3"}]})",
       .changed = R"({"name":"web-2","region":"us-west-2","product":"Linux/UNIX","min_size":2,"max_size":5,
                      "desired_capacity":3,"instance_types_spot":["c5.large"],
                      "beanstalk_environment_id":"e-conform","beanstalk_environment_name":"conform-env",
                      "maintenance":"START",
                      "managed_actions":[{"platform_update":[{"perform_at":"immediately","update_level":"patch"}]}],
                      "deployment_preferences":[{"automatic_roll":false,"batch_size_percentage":50,
                                                 "strategy":[{"action":"RESTART_SERVER"}]}],
                      "scheduled_task":[{"task_type":"scale","cron_expression":"0 2 * * *",
                                         "scale_target_capacity":"4"}]})",
       .imported = R"({"name":"web","region":"us-west-2","product":"Linux/UNIX","min_size":1,"max_size":4,
                       "desired_capacity":2,"instance_types_spot":["m5.large","c5.large"],
                       "scheduled_task":[{"task_type":"scale","cron_expression":"0 1 * * *",
                                          "scale_target_capacity":"3"}]})",
       .environment = fake_api::BeanstalkEnvironment{
           .id = "e-conform", .name = "conform-env", .region = "us-west-2",
           .group = {{"name", "conform-env"}, {"region", "us-west-2"}, {"compute", {{"product", "Linux/UNIX"}}}}}},
      // The group stays when the suspensions are deleted, so a read after
      // the delete keeps the object (with no suspension).
      {.type = "tarvenix_vandrell_aws_suspension",
       .minimal = R"({"group_id":"sig-conform","suspension":[{"name":"AZRebalance"}]})",
       .full = R"({"group_id":"sig-conform","suspension":[{"name":"AZRebalance"},{"name":"AutoHealing"}]})",
       .changed = R"({"group_id":"sig-conform","suspension":[{"name":"AutoHealing"},{"name":"OutOfStrategy"}]})",
       .readDropsMissing = false,
       .parent = "sig-conform"},
      // The update policy is never read back, so an imported cluster plans
      // it; `changed` sets it, and rolls. The instance profile would make the
      // create wait 10 s: only `changed` sets it.
      {.type = "tarvenix_quarn_ecs",
       .minimal = R"({"name":"n","region":"r","cluster_name":"c","subnet_ids":["s-1"],"security_group_ids":["sg-1"]})",
       .full = R"({"name":"ecs","region":"us-west-2","cluster_name":"prod","max_size":10,"min_size":1,
                   "desired_capacity":2,"subnet_ids":["s-1","s-2"],"security_group_ids":["sg-1"],"image_id":"ami-1",
                   "user_data":"#!/bin/sh","key_pair":"kp","associate_public_ip_address":true,"monitoring":true,
                   "ebs_optimized":false,"whitelist":["m5.large"],"tags":[{"key":"team","value":"core"}],
                   "autoscaler":[{"cooldown":300,"is_enabled":true,"is_auto_config":false,
                                  "headroom":[{"cpu_per_unit":1024,"memory_per_unit":512,"num_of_units":2}],
                                  "down":[{"max_scale_down_percentage":10.5}],
                                  "resource_limits":[{"max_vcpu":64,"max_memory_gib":256}]}],
                   "draining_timeout":120,"utilize_reserved_instances":false,
                   "scheduled_task":[{"tasks":[{"is_enabled":true,"task_type":"clusterRoll",
                                                "cron_expression":"0 1 * * *"}],
                                      "shutdown_hours":[{"is_enabled":true,"time_windows":["Sat:20:00-Sun:04:00"]}]}]})",
       .changed = R"({"name":"ecs-2","region":"us-west-2","cluster_name":"prod","max_size":12,"min_size":0,
                      "desired_capacity":0,"subnet_ids":["s-2"],"security_group_ids":["sg-2"],"image_id":"ami-2",
                      "user_data":"IyEvYmluL3No","key_pair":"kp2","associate_public_ip_address":false,
                      "monitoring":false,"ebs_optimized":true,"whitelist":["c5.large"],
                      "iam_instance_profile":"arn:aws:iam::123456789012:instance-profile/ecs",
                      "tags":[{"key":"team","value":"edge"}],
                      "update_policy":[{"should_roll":true,"roll_config":[{"batch_size_percentage":50}]}],
                      "autoscaler":[{"cooldown":60,"is_enabled":false,"is_auto_config":true,
                                     "headroom":[{"cpu_per_unit":0,"memory_per_unit":0,"num_of_units":0}],
                                     "down":[{"max_scale_down_percentage":20}],
                                     "resource_limits":[{"max_vcpu":32,"max_memory_gib":128}]}],
                      "draining_timeout":30,"utilize_reserved_instances":true,
                      "scheduled_task":[{"tasks":[{"is_enabled":false,"task_type":"clusterRoll",
                                                   "cron_expression":"0 3 * * *"}],
                                         "shutdown_hours":[{"is_enabled":false,
                                                            "time_windows":["Sun:20:00-Mon:04:00"]}]}]})"},
      {.type = "tarvenix_quarn_ecs_launch_spec",
       .minimal = R"({"quarn_id":"c-1","name":"ls"})",
       .full = R"({"quarn_id":"c-1","name":"ls","image_id":"ami-1","user_data":"echo ls","security_group_ids":["sg-1"],
                   "iam_instance_profile":"ls-profile","attributes":[{"key":"os","value":"linux"}],
                   "tags":[{"key":"team","value":"core"}],
                   "autoscale_headrooms":[{"cpu_per_unit":1024,"memory_per_unit":512,"num_of_units":2}],
                   "block_device_mappings":[{"device_name":"/dev/xvda","virtual_name":"root",
                       "ebs":[{"volume_size":50,"volume_type":"gp3","encrypted":true,"delete_on_termination":true,
                               "iops":3000,"kms_key_id":"k","snapshot_id":"snap-1",
                               "dynamic_volume_size":[{"base_size":30,"resource":"CPU","size_per_resource_unit":20}]}]},
                                            {"device_name":"/dev/xvdb","no_device":"x"}]})",
       .changed = R"({"quarn_id":"c-2","name":"ls-2","image_id":"ami-2","user_data":"ZWNobyBscw==",
                      "security_group_ids":["sg-2","sg-3"],
                      "iam_instance_profile":"arn:aws:iam::123456789012:instance-profile/ls",
                      "attributes":[{"key":"os","value":"bottlerocket"}],"tags":[{"key":"team","value":"edge"}],
                      "autoscale_headrooms":[{"num_of_units":4}],
                      "block_device_mappings":[{"device_name":"/dev/xvda",
                                                "ebs":[{"volume_size":80,"volume_type":"io1","iops":1000}]}]})"},
      // What the service never returns (the image, the Kubernetes
      // integration, identities, balancers, tasks) is left out, as an import
      // cannot know it; the network, the user data and the custom data
      // cannot change, so every configuration gives the same.
      {.type = "tarvenix_vandrell_azure",
       .minimal = R"({"name":"web","region":"eastus","product":"Linux","resource_group_name":"rg-1",
                      "od_sizes":["a1"],"low_priority_sizes":["a2"],"strategy":[{"od_count":1}],
                      "network":[{"virtual_network_name":"vn","subnet_name":"sn","resource_group_name":"rg-1",
                                  "assign_public_ip":true,
                                  "additional_ip_configs":[{"name":"x","private_ip_version":"IPV4"}]}],
                      "user_data":"echo hello","custom_data":"custom"})",
       .full = R"({"name":"web","region":"eastus","product":"Linux","resource_group_name":"rg-1","min_size":1,
                   "max_size":3,"desired_capacity":2,"od_sizes":["a1","a3"],"low_priority_sizes":["a2"],
                   "strategy":[{"low_priority_percentage":50,"od_count":1,"draining_timeout":60}],
                   "network":[{"virtual_network_name":"vn","subnet_name":"sn","resource_group_name":"rg-1",
                               "assign_public_ip":true,
                               "additional_ip_configs":[{"name":"x","private_ip_version":"IPV4"}]}],
                   "login":[{"user_name":"admin","password":"p","ssh_public_key":"ssh-rsa A"}],
                   "user_data":"echo hello","shutdown_script":"echo bye","custom_data":"custom",
                   "health_check":[{"health_check_type":"INSTANCE_STATE","auto_healing":true,"grace_period":60}],
                   "integration_lumexa_runtime":[{"deployment_id":"dep-1"}],
                   "scaling_up_policy":[{"policy_name":"up","metric_name":"CPU","namespace":"ns","statistic":"avg",
                     "unit":"percent","cooldown":60,"threshold":80,"operator":"gte","evaluation_periods":2,
                     "period":60,"action_type":"adjustment","adjustment":"1",
                     "dimensions":[{"name":"d","value":"v"}]}],
                   "scaling_down_policy":[{"policy_name":"down","metric_name":"CPU","namespace":"ns",
                     "statistic":"avg","cooldown":60,"threshold":10,"operator":"lte","evaluation_periods":2,
                     "period":60}]})",
       .changed = R"({"name":"web-2","region":"westus","product":"Linux","resource_group_name":"rg-1","min_size":2,
                      "max_size":4,"desired_capacity":3,"od_sizes":["a3"],"low_priority_sizes":["a2","a4"],
                      "strategy":[{"low_priority_percentage":70,"od_count":0,"draining_timeout":120}],
                      "network":[{"virtual_network_name":"vn","subnet_name":"sn","resource_group_name":"rg-1",
                                  "assign_public_ip":true,
                                  "additional_ip_configs":[{"name":"x","private_ip_version":"IPV4"}]}],
                      "login":[{"user_name":"ops","password":"q","ssh_public_key":"ssh-rsa B"}],
                      "user_data":"echo hello","shutdown_script":"echo later","custom_data":"custom",
                      "health_check":[{"health_check_type":"VM_STATE","auto_healing":false,"grace_period":120}],
                      "integration_lumexa_runtime":[{"deployment_id":"dep-2"}],
                      "scaling_up_policy":[{"policy_name":"up","metric_name":"CPU","namespace":"ns",
                        "statistic":"max","unit":"percent","cooldown":120,"threshold":85,"operator":"gt",
                        "evaluation_periods":3,"period":120,"action_type":"adjustment","adjustment":"2",
                        "dimensions":[{"name":"d","value":"w"}]}],
                      "scaling_down_policy":[{"policy_name":"down","metric_name":"CPU","namespace":"ns",
                        "statistic":"min","cooldown":120,"threshold":15,"operator":"lt","evaluation_periods":3,
                        "period":120}]})"},
      // Route 53 records and load balancers are never read back, so the import
      // is compared with the rest. The instance profile would make the create
      // wait 5 s: only `changed` sets it. The product cannot change.
      {.type = "tarvenix_managed_instance_aws",
       .minimal = R"({"name":"mi","product":"Linux/UNIX","subnet_ids":["subnet-1"],"vpc_id":"vpc-1",
                      "instance_types":["t3.micro"],"image_id":"ami-1","persist_block_devices":true})",
       .full = kManagedInstanceFull,
       .changed = R"({"name":"mi-2","description":"d2","region":"us-east-1","product":"Linux/UNIX",
                      "life_cycle":"on_demand","orientation":"costOriented","draining_timeout":0,
                      "fall_back_to_od":false,"utilize_reserved_instances":false,
                      "revert_to_spot":[{"perform_at":"always"}],"optimization_windows":["Tue:03:00-Wed:02:30"],
                      "block_devices_mode":"onLaunch","persist_private_ip":false,"persist_root_device":false,
                      "persist_block_devices":false,"health_check_type":"K8S_NODE","auto_healing":false,
                      "grace_period":300,"unhealthy_duration":120,"subnet_ids":["subnet-3"],"vpc_id":"vpc-2",
                      "elastic_ip":"eipalloc-2","private_ip":"10.0.0.6",
                      "integration_route53":[{"domains":[{"hosted_zone_id":"z-2","tarvenix_acct_id":"act-1",
                                                          "record_set_type":"cname",
                                                          "record_sets":[{"name":"mi2.example.com",
                                                                          "use_public_ip":false,
                                                                          "use_public_dns":true}]}]}],
                      "load_balancers":[{"name":"lb-2","arn":"","balancer_id":"lb-1","target_set_id":"ts-1",
                                         "az_awareness":true,"auto_weight":true,"type":"MULTAI_TARGET_SET"}],
                      "scheduled_task":[{"is_enabled":false,"task_type":"resume","frequency":"hourly",
                                         "cron_expression":"","start_time":"2030-01-01T00:00:00Z"}],
                      "network_interface":[{"device_index":"1","associate_public_ip_address":false,
                                            "associate_ipv6_address":true}],
                      "ebs_optimized":false,"enable_monitoring":false,"placement_tenancy":"dedicated",
                      "security_group_ids":["sg-2","sg-3"],"image_id":"ami-2","key_pair":"kp2",
                      "user_data":"ZWNobyBoaQ==","shutdown_script":"echo later",
                      "iam_instance_profile":"arn:aws:iam::123456789012:instance-profile/mi","cpu_credits":"unlimited",
                      "tags":[{"key":"team","value":"edge"}],"instance_types":["t3.large"],
                      "preferred_type":"t3.large"})",
       .imported = withoutMembers(kManagedInstanceFull, {"integration_route53", "load_balancers"})},
      // Only attributes that change in place and that the read brings back
      // (each read waits 10 s, so the rows are lean). The service has no
      // code for a scaler it does not hold: a read of one fails.
      {.type = "tarvenix_dornetta_aws",
       .minimal = R"({"name":"emr","strategy":"new"})",
       .full = R"({"name":"emr","strategy":"new","description":"analytics","core_min_size":1,"core_max_size":3,
                   "core_desired_capacity":2,"termination_protected":true,
                   "provisioning_timeout":[{"timeout":30,"timeout_action":"terminate"}],
                   "task_scaling_up_policy":[{"policy_name":"up","namespace":"AWS/ElasticMapReduce",
                                              "metric_name":"m","unit":"percent","threshold":15,
                                              "statistic":"average","period":300,"evaluation_periods":1,
                                              "cooldown":60,"operator":"gte"}],
                   "scheduled_task":[{"task_type":"setCapacity","instance_group_type":"task",
                                      "cron":"0 1 * * *","desired_capacity":"2"}],
                   "termination_policies":[{"statements":[{"namespace":"AWS/ElasticMapReduce",
                                                           "metric_name":"IsIdle","threshold":1}]}]})",
       .changed = R"({"name":"emr-2","strategy":"new","description":"batch","core_min_size":2,"core_max_size":5,
                      "core_desired_capacity":3,"termination_protected":false,
                      "provisioning_timeout":[{"timeout":45,"timeout_action":"keep"}],
                      "task_scaling_up_policy":[{"policy_name":"up-2","namespace":"AWS/ElasticMapReduce",
                                                 "metric_name":"m","unit":"percent","threshold":20,
                                                 "statistic":"sum","period":60,"evaluation_periods":2,
                                                 "cooldown":30,"operator":"lte"}],
                      "scheduled_task":[{"task_type":"setCapacity","instance_group_type":"core",
                                         "cron":"0 2 * * *","desired_capacity":"3","is_enabled":false}],
                      "termination_policies":[{"statements":[{"namespace":"AWS/ElasticMapReduce",
                                                              "metric_name":"IsIdle","threshold":2}]}]})",
       .readDropsMissing = false},
  };
  return cases;
}

// The configuration with the case's parent id replaced by another.
std::string withParent(ResourceCase const& c, std::string const& config, std::string const& parent) {
  // This early return is needed as well as quick. An empty search string matches at every
  // position, and with an empty replacement the loop below would find it at offset 0 again and
  // again without moving on.
  if (c.parent.empty()) return config;
  std::string out = config;
  // The search resumes behind the inserted text, because the new id usually contains the old one.
  // With "sig-conform" replaced by "sig-conform-w3", a match at offset 13 continues at 13 + 14 =
  // 27; resuming at 13 would match the new text again and never end. The replacement works on
  // plain text, so the parent id must not occur in the configuration with any other meaning.
  for (size_t at = out.find(c.parent); at != std::string::npos; at = out.find(c.parent, at + parent.size()))
    out.replace(at, c.parent.size(), parent);
  return out;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ResourceCase. Without it a failing test would show the parameter as a dump
// of raw bytes instead of the type's name.
void PrintTo(ResourceCase const& c, std::ostream* os) { *os << c.type; }

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores,
// and advises against underscores. The name is therefore turned into camel case:
// "tarvenix_health_check" becomes "TarvenixHealthCheck". Since the underscores vanish, two types
// that differ only in where theirs stand would collide.
std::string caseName(::testing::TestParamInfo<ResourceCase> const& info) {
  std::string name;
  bool upper = true;
  for (char c : info.param.type) {
    // The underscore itself is dropped and only marks the next character as the start of a word.
    // The flag also starts out true, so the first letter of the name is raised too.
    if (c == '_') {
      upper = true;
      continue;
    }
    // Plain ASCII arithmetic, which holds only for 'a' to 'z': 'h' - 'a' + 'A' is 'H'. A word of a
    // type name must therefore begin with a lower-case letter; a digit straight after an
    // underscore would come out as a control character. Characters inside a word pass through
    // unchanged, digits included.
    name += upper ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return name;
}

// ---- values made from a schema ----------------------------------------------

// A value of the type with every part filled in: strings, numbers, bools,
// two-element collections, objects with every attribute.
value::Value filled(value::Type const& t, int seed) {
  using value::Kind;
  using value::Value;
  // The seed makes the values recognisable and, between neighbours, different. A list of strings
  // with seed 3 becomes ["v3", "v4"], a map of numbers becomes {"k3": 3}. The same type and seed
  // give the same value on every call, so a comparison that fails can be reproduced.
  switch (t.kind()) {
    case Kind::kString: return Value::String("v" + std::to_string(seed));
    case Kind::kNumber: return Value::Int(seed);
    // Odd seeds give true and even ones false, so the two consecutive seeds used for a collection
    // of bools yield one of each.
    case Kind::kBool: return Value::Bool(seed % 2 == 1);
    case Kind::kList: return Value::List(t.Element(), {filled(t.Element(), seed), filled(t.Element(), seed + 1)});
    // The two elements need different seeds, since a set holds no duplicates: with the same seed
    // twice it would shrink to one element and test less than the list does.
    case Kind::kSet: return Value::Set(t.Element(), {filled(t.Element(), seed), filled(t.Element(), seed + 1)});
    case Kind::kMap: return Value::Map(t.Element(), {{"k" + std::to_string(seed), filled(t.Element(), seed)}});
    case Kind::kObject: {
      std::map<std::string, Value> attrs;
      // All attributes of an object type share one seed, unlike the attributes of a block in
      // filledObject. Two string attributes of the same nested object therefore hold the same
      // text.
      for (auto const& [name, at] : t.Attributes()) attrs[name] = filled(at, seed);
      return Value::Object(t.Attributes(), std::move(attrs));
    }
    // A dynamic type accepts a value of any type, so a plain string is enough. The seed is not
    // used, which means that two dynamic elements would be equal.
    case Kind::kDynamic: return Value::String("v");
  }
  // Reached only for a kind that the switch does not name. The switch has no default, so a
  // compiler that warns about missing enumerators can point here when a kind is added.
  return Value();
}

// An object of the block with every attribute set and one element in every
// block (attributes that only the provider sets are set too: a stored state).
value::Value filledObject(host::Block const& block, int seed) {
  using value::Value;
  std::map<std::string, Value> attrs;
  // Each attribute takes the next seed, so a state that comes back with two attributes of the same
  // type swapped does not compare equal. For bools this works only between odd and even seeds.
  // StoredStatesComeBackWhole starts at 3, which gives the first attributes seeds 3, 4, 5 and so
  // on.
  for (auto const& [name, a] : block.attributes) attrs[name] = filled(a.type, seed++);
  for (auto const& [name, nb] : block.blockTypes) {
    // The seed goes down by value: the nested block counts on from its own copy, while this level
    // moves ahead by one. If the first block gets 8, its attributes take 8, 9, 10, and the next
    // block beside it starts at 9. Values may therefore repeat across blocks, though not the seeds
    // of attributes within one block.
    Value element = filledObject(nb.block, seed++);
    // A single or group block is the object itself, while the other nestings wrap it in a
    // collection with exactly one element. nb.ImpliedType() serves as the element type, so the
    // wrapped value has the shape that the outer block's implied type asks for under this name.
    switch (nb.nesting) {
      case host::Nesting::kSingle:
      case host::Nesting::kGroup: attrs[name] = element; break;
      case host::Nesting::kList: attrs[name] = Value::List(nb.ImpliedType(), {element}); break;
      case host::Nesting::kSet: attrs[name] = Value::Set(nb.ImpliedType(), {element}); break;
      case host::Nesting::kMap: attrs[name] = Value::Map(nb.ImpliedType(), {{"k", element}}); break;
    }
  }
  // The implied type lists the block's attributes and its nested blocks side by side as members of
  // one object. The two loops above set an entry for each of them, so the value is complete for
  // that type.
  return Value::Object(block.ImpliedType().Attributes(), std::move(attrs));
}

// A configuration whose every argument is unknown (attributes only the
// provider sets are left out, and so is the id, which the legacy SDK refuses
// in a configuration), with one block of unknowns per block type, or with
// the block collections themselves unknown.
value::Value unknownConfig(host::Block const& block, bool wholeBlocks, bool top = true) {
  using value::Value;
  std::map<std::string, Value> attrs;
  for (auto const& [name, a] : block.attributes) {
    // An attribute that is computed but not optional belongs to the provider, so it stays null as
    // it would in a real configuration; one that is both optional and computed may be set and
    // becomes unknown. The id is held back at the top level only: a nested block may have an
    // argument called "id" of its own, and that one is made unknown like the rest.
    bool settable = (!a.computed || a.optional) && !(top && name == "id");
    attrs[name] = settable ? Value::Unknown(a.type) : Value::Null(a.type);
  }
  for (auto const& [name, nb] : block.blockTypes) {
    value::Type element = nb.ImpliedType();
    // Here the number of blocks is unknown too, as when a dynamic block is driven by a value that
    // does not exist yet. This applies to lists and sets; single, group and map blocks go on to
    // the code below and get one element of unknowns even when wholeBlocks is true.
    if (wholeBlocks && (nb.nesting == host::Nesting::kList || nb.nesting == host::Nesting::kSet)) {
      attrs[name] = Value::Unknown(nb.nesting == host::Nesting::kList ? value::Type::List(element)
                                                                      : value::Type::Set(element));
      continue;
    }
    // wholeBlocks is passed on, though for lists and sets it makes no difference below an unknown
    // collection, since that branch has already moved on. Passing false for `top` is what lets a
    // nested "id" count as an ordinary argument.
    Value one = unknownConfig(nb.block, wholeBlocks, false);
    switch (nb.nesting) {
      case host::Nesting::kSingle:
      case host::Nesting::kGroup: attrs[name] = one; break;
      case host::Nesting::kList: attrs[name] = Value::List(element, {one}); break;
      case host::Nesting::kSet: attrs[name] = Value::Set(element, {one}); break;
      case host::Nesting::kMap: attrs[name] = Value::Map(element, {{"k", one}}); break;
    }
  }
  // Null members are kept and not left out, because an object value carries every member of its
  // type. The result can then be encoded against block.ImpliedType() just like a real
  // configuration.
  return Value::Object(block.ImpliedType().Attributes(), std::move(attrs));
}

// The type has to be the implied type of the resource's block, the same one the tests decode
// answers with: the encoding of a value depends on its declared type, and the bytes do not fully
// describe it. A null value of that type is how the tests say "no object", for example as the
// planned state of a delete.
tf::DynamicValue dv(value::Value const& v, value::Type const& t) { return {.msgpack = value::EncodeMsgpack(v, t)}; }

// Msgpack writes nil as the single byte 0xc0. GoneObjectsAreAnsweredAsNil compares an answer's
// bytes with this string, so an answer without any bytes does not pass for a nil.
std::string const kNil("\xc0", 1);

// Turns a list of paths into one text, which makes two lists easy to compare and a difference easy
// to read. The attribute "tags" with the string key "env" gives |.tags["env"], and with the index
// 0 it gives |.tags[0]. The bar in front of each path keeps one path of two steps (|.a.b) apart
// from two paths of one step (|.a|.b). The order is kept, so the same paths in another order count
// as different.
std::string pathsText(std::vector<tf::AttributePath> const& paths) {
  std::string out;
  for (auto const& p : paths) {
    out += "|";
    for (auto const& step : p) {
      // The steps are tried as name, then string key, and the last branch takes the step for an
      // integer key. A further kind of step added to the variant would make std::get throw there,
      // so it needs a branch of its own.
      if (auto const* a = std::get_if<tf::AttributeName>(&step)) out += "." + a->name;
      else if (auto const* k = std::get_if<tf::ElementKeyString>(&step)) out += "[\"" + k->key + "\"]";
      else out += "[" + std::to_string(std::get<tf::ElementKeyInt>(step).index) + "]";
    }
  }
  return out;
}

// The plugin process, configured against the fake API, and a workspace.
class Conformance : public PluginTest {
 protected:
  // Puts in place what the case's configurations name (the parent record,
  // by default the case's own); the collection's records then.
  std::vector<nlohmann::json> prepare(ResourceCase const& c, std::string parent = {}) {
    // Most tests leave the argument out and get the case's own parent. ConcurrentCallsOnOneProcess
    // passes a different one per worker, and its configurations then have to name the same record;
    // withParent sees to that.
    if (parent.empty()) parent = c.parent;
    if (!parent.empty()) collection(c.type).Insert({{"id", parent}, {"name", "conformance parent"}});
    if (c.environment) beanstalk().AddEnvironment(*c.environment);
    // Read after the inserts, so the parent record belongs to the starting point and leftBehind
    // does not take it for something the test created. Whatever a test inserts after this call
    // does count as left behind, and CreateAnsweredWithABadTimeKeepsTheId relies on that.
    return collection(c.type).All();
  }

  // The objects of the case's type on the fake beyond what prepare put
  // there: records of the collection, or for a type under a record (the
  // suspensions) each record with something below it.
  std::vector<nlohmann::json> leftBehind(ResourceCase const& c, std::vector<nlohmann::json> const& prepared) {
    std::vector<nlohmann::json> left;
    for (auto const& record : collection(c.type).All()) {
      // The default covers a record without an id, which then reads as an empty string instead of
      // throwing.
      std::string const id = record.value("id", "");
      // For a type under a record, the record itself is expected to survive a destroy, so its mere
      // presence says nothing. What counts is whether any suspension is still listed under it.
      // `prepared` plays no part in this branch: suspensions that were there before the test would
      // count as well.
      if (!c.parent.empty()) {
        if (auto below = suspensions().Names(id); !below.empty()) left.push_back({{"id", id}, {"below", below}});
      } else if (std::find(prepared.begin(), prepared.end(), record) == prepared.end()) {
        // Records are compared as whole JSON values and not by id. A record that was there at the
        // start and has been altered since is therefore reported too, not just a new one.
        left.push_back(record);
      }
    }
    return left;
  }

  // Returns a value, so it cannot use ASSERT_*, which needs a void function. It records the
  // failure with EXPECT_* and hands back an empty schema; a caller that then looks up a type with
  // at() gets an exception, and the test fails there a second time. The error to read is the first
  // one. The process is a parameter because one test asks a process that was never configured.
  host::ProviderSchema schemaOf(TestHost& h) const {
    auto raw = h.GetSchema();
    EXPECT_TRUE(raw) << raw.error().message();
    if (!raw) return {};
    auto parsed = host::ProviderSchemaFromProto(*raw);
    EXPECT_TRUE(parsed) << parsed.error().message();
    return parsed ? *parsed : host::ProviderSchema{};
  }
};

// The fixture base already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would add a second Test base. Every TEST_P on this class runs once for each row of
// resourceCases(), each time with a new fixture object, so no state carries over through its
// members.
class EveryResource : public Conformance, public ::testing::WithParamInterface<ResourceCase> {};

// ---- create, update, destroy, with the host's checks ---------------------------

TEST_P(EveryResource, LifecyclePassesTheHostsChecks) {
  auto const& c = GetParam();
  // Taken once, ahead of both rounds. The second host version works against the same fake, so the
  // destroy at the end of the first round has to bring the collection back to this starting point,
  // and the check at the end of each round compares with it.
  auto const prepared = prepare(c);
  for (std::string version : {"1.5.7", ""}) {
    SCOPED_TRACE(version.empty() ? "0.12-era host" : "host " + version);
    // Opened anew for each host version. The reference `ws` is taken after this call, so that it
    // names the workspace of this round and not the one before it.
    ASSERT_TRUE(openWorkspace(version));
    auto& ws = workspace();

    // Planned on its own before anything is applied, because this is the only moment at which the
    // id can be seen as unknown. A plan that showed null or a made-up id here would promise a
    // value that the create then breaks.
    auto plan = ws.Plan(c.type, "main", c.minimal);
    ASSERT_FALSE(plan.HasErrors()) << plan.Text() << log();
    EXPECT_EQ(plan.change.action, host::Action::kCreate);
    EXPECT_TRUE(plan.change.planned.GetAttr("id").IsUnknown()) << host::GoString(plan.change.planned);

    auto created = apply(c.type, "main", c.minimal);
    ASSERT_FALSE(created.HasErrors()) << created.Text() << log();
    EXPECT_EQ(created.change.action, host::Action::kCreate);
    auto id = created.newState.GetAttr("id");
    ASSERT_TRUE(id.IsKnownAndNotNull());
    // The id has to be one that the service handed out, which its prefix shows. It is kept in `id`
    // so that the updates below can prove they did not replace the object.
    EXPECT_THAT(id.AsString(), StartsWith(c.resource().idPrefix));
    EXPECT_TRUE(expectNoChanges(c.type, "main", c.minimal));

    // Every argument and block added, then changed: updates in place.
    for (std::string const* config : {&c.full, &c.changed}) {
      // The steps build on each other: minimal to `full` adds arguments and blocks, `full` to
      // `changed` alters them and drops what `changed` leaves out. The order matters, since
      // starting with `changed` would never show a value being replaced by another one in every
      // argument.
      auto updated = apply(c.type, "main", *config);
      ASSERT_FALSE(updated.HasErrors()) << updated.Text() << log();
      EXPECT_EQ(updated.change.action, host::Action::kUpdate);
      // Checked next to the action, since the two fail for different reasons: the action is what
      // was planned, while the id shows what really happened to the object on the service.
      EXPECT_EQ(updated.newState.GetAttr("id"), id);
      // An empty plan after each step shows that what the read brings back equals what the
      // configuration says. An argument that is sent but read back in another form would pass the
      // apply and fail here.
      EXPECT_TRUE(expectNoChanges(c.type, "main", *config));
    }

    auto destroyed = ws.Destroy(c.type, "main");
    ASSERT_FALSE(destroyed.HasErrors()) << destroyed.Text() << log();
    EXPECT_EQ(ws.State(c.type, "main"), nullptr);
    // The workspace forgetting the object is not enough: a provider that reports success without
    // deleting would pass the check above. The fake's own records settle it, and they also give
    // the next round a clean start.
    EXPECT_THAT(leftBehind(c, prepared), IsEmpty());
  }
}

// ---- what the host checks before any change ---------------------------------

// The host's own schema checks, and its strict reading of every type.
TEST_F(Conformance, SchemaLoadsAsTheHostLoadsIt) {
  auto raw = process().GetSchema();
  ASSERT_TRUE(raw) << raw.error().message();
  EXPECT_THAT(raw->diagnostics, IsEmpty());
  auto schema = host::ProviderSchemaFromProto(*raw);
  ASSERT_TRUE(schema) << schema.error().message();
  EXPECT_THAT(host::InternalValidate(schema->provider), IsEmpty());
  // Looks from the table to the schema: a row whose type is misspelt or no longer served is named
  // here. Elsewhere it would surface as an exception from at() or as a failed plan, with less to
  // go on.
  for (auto const& c : resourceCases()) EXPECT_EQ(schema->resources.count(c.type), 1u) << c.type;
  // The other direction: every type the provider serves is checked, including one that has no row
  // in the table yet.
  for (auto const& [type, rs] : schema->resources) {
    SCOPED_TRACE(type);
    EXPECT_THAT(host::InternalValidate(rs.block), IsEmpty());
    // Has to be an ASSERT, because at("id") on the next line throws when the attribute is missing,
    // which would end the test before the remaining types are looked at with a message that says
    // less.
    ASSERT_EQ(rs.block.attributes.count("id"), 1u);
    auto const& id = rs.block.attributes.at("id");
    // The shape the legacy SDK gives an id. Optional and computed together mean that the service
    // may fill it in, and unknownConfig leaves it null at the top level for the same resource
    // types.
    EXPECT_TRUE(id.optional && id.computed && id.type == value::Type::String());
  }
}

// The host validates in a process it never configures, before values are known.
TEST_F(Conformance, ValidationNeedsNoConfigurationAndTakesUnknowns) {
  // The fixture's own process is already configured by its workspace, so it could not show that
  // validation works without that. The new process is asked for its schema and for validations,
  // and never receives a configure call.
  auto fresh = startAnother();
  ASSERT_TRUE(fresh);
  auto schema = schemaOf(*fresh);
  for (auto const& c : resourceCases()) {
    // The two rounds differ in what is unknown. In the first each block exists and its arguments
    // are unknown, so code that walks the elements runs; in the second the list and set blocks are
    // unknown as a whole, so code that counts or walks elements has nothing to count.
    for (bool wholeBlocks : {false, true}) {
      SCOPED_TRACE(c.type + (wholeBlocks ? " with unknown blocks" : ""));
      auto const& block = schema.resources.at(c.type).block;
      auto got = fresh->ValidateResourceTypeConfig(
          {.typeName = c.type, .config = dv(unknownConfig(block, wholeBlocks), block.ImpliedType())});
      ASSERT_TRUE(got) << got.error().message();
      // A deprecated argument, configured (unknown), warns of its deprecation, nothing else.
      for (auto const& d : got->diagnostics) {
        // Both conditions must hold: an error fails even when its summary mentions a deprecation,
        // and so does a warning about something else. Because unknownConfig sets every settable
        // argument, deprecated ones are set too, which is why these warnings cannot be ruled out.
        // The text printed on failure holds all the diagnostics, not just the one that failed.
        EXPECT_TRUE(d.severity == tf::Severity::kWarning && d.summary.find("[DEPRECATED]") != std::string::npos)
            << host::Outcome{.diagnostics = got->diagnostics}.Text();
      }
    }
  }
}

// A stored state, written back as the state file holds it, upgrades to the
// same object; one stored by another schema version's shape still loads.
TEST_F(Conformance, StoredStatesComeBackWhole) {
  auto schema = schemaOf(process());
  for (auto const& c : resourceCases()) {
    SCOPED_TRACE(c.type);
    auto const& rs = schema.resources.at(c.type);
    value::Type type = rs.block.ImpliedType();
    // A stored state also holds what only the provider sets, hence filledObject and not a
    // configuration. The values need not make sense to the service, as upgrading only reshapes
    // them and no read follows.
    value::Value stored = filledObject(rs.block, 3);
    auto json = value::EncodeJSON(stored, type);
    ASSERT_TRUE(json) << json.error().message();
    // The version sent is the schema's current one, so no version step is involved. What is tested
    // is the plain way from the state file's JSON to the wire value, which the host asks for even
    // when the versions are equal.
    auto got =
        process().UpgradeResourceState({.typeName = c.type, .version = rs.version, .rawState = {.json = *json}});
    ASSERT_TRUE(got) << got.error().message();
    ASSERT_THAT(got->diagnostics, IsEmpty()) << host::Outcome{.diagnostics = got->diagnostics}.Text();
    ASSERT_TRUE(got->upgradedState);
    auto upgraded = value::DecodeMsgpack(got->upgradedState->msgpack, type);
    ASSERT_TRUE(upgraded) << upgraded.error().message();
    // Compared as one value, so nested blocks, sets and provider-set attributes are all covered.
    // Both sides have the same type, since the answer was decoded with the type that the original
    // was built from.
    EXPECT_EQ(*upgraded, stored) << host::GoString(*upgraded);

    // A removed attribute, a missing one, every block missing, and numbers
    // written as strings.
    auto stale = nlohmann::json::parse(*json);
    // A name that the current schema does not know, as left in a state by an older provider. It
    // has to be dropped without a diagnostic; the check that the diagnostics are empty covers
    // that.
    stale["removed_long_ago"] = "x";
    std::string dropped;
    // Picks the first attribute that is not the id. Which one it is does not matter, only that it
    // is remembered: it is the one that must come back null below, while the others keep their
    // values.
    for (auto const& [name, a] : rs.block.attributes) {
      if (name != "id" && dropped.empty()) dropped = name;
    }
    stale.erase(dropped);
    for (auto const& [name, nb] : rs.block.blockTypes) stale.erase(name);
    for (auto const& [name, a] : rs.block.attributes) {
      // dump() turns the number 7 into the text "7", which is then stored as a JSON string, the
      // form in which old state files hold numbers. The contains() test is needed because the
      // erased attribute may itself be a number: operator[] would insert it again as null, and the
      // text "null" would be stored in its place.
      if (a.type == value::Type::Number() && stale.contains(name)) stale[name] = stale[name].dump();
    }
    auto loaded = process().UpgradeResourceState(
        {.typeName = c.type, .version = rs.version, .rawState = {.json = stale.dump()}});
    ASSERT_TRUE(loaded) << loaded.error().message();
    ASSERT_THAT(loaded->diagnostics, IsEmpty()) << host::Outcome{.diagnostics = loaded->diagnostics}.Text();
    ASSERT_TRUE(loaded->upgradedState);
    // The variable has the same name as the namespace. This works, because a name in front of ::
    // is looked up among namespaces and types only, so value::DecodeMsgpack and later uses of
    // value:: still mean the namespace.
    auto value = value::DecodeMsgpack(loaded->upgradedState->msgpack, type);
    ASSERT_TRUE(value) << value.error().message();
    EXPECT_TRUE(value->GetAttr(dropped).IsNull());
    for (auto const& [name, a] : rs.block.attributes) {
      // Everything but the erased attribute has to equal the original, and that includes the
      // numbers sent as strings: "7" must come back as the number 7, since a string would not
      // compare equal. The unknown member and the missing blocks must not disturb the attributes
      // beside them.
      if (name != dropped) {
        EXPECT_EQ(value->GetAttr(name), stored.GetAttr(name)) << name;
      }
    }
    for (auto const& [name, nb] : rs.block.blockTypes) {
      if (nb.nesting == host::Nesting::kList || nb.nesting == host::Nesting::kSet) {
        // The missing blocks must read as collections with no element. The test stays with lists
        // and sets, as the other nestings have a different form when they are absent.
        EXPECT_EQ(value->GetAttr(name).Length(), 0u) << name;
      }
    }
  }
}

// ---- values, plans and private data on the wire ------------------------------

// The same plan request, twice and in another process, gets the same plan.
TEST_F(Conformance, PlansAreDeterministic) {
  auto other = startAnother();
  ASSERT_TRUE(other);
  // Opening a workspace is what configures the second process, with the same provider
  // configuration as the fixture's. The workspace is not used for anything else: the requests
  // below go to the process directly. The adapter is declared first, so it outlives the workspace
  // that works through it.
  host::HostedProvider otherProvider(*other);
  auto otherWorkspace = host::Workspace::Open(otherProvider, {.providerConfig = kProviderConfig});
  ASSERT_TRUE(otherWorkspace) << otherWorkspace.error().message();
  auto& ws = workspace();
  for (auto const& c : resourceCases()) {
    prepare(c);
    for (std::string const* config : {&c.full, &c.changed}) {
      SCOPED_TRACE(c.type + " " + *config);
      // Both configurations start from a newly created minimal object, which is why the loop ends
      // with a destroy. Otherwise `changed` would be planned against whatever the round for `full`
      // had left.
      ASSERT_FALSE(apply(c.type, "main", c.minimal).HasErrors());
      auto const* block = ws.ResourceBlock(c.type);
      value::Type type = block->ImpliedType();
      auto prior = ws.StateValue(c.type, "main");
      ASSERT_TRUE(prior);
      // Turns the JSON text into a value of the block's type, as the host does before it calls a
      // provider. The same value then goes into the request twice: as the configuration and as
      // input to the proposed new state.
      auto decoded = host::CoerceConfig(*block, *config);
      ASSERT_TRUE(decoded) << decoded.error().message();
      // Built by hand and not through Workspace::Plan, so that exactly the same request can be
      // sent several times and the raw answers compared. ProposedNew merges the prior state with
      // the configuration by the host's rules, so that values the provider set earlier are carried
      // over where the configuration is silent.
      tf::PlanResourceChangeRequest request{.typeName = c.type,
                                            .priorState = dv(*prior, type),
                                            .proposedNewState = dv(host::ProposedNew(*block, *prior, *decoded), type),
                                            .config = dv(*decoded, type),
                                            .priorPrivate = ws.State(c.type, "main")->privateData};
      std::vector<tf::PlanResourceChangeResponse> answers;
      // The order gives two comparisons with answer 0: answer 1 shows whether a process repeats
      // itself, answer 2 whether another process agrees. The second could differ where the first
      // does not, for example if the plan followed the order of a hash table seeded per process.
      for (TestHost* h : {&process(), &process(), other.get()}) {
        auto got = h->PlanResourceChange(request);
        ASSERT_TRUE(got) << got.error().message();
        ASSERT_THAT(got->diagnostics, IsEmpty()) << host::Outcome{.diagnostics = got->diagnostics}.Text();
        answers.push_back(std::move(*got));
      }
      auto first = value::DecodeMsgpack(answers[0].plannedState->msgpack, type);
      ASSERT_TRUE(first) << first.error().message();
      for (size_t i = 1; i < answers.size(); ++i) {
        auto again = value::DecodeMsgpack(answers[i].plannedState->msgpack, type);
        ASSERT_TRUE(again) << again.error().message();
        // The planned states are compared after decoding, so two encodings of one value count as
        // equal. The private data is opaque to the host, and so it is compared byte for byte
        // further down.
        EXPECT_EQ(*again, *first) << i;
        EXPECT_EQ(pathsText(answers[i].requiresReplace), pathsText(answers[0].requiresReplace)) << i;
        EXPECT_EQ(answers[i].plannedPrivate, answers[0].plannedPrivate) << i;
      }
      ASSERT_FALSE(ws.Destroy(c.type, "main").HasErrors());
    }
  }
}

// A deleted object, and one the service no longer holds, come back as an
// explicit nil: hosts of the 0.12 era cannot read an empty value.
TEST_F(Conformance, GoneObjectsAreAnsweredAsNil) {
  auto& ws = workspace();
  for (auto const& c : resourceCases()) {
    SCOPED_TRACE(c.type);
    prepare(c);
    ASSERT_FALSE(apply(c.type, "main", c.minimal).HasErrors());
    value::Type type = ws.ResourceBlock(c.type)->ImpliedType();
    auto state = ws.StateValue(c.type, "main");
    ASSERT_TRUE(state);
    // Points to the workspace's own record of the object. It is read until just before RemoveState
    // at the end of the round and not after it.
    auto const* instance = ws.State(c.type, "main");

    // Calls the provider directly, because the workspace would decode the answer and hide the
    // bytes that matter here. A null planned state together with a null configuration is how the
    // host asks for a delete.
    auto deleted = process().ApplyResourceChange({.typeName = c.type,
                                                  .priorState = dv(*state, type),
                                                  .plannedState = dv(value::Value::Null(type), type),
                                                  .config = dv(value::Value::Null(type), type),
                                                  .plannedPrivate = instance->privateData});
    ASSERT_TRUE(deleted) << deleted.error().message();
    EXPECT_THAT(deleted->diagnostics, IsEmpty()) << host::Outcome{.diagnostics = deleted->diagnostics}.Text();
    ASSERT_TRUE(deleted->newState);
    EXPECT_EQ(deleted->newState->msgpack, kNil);

    // The old state is sent again although the object has just been deleted, which is how a
    // deletion behind the host's back looks to a read. Types that keep the object or fail in this
    // situation have the flag off, and for them just the answer to the delete is checked.
    if (c.readDropsMissing) {
      auto read = process().ReadResource(
          {.typeName = c.type, .currentState = dv(*state, type), .privateData = instance->privateData});
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_THAT(read->diagnostics, IsEmpty());
      ASSERT_TRUE(read->newState);
      EXPECT_EQ(read->newState->msgpack, kNil);
    }
    // The object was deleted past the workspace, which still lists it. RemoveState just forgets
    // the entry; a Destroy would ask for a second delete.
    ws.RemoveState(c.type, "main");
  }
}

// Private data the host holds goes back unchanged from a read.
TEST_F(Conformance, ReadKeepsPrivateData) {
  auto& ws = workspace();
  // Any text would do for this check, as long as it is not what the provider would produce for the
  // object by itself. Here it differs from the private data the create returned, so a read that
  // makes its own anew is told apart from one that hands back what it was given.
  std::string const held = R"({"e2bfb730-ecaa-11e6-8f88-34363bc7c4c0":{"create":600000000000},"schema_version":"0"})";
  for (auto const& c : resourceCases()) {
    SCOPED_TRACE(c.type);
    prepare(c);
    ASSERT_FALSE(apply(c.type, "main", c.minimal).HasErrors());
    value::Type type = ws.ResourceBlock(c.type)->ImpliedType();
    auto state = ws.StateValue(c.type, "main");
    ASSERT_TRUE(state);
    // The private data of the request comes from `held`, while the state is the real one from the
    // create, so the read finds its object and takes the ordinary path.
    auto read = process().ReadResource({.typeName = c.type, .currentState = dv(*state, type), .privateData = held});
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_THAT(read->diagnostics, IsEmpty());
    // An exact comparison of text: parsing the JSON and writing it again with other spacing or key
    // order would fail here as well.
    EXPECT_EQ(read->privateData, held);
  }
}

// Many resources planned and applied at once by one process, as the host's
// parallel graph walk does (ten at a time by default). More workers than
// this only queue up in the fake API's small listen backlog and worker pool.
TEST_F(Conformance, ConcurrentCallsOnOneProcess) {
  constexpr int kWorkers = 8;
  // The process is configured once, by the fixture's workspace.
  std::vector<std::unique_ptr<host::Workspace>> workspaces;
  // Each worker gets a workspace of its own, so the threads share no host-side state and what they
  // have in common is the provider process and the fake. With configure set to false, opening one
  // leaves the shared process as the fixture configured it.
  for (int i = 0; i < kWorkers; ++i) {
    auto ws = host::Workspace::Open(provider(), {.configure = false});
    ASSERT_TRUE(ws) << ws.error().message();
    workspaces.push_back(std::move(*ws));
  }
  // Objects under a record each get a record of their own.
  std::vector<std::string> configs(kWorkers);
  std::map<std::string, std::vector<nlohmann::json>> prepared;
  for (int i = 0; i < kWorkers; ++i) {
    // Hands out the rows in turn. With 8 workers and 14 rows these are rows 0 to 7, each once.
    // With more workers than rows it would start over: worker 14 would get row 0 again, under the
    // resource name "r14". The thread body below uses the same formula and has to stay in step
    // with this one, since it pairs the type with the configuration made here.
    auto const& c = resourceCases()[static_cast<size_t>(i) % resourceCases().size()];
    // Worker 3 would get the id of its parent record with "-w3" appended. Two workers on one
    // record would see each other's suspensions and plan changes. For a type without a parent the
    // text stays empty, and withParent and prepare then leave everything as it is.
    std::string const parent = c.parent.empty() ? "" : c.parent + "-w" + std::to_string(i);
    configs[static_cast<size_t>(i)] = withParent(c, c.full, parent);
    prepare(c, parent);
  }
  // Types may share a collection: what it holds once everything is in place.
  for (auto const& c : resourceCases()) prepared[c.type] = collection(c.type).All();
  // One slot per worker, created before any thread starts. Each thread writes to its own element
  // and the vector does not grow, so no lock is needed. Failures are collected as text and checked
  // on the main thread, because an ASSERT inside a thread would leave just that thread's function.
  std::vector<std::string> failures(kWorkers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) {
    // The index is captured by value, since the loop variable changes while the threads run.
    // Everything else is captured by reference and lives until after the join. No ASSERT may stand
    // between here and the join: returning early would destroy threads that are still joinable,
    // which terminates the process.
    threads.emplace_back([&, i] {
      auto const& c = resourceCases()[static_cast<size_t>(i) % resourceCases().size()];
      auto& ws = *workspaces[static_cast<size_t>(i)];
      std::string name = "r" + std::to_string(i);
      std::string const& config = configs[static_cast<size_t>(i)];
      std::string& failure = failures[static_cast<size_t>(i)];
      // Each step adds to the text and none stops the sequence, so a failed create or plan is
      // still followed by the destroy and a single failure leaves less behind for the final check.
      // These are the free functions that take a workspace; the fixture's own apply and
      // expectNoChanges work on the fixture's workspace, which the threads must not share.
      if (auto created = ApplyChecked(ws, c.type, name, config); created.HasErrors()) failure += created.Text();
      if (auto same = ExpectNoChanges(ws, c.type, name, config); !same) failure += same.message();
      if (auto refreshed = ws.Refresh(c.type, name); refreshed.HasErrors()) failure += refreshed.Text();
      if (auto gone = ws.Destroy(c.type, name); gone.HasErrors()) failure += gone.Text();
    });
  }
  // The strings in `failures` may be read only after every thread has finished, and so may the
  // fake's records, as a destroy could still be under way.
  for (auto& t : threads) t.join();
  for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(failures[static_cast<size_t>(i)], "") << "worker " << i;
  // Goes over every type, including those that no worker used, because types may share a
  // collection. Each is compared with the snapshot taken when all parent records were in place.
  for (auto const& c : resourceCases()) EXPECT_THAT(leftBehind(c, prepared[c.type]), IsEmpty()) << c.type;
}

// ---- failures and imports -------------------------------------------------------

// A create whose object exists but whose read-back fails keeps the object,
// tainted, so that the next apply replaces it instead of leaking it.
TEST_P(EveryResource, CreateFailingAfterTheObjectExistsKeepsIt) {
  auto const& c = GetParam();
  auto& ws = workspace();
  auto const prepared = prepare(c);
  // One single reply is scripted, for the GET of the new object. The create itself is answered
  // normally, so the object exists, and the read that closes the create gets the 500. Later reads
  // find the record again, which the second apply depends on. For a type under a record the path
  // needs subPath too, or the scripted reply would not meet its reads.
  fake().Api().Script("GET", c.resource().basePath + "/{id}" + c.resource().subPath, 1,
                      fake_api::Reply::ApiErrors(500, {{"INTERNAL_ERROR", "try again later"}}));
  auto created = apply(c.type, "main", c.minimal);
  EXPECT_TRUE(created.HasErrors());
  auto const* instance = ws.State(c.type, "main");
  ASSERT_NE(instance, nullptr) << created.Text();
  // Tainted means that the object is known but not to be relied on. Without a state entry the host
  // would create a second object next time and the first would stay on the service for good;
  // without the mark it would carry on with an object that was never fully read.
  EXPECT_TRUE(instance->tainted);
  auto state = ws.StateValue(c.type, "main");
  ASSERT_TRUE(state);
  auto id = state->GetAttr("id");
  ASSERT_TRUE(id.IsKnownAndNotNull());
  // Shows that the state holds the id from the service's answer to the create, which is what the
  // delete in the next apply needs to find the object.
  EXPECT_THAT(id.AsString(), StartsWith(c.resource().idPrefix));

  auto replaced = apply(c.type, "main", c.minimal);
  ASSERT_FALSE(replaced.HasErrors()) << replaced.Text() << log();
  // A tainted object is replaced even though the configuration is the same as before. The delete
  // comes first, so the old object is gone before the new one is made.
  EXPECT_EQ(replaced.change.action, host::Action::kDeleteThenCreate);
  // An object under a record takes that record's id again.
  if (c.parent.empty()) {
    EXPECT_NE(replaced.newState.GetAttr("id"), id);
  }
  // Exactly one has to be left: the replacement. Two would mean that the tainted object was never
  // deleted, none that the replacement is missing. `prepared` was taken before the first create,
  // so both objects would be counted.
  EXPECT_EQ(leftBehind(c, prepared).size(), 1u) << "the tainted object is deleted";
  EXPECT_TRUE(expectNoChanges(c.type, "main", c.minimal));
}

// A create whose own closing read finds nothing (a service that reports a new
// object only some time later) keeps the id, tainted: the next apply
// replaces the object, and one is left on the service.
TEST_P(EveryResource, CreateWhoseReadFindsNothingKeepsTheId) {
  auto const& c = GetParam();
  auto const prepared = prepare(c);
  // The {id} is left as a placeholder, since the id is known only once the create has run. The
  // text is the common beginning of both expected messages; each branch below adds the reason that
  // fits its kind of read.
  std::string const failure = "created " + c.type + " {id}, but the service did not report it back: ";
  // The suspensions read a list, which may well be empty: theirs is the code.
  if (!c.resource().subPath.empty()) {
    // For this type an empty list is a valid answer, so it cannot stand for "not found". The reply
    // is therefore an error that carries the service's own code, and the expected message has to
    // repeat both that code and its text.
    expectCreateKeptWhenItsReadFindsNothing(
        c.type, c.minimal, c.resource().basePath + "/{id}" + c.resource().subPath,
        fake_api::Reply::ApiErrors(400, {{"SUSPEND_PROCESSES_DOESNT_EXIST", "not there yet"}}),
        failure + ".*SUSPEND_PROCESSES_DOESNT_EXIST: not there yet", [&] { return leftBehind(c, prepared).size(); });
    return;
  }
  // Here the service answers successfully but with no item in it. The read has to take that as
  // "not found" and name what it was looking for: for tarvenix_quarn_aws the message ends in "the
  // service answered without the cluster".
  expectCreateKeptWhenItsReadFindsNothing(c.type, c.minimal, c.resource().basePath + "/{id}",
                                          fake_api::Reply::Ok(nlohmann::json::array()),
                                          failure + "the service answered without the " + createdObjectWord(c.type),
                                          [&] { return leftBehind(c, prepared).size(); });
}

// An update whose write the service accepted, but whose closing read fails,
// is on the service: the state records it, the next plan is empty, and
// nothing is sent twice.
TEST_P(EveryResource, UpdateWhoseReadFailsKeepsWhatWasSent) {
  auto const& c = GetParam();
  prepare(c);
  // The object is created from `minimal` and then updated to `full`, so the failing read follows a
  // write that touches as many arguments as the case has. The path is put together as in the
  // create test above, so that it also fits the types whose read goes to a sub-path.
  expectUpdateKeptWhenItsReadFails(c.type, c.minimal, c.full, c.resource().basePath + "/{id}" + c.resource().subPath);
}

// A create answered with a record whose creation time is no RFC 3339 text was
// made all the same: the create fails, but the id stays (tainted), so that
// the next apply replaces the object instead of leaking a second one.
class TimedResource : public Conformance, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(TimedResource, CreateAnsweredWithABadTimeKeepsTheId) {
  auto const& c = GetParam();
  auto& ws = workspace();
  auto const prepared = prepare(c);
  std::string const id = c.resource().idPrefix + "badtime1";
  // The scripted answer below takes the place of the fake's own create, so nothing would be stored
  // under this id. The record is put there by hand, to give the next apply something real to
  // delete. It is inserted after `prepared` was taken, so it counts as left behind until it is
  // deleted.
  collection(c.type).Insert({{"id", id}});
  // Only the first POST gets this answer; the create in the second apply is handled by the fake
  // itself and stores a real record. The record carries a usable id beside the unreadable time,
  // which is the point of the test: the id must be kept although the rest of the answer cannot be
  // used.
  fake().Api().Script("POST", c.resource().basePath, 1,
                      fake_api::Reply::Ok(nlohmann::json::array({{{"id", id}, {"createdAt", "yesterday"}}})));
  auto created = apply(c.type, "main", c.minimal);
  EXPECT_THAT(FirstError(created.diagnostics), HasSubstr("parsing time \"yesterday\" as RFC 3339")) << created.Text();
  auto const* instance = ws.State(c.type, "main");
  ASSERT_NE(instance, nullptr) << created.Text();
  EXPECT_TRUE(instance->tainted);
  // The exact id from the scripted answer and not just the right prefix. Another value here would
  // send the later delete to the wrong object.
  EXPECT_EQ(ws.StateValue(c.type, "main")->GetAttr("id").AsString(), id);

  auto replaced = apply(c.type, "main", c.minimal);
  ASSERT_FALSE(replaced.HasErrors()) << replaced.Text() << log();
  EXPECT_EQ(replaced.change.action, host::Action::kDeleteThenCreate);
  // The record inserted by hand is gone and the one from the second create is there, which makes
  // one. Had the first create lost the id, the hand-made record would still be counted and the
  // result would be two.
  EXPECT_EQ(leftBehind(c, prepared).size(), 1u) << "the object of the failed create is deleted";
}

// Picks rows from the shared table, so these tests use the same configurations as the others. The
// result follows the order of the table and not that of the list here. A name in the list that
// matches no row is passed over silently, so renaming a type in the table without renaming it here
// would drop its test unnoticed.
std::vector<ResourceCase> timedCases() {
  std::vector<ResourceCase> out;
  for (auto const& c : resourceCases())
    for (std::string_view timed : {"tarvenix_vandrell_aws", "tarvenix_vandrell_aws_beanstalk", "tarvenix_quarn_aws",
                                   "tarvenix_quarn_aws_launch_spec", "tarvenix_quarn_ecs",
                                   "tarvenix_quarn_ecs_launch_spec", "tarvenix_vandrell_azure",
                                   "tarvenix_vandrell_gcp", "tarvenix_vandrell_gke",
                                   "tarvenix_managed_instance_aws"})
      if (c.type == timed) out.push_back(c);
  return out;
}

// The generator copies the cases, so the vector returned by timedCases() need not outlive this
// line. Together with caseName it gives test names such as
// Conformance/TimedResource.CreateAnsweredWithABadTimeKeepsTheId/TarvenixQuarnAws, which can be
// used in a filter.
INSTANTIATE_TEST_SUITE_P(Conformance, TimedResource, ::testing::ValuesIn(timedCases()), caseName);

// An imported object is what the configuration describes: no change planned.
TEST_P(EveryResource, ImportThenNoChanges) {
  auto const& c = GetParam();
  auto& ws = workspace();
  prepare(c);
  ASSERT_FALSE(apply(c.type, "main", c.full).HasErrors());
  auto id = ws.StateValue(c.type, "main")->GetAttr("id").AsString();
  // Forgets the object without deleting it, so that it exists on the service while the workspace
  // knows nothing of it. That is the situation an import is for. The id was copied out before,
  // because it cannot be read from the state afterwards.
  ws.RemoveState(c.type, "main");

  auto imported = ws.Import(c.type, "main", id);
  // The failed import must not leave a half-filled entry behind either: such an entry would make
  // the next plan start from an object that was never read.
  if (!c.importable) {
    EXPECT_TRUE(imported.HasErrors());
    EXPECT_EQ(ws.State(c.type, "main"), nullptr);
    return;
  }
  ASSERT_FALSE(imported.HasErrors()) << imported.Text();
  // For tarvenix_vandrell_gke the zone of the cluster is required but never read back, so the
  // first plan after an import cannot be empty. One apply puts it into the state, and the check
  // below then holds for this type as for the others.
  if (c.applyAfterImport) ASSERT_FALSE(apply(c.type, "main", c.importedConfig()).HasErrors());
  // Planned against importedConfig() and not `full`, since some arguments cannot come from a read.
  // For tarvenix_managed_instance_aws that is `full` without integration_route53 and
  // load_balancers; if they were left in, the plan would want to add them.
  EXPECT_TRUE(expectNoChanges(c.type, "main", c.importedConfig()));
}

// Covers every TEST_P of EveryResource, wherever it stands: 5 test bodies over 14 rows make 70
// tests. A new row in resourceCases() joins all of them without a change here, and it also enters
// the TEST_F loops over the same table.
INSTANTIATE_TEST_SUITE_P(Conformance, EveryResource, ::testing::ValuesIn(resourceCases()), caseName);

}  // namespace
}  // namespace tarvenix::e2e
