/*
 * Registers the cluster settings, most of which pair one attribute with one member of the record's
 * Cluster part. addText and addFlag build such a field from a name and a member pointer: reads go
 * through readMember, and writes reach the part through PartOf. Of these settings only
 * termination_protected can change after creation.
 */
#include "plugin/dornetta_aws_cluster/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apiclient/service/dornetta/dornetta.h"

namespace tarvenix::plugin::dornetta_aws_cluster {
namespace {

namespace dornetta = apiclient::dornetta;
using commons::Client;
using W = commons::DornettaAWSWrapper;

constexpr std::string_view kAffinity = "Dornetta_AWS_Cluster";

// The record's value of a member, or nil (the attribute is cleared) when the
// record has no cluster settings or no such value.
template <typename T>
schema::Datum readMember(W const& w, std::optional<T> dornetta::Cluster::*member) {
  auto const& cluster = w.GetDornettaAWS().Cluster;
  // Covers both gaps with nil instead of "" or false, so a flag the record lacks stays distinct
  // from one reported as false.
  if (!cluster || !(*cluster.*member)) return schema::Datum();
  return schema::Datum(*(*cluster.*member));
}

// A text: sent when set and not empty.
void addText(commons::FieldsMap<W>& fields, std::string_view name,
             std::optional<std::string> dornetta::Cluster::*member) {
  // The callbacks outlive this call, so they hold their own copy of the name.
  std::string const key(name);
  fields.Add(commons::NewGenericField<W>(
      kAffinity, name, {.type = schema::ValueType::kString, .optional = true},
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, readMember(w, member));
      },
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        // The cluster part is asked for only once a text is set, so an unset attribute does not
        // touch it.
        if (auto v = d.GetStringIfSet(key)) commons::PartOf(w.GetDornettaAWS().Cluster).*member = std::move(*v);
        return {};
      },
      commons::ImmutableDornettaStep(name)));
}

// A flag: sent whenever configured, false included. Changeable in place
// only when `changeable`.
void addFlag(commons::FieldsMap<W>& fields, std::string_view name, std::optional<bool> dornetta::Cluster::*member,
             bool changeable) {
  std::string const key(name);
  // Kept in a variable because it serves as the create step and, for a changeable flag, as the
  // update step too.
  commons::onFieldCreate<W> write = [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
    // The test is on presence, so a configured false is written and can turn a setting off.
    if (auto v = d.GetBoolIfPresent(key)) commons::PartOf(w.GetDornettaAWS().Cluster).*member = *v;
    return {};
  };
  fields.Add(commons::NewGenericField<W>(
      kAffinity, name, {.type = schema::ValueType::kBool, .optional = true},
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        return commons::SetOrFail(d, key, readMember(w, member));
      },
      write, changeable ? write : commons::ImmutableDornettaStep(name)));
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  addText(fields, "log_uri", &dornetta::Cluster::LogURI);
  addText(fields, "additional_info", &dornetta::Cluster::AdditionalInfo);
  addText(fields, "job_flow_role", &dornetta::Cluster::JobFlowRole);
  addText(fields, "security_config", &dornetta::Cluster::SecurityConfiguration);
  addText(fields, "service_role", &dornetta::Cluster::ServiceRole);
  // Accepted for old configurations; never sent, never read back.
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "visible_to_all_users",
      .schema = {.type = schema::ValueType::kBool,
                 .optional = true,
                 .deprecated = "This field has been removed from our API and is no longer functional."},
  }));
  // Changeable: going from true to false runs the same write callback again and puts false into
  // the record.
  addFlag(fields, "termination_protected", &dornetta::Cluster::TerminationProtected, true);
  // Fixed at creation, so a later change meets the immutable step instead of the write callback.
  addFlag(fields, "keep_job_flow_alive", &dornetta::Cluster::KeepJobFlowAliveWhenNoSteps, false);
}

}  // namespace tarvenix::plugin::dornetta_aws_cluster
