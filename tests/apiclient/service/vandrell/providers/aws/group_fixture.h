// A recorded group answer item with every section filled, including values
// that are easy to lose on the way back (false, 0, empty text).
#pragma once

#include <string_view>

namespace tarvenix::apiclient::vandrell::aws::testing {

// The raw string needs its json delimiter because the product text contains a parenthesis followed
// by a quote, which would end a plain raw string. The records test reads this into a Group, writes
// it back and compares parsed JSON, so layout and key order are free, but a key the records don't
// know would be lost and fail the test. Avoid null, which is read as a missing key, and empty
// lists, which the marshaller leaves out. That test also checks single values, among them risk
// 70.5, spinUpTime 45, the ecs cooldown 300 and createdAt, so change both together.
inline constexpr std::string_view kRecordedGroup = R"json({
  "id": "sig-0a1b2c3d",
  "name": "web-frontend",
  "description": "",
  "region": "eu-west-1",
  "capacity": {"minimum": 0, "maximum": 10, "target": 2, "unit": "instance"},
  "compute": {
    "product": "Linux/UNIX (Amazon VPC)",
    "instanceTypes": {
      "ondemand": "m5.large",
      "spot": ["m5.large", "m5a.large"],
      "preferredSpot": ["m5a.large"],
      "weights": [{"instanceType": "m5.large", "weightedCapacity": 2}]
    },
    "launchSpecification": {
      "loadBalancerNames": ["classic-a"],
      "loadBalancersConfig": {
        "loadBalancers": [
          {"name": "classic-a", "type": "CLASSIC", "azAwareness": false, "autoWeight": true},
          {"name": "tg-1", "arn": "arn:aws:elasticloadbalancing:eu-west-1:123456789012:targetgroup/tg-1/abc", "type": "TARGET_GROUP"},
          {"type": "LUMEXA_TARGET_SET", "balancerId": "lb-1", "targetSetId": "ts-1"}
        ]
      },
      "securityGroupIds": ["sg-1", "sg-2"],
      "healthCheckType": "ELB",
      "healthCheckGracePeriod": 300,
      "healthCheckUnhealthyDurationBeforeReplacement": 120,
      "imageId": "ami-12345678",
      "keyPair": "ops",
      "userData": "ZWNobyBoZWxsbw==",
      "shutdownScript": "ZWNobyBieWU=",
      "tenancy": "default",
      "monitoring": false,
      "ebsOptimized": true,
      "iamRole": {"name": "web-profile", "arn": "arn:aws:iam::123456789012:instance-profile/web-profile"},
      "creditSpecification": {"cpuCredits": "unlimited"},
      "blockDeviceMappings": [
        {"deviceName": "/dev/xvda", "ebs": {"deleteOnTermination": true, "encrypted": false, "kmsKeyId": "kms-1",
          "snapshotId": "snap-1", "volumeType": "gp3", "volumeSize": 30, "iops": 3000}},
        {"deviceName": "/dev/xvdb", "virtualName": "ephemeral0"}
      ],
      "networkInterfaces": [
        {"networkInterfaceId": "eni-1", "description": "primary", "deviceIndex": 0,
          "secondaryPrivateIpAddressCount": 1, "associatePublicIpAddress": false, "associateIpv6Address": true,
          "deleteOnTermination": true, "groups": ["sg-3"], "privateIpAddress": "10.0.0.5", "subnetId": "subnet-1"}
      ],
      "tags": [{"tagKey": "Env", "tagValue": "prod"}, {"tagKey": "Empty", "tagValue": ""}],
      "metadataOptions": {"httpTokens": "required", "httpPutResponseHopLimit": 2}
    },
    "availabilityZones": [{"name": "eu-west-1a", "subnetId": "subnet-1", "placementGroupName": "pg-1"}],
    "preferredAvailabilityZones": ["eu-west-1a"],
    "elasticIps": ["eipalloc-1"],
    "ebsVolumePool": [{"deviceName": "/dev/xvdc", "volumeIds": ["vol-1", "vol-2"]}],
    "privateIps": ["10.0.0.7"],
    "subnetIds": ["subnet-1", "subnet-2"]
  },
  "strategy": {
    "risk": 70.5,
    "onDemandCount": 1,
    "drainingTimeout": 120,
    "availabilityVsCost": "balanced",
    "lifetimePeriod": "days",
    "utilizeReservedInstances": false,
    "fallbackToOd": true,
    "spinUpTime": 45,
    "signals": [{"name": "INSTANCE_READY", "timeout": 600}],
    "persistence": {"shouldPersistPrivateIp": true, "shouldPersistBlockDevices": false,
      "shouldPersistRootDevice": true, "blockDevicesMode": "reattach"},
    "revertToSpot": {"performAt": "timeWindow", "timeWindows": ["Mon:12:00-Mon:18:00"]},
    "scalingStrategy": {"terminateAtEndOfBillingHour": false, "terminationPolicy": "default"}
  },
  "scaling": {
    "up": [{"policyName": "cpu-high", "metricName": "CPUUtilization", "namespace": "AWS/EC2", "source": "cloudWatch",
      "statistic": "average", "unit": "percent", "threshold": 80.5, "adjustment": 1, "minTargetCapacity": 1,
      "maxTargetCapacity": 5, "evaluationPeriods": 2, "period": 300, "cooldown": 60, "operator": "gte",
      "dimensions": [{"name": "AutoScalingGroupName", "value": "web"}],
      "action": {"type": "adjustment", "adjustment": "2", "minTargetCapacity": "1", "maxTargetCapacity": "5",
        "maximum": "10", "minimum": "0", "target": "3"},
      "isEnabled": true, "maxCapacityPerScale": "3"}],
    "down": [{"policyName": "cpu-low", "threshold": 0.5, "adjustment": 0, "isEnabled": false}],
    "target": [{"policyName": "target-cpu", "target": 70.25, "predictive": {"mode": "FORECAST_ONLY"}}]
  },
  "scheduling": {
    "tasks": [{"isEnabled": false, "taskType": "scale", "frequency": "hourly", "cronExpression": "0 * * * *",
      "startTime": "2024-01-01T00:00:00Z", "scaleTargetCapacity": 3, "scaleMinCapacity": 0, "scaleMaxCapacity": 6,
      "batchSizePercentage": 20, "gracePeriod": 300, "targetCapacity": 3, "minCapacity": 1, "maxCapacity": 6,
      "adjustment": 1, "adjustmentPercentage": 10}]
  },
  "thirdPartiesIntegration": {
    "ecs": {"clusterName": "ecs-1",
      "autoScale": {"isEnabled": true, "isAutoConfig": false, "cooldown": 300,
        "headroom": {"cpuPerUnit": 1024, "gpuPerUnit": 0, "memoryPerUnit": 2048, "numOfUnits": 2},
        "down": {"evaluationPeriods": 3, "maxScaleDownPercentage": 12.5},
        "attributes": [{"key": "ecs.os-type", "value": "linux"}], "shouldScaleDownNonServiceTasks": true},
      "batch": {"jobQueueNames": ["queue-1"]}},
    "elasticBeanstalk": {"environmentId": "e-1",
      "managedActions": {"platformUpdate": {"performAt": "timeWindow", "timeWindow": "Sun:01:00-Sun:02:00",
        "updateLevel": "minorAndPatch"}},
      "deploymentPreferences": {"automaticRoll": true, "batchSizePercentage": 25, "gracePeriod": 600,
        "strategy": {"action": "REPLACE_SERVER", "shouldDrainInstances": false}}},
    "codeDeploy": {"deploymentGroups": [{"applicationName": "app", "deploymentGroupName": "dg"}],
      "cleanUpOnFailure": false, "terminateInstanceOnFailure": true},
    "opsWorks": {"layerId": "layer-1", "stackType": "CLASSIC"},
    "rancher": {"masterHost": "rancher.local", "accessKey": "ak", "secretKey": "sk", "version": "2"},
    "kubernetes": {"integrationMode": "pod", "clusterIdentifier": "k8s-1", "apiServer": "https://k8s.local",
      "token": "k8s-token",
      "autoScale": {"isEnabled": true, "cooldown": 180, "labels": [{"key": "role", "value": "web"}]}},
    "mesosphere": {"apiServer": "mesos.local"},
    "zqvRuntime": {"deploymentId": "dep-1"},
    "nomad": {"masterHost": "nomad.local", "masterPort": 4646, "aclToken": "nomad-token",
      "autoScale": {"isEnabled": false, "headroom": {"numOfUnits": 1},
        "constraints": [{"key": "${meta.role}", "value": "web"}]}},
    "chef": {"chefServer": "chef.local", "organization": "org", "user": "chef-user", "pemKey": "-----BEGIN-----",
      "chefVersion": "12"},
    "gitlab": {"runner": {"isEnabled": true}},
    "route53": {"domains": [{"hostedZoneId": "Z1", "tarvenixAccountId": "act-1", "recordSetType": "A",
      "recordSets": [{"name": "web.example.com", "usePublicIp": true, "usePublicDns": false}]}]},
    "dockerSwarm": {"masterHost": "swarm.local", "masterPort": 2376,
      "autoScale": {"isEnabled": true, "down": {"evaluationPeriods": 5}}}
  },
  "createdAt": "2024-03-01T10:20:30Z",
  "updatedAt": "2024-03-02T11:22:33.123456789Z"
})json";

}  // namespace tarvenix::apiclient::vandrell::aws::testing
