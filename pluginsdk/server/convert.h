// Conversions between the protocol 5 messages and the plain records of
// pluginsdk/tfprotov5. The server reads requests and writes responses; the
// test host goes the other way. Values stay in their wire encodings.
#pragma once

#include "pluginsdk/server/proto/tfplugin5.pb.h"
#include "pluginsdk/tfprotov5/provider_server.h"

namespace tarvenix::pluginsdk::server {

namespace pb = ::tfplugin5;

// Protocol strings must be UTF-8: the host's decoder rejects a whole message
// over one bad byte. Each run of invalid bytes becomes U+FFFD, as Go's
// strings.ToValidUTF8 does; valid text comes back unchanged.
std::string ToValidUtf8(std::string_view text);

// Shared messages.
tfprotov5::Diagnostic FromProto(pb::Diagnostic const& in);
void ToProto(tfprotov5::Diagnostic const& in, pb::Diagnostic* out);
tfprotov5::AttributePath FromProto(pb::AttributePath const& in);
void ToProto(tfprotov5::AttributePath const& in, pb::AttributePath* out);
tfprotov5::Schema FromProto(pb::Schema const& in);
void ToProto(tfprotov5::Schema const& in, pb::Schema* out);

// Requests: read by the server, written by the host.
tfprotov5::PrepareProviderConfigRequest FromProto(pb::PrepareProviderConfig::Request const& in);
tfprotov5::UpgradeResourceStateRequest FromProto(pb::UpgradeResourceState::Request const& in);
tfprotov5::ValidateResourceTypeConfigRequest FromProto(pb::ValidateResourceTypeConfig::Request const& in);
tfprotov5::ConfigureRequest FromProto(pb::Configure::Request const& in);
tfprotov5::ReadResourceRequest FromProto(pb::ReadResource::Request const& in);
tfprotov5::PlanResourceChangeRequest FromProto(pb::PlanResourceChange::Request const& in);
tfprotov5::ApplyResourceChangeRequest FromProto(pb::ApplyResourceChange::Request const& in);
tfprotov5::ImportResourceStateRequest FromProto(pb::ImportResourceState::Request const& in);

void ToProto(tfprotov5::PrepareProviderConfigRequest const& in, pb::PrepareProviderConfig::Request* out);
void ToProto(tfprotov5::UpgradeResourceStateRequest const& in, pb::UpgradeResourceState::Request* out);
void ToProto(tfprotov5::ValidateResourceTypeConfigRequest const& in, pb::ValidateResourceTypeConfig::Request* out);
void ToProto(tfprotov5::ConfigureRequest const& in, pb::Configure::Request* out);
void ToProto(tfprotov5::ReadResourceRequest const& in, pb::ReadResource::Request* out);
void ToProto(tfprotov5::PlanResourceChangeRequest const& in, pb::PlanResourceChange::Request* out);
void ToProto(tfprotov5::ApplyResourceChangeRequest const& in, pb::ApplyResourceChange::Request* out);
void ToProto(tfprotov5::ImportResourceStateRequest const& in, pb::ImportResourceState::Request* out);

// Responses: written by the server, read by the host.
void ToProto(tfprotov5::GetProviderSchemaResponse const& in, pb::GetProviderSchema::Response* out);
void ToProto(tfprotov5::PrepareProviderConfigResponse const& in, pb::PrepareProviderConfig::Response* out);
void ToProto(tfprotov5::UpgradeResourceStateResponse const& in, pb::UpgradeResourceState::Response* out);
void ToProto(tfprotov5::ValidateResourceTypeConfigResponse const& in,
             pb::ValidateResourceTypeConfig::Response* out);
void ToProto(tfprotov5::ConfigureResponse const& in, pb::Configure::Response* out);
void ToProto(tfprotov5::ReadResourceResponse const& in, pb::ReadResource::Response* out);
void ToProto(tfprotov5::PlanResourceChangeResponse const& in, pb::PlanResourceChange::Response* out);
void ToProto(tfprotov5::ApplyResourceChangeResponse const& in, pb::ApplyResourceChange::Response* out);
void ToProto(tfprotov5::ImportResourceStateResponse const& in, pb::ImportResourceState::Response* out);

tfprotov5::GetProviderSchemaResponse FromProto(pb::GetProviderSchema::Response const& in);
tfprotov5::PrepareProviderConfigResponse FromProto(pb::PrepareProviderConfig::Response const& in);
tfprotov5::UpgradeResourceStateResponse FromProto(pb::UpgradeResourceState::Response const& in);
tfprotov5::ValidateResourceTypeConfigResponse FromProto(pb::ValidateResourceTypeConfig::Response const& in);
tfprotov5::ConfigureResponse FromProto(pb::Configure::Response const& in);
tfprotov5::ReadResourceResponse FromProto(pb::ReadResource::Response const& in);
tfprotov5::PlanResourceChangeResponse FromProto(pb::PlanResourceChange::Response const& in);
tfprotov5::ApplyResourceChangeResponse FromProto(pb::ApplyResourceChange::Response const& in);
tfprotov5::ImportResourceStateResponse FromProto(pb::ImportResourceState::Response const& in);

}  // namespace tarvenix::pluginsdk::server
