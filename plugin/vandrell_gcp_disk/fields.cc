/*
 * Converts the configured `disk` set into the disk list of the group's launch specification. The
 * conversion is nested: writeDisks hands the set to expandDisks, which calls expandInitParams for
 * the parameters inside each block. The one error that arises here, a size text that does not
 * parse, is passed back up through the results, and the launch specification is touched only after
 * all the disks have converted. Create and update share the writer, so a change to one disk sends
 * the full list.
 */
#include "plugin/vandrell_gcp_disk/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apiclient/util/stringutil/strings.h"
#include "plugin/commons/block_members.h"
#include "plugin/commons/task_numbers.h"

namespace tarvenix::plugin::vandrell_gcp_disk {
namespace {

namespace gcp = apiclient::vandrell::gcp;
using commons::Client;
using W = commons::VandrellGCPWrapper;

constexpr char kAffinity[] = "Vandrell_GCP_Disk";

schema::Schema optionalString() { return {.type = schema::ValueType::kString, .optional = true}; }
schema::Schema optionalBool() { return {.type = schema::ValueType::kBool, .optional = true}; }

// The service takes one set of parameters per disk, so one block at most. The
// size is a text of a whole number, refused at plan time below 0: a negative
// size would be left out of the request.
schema::Schema initializeParamsSchema() {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = {{"disk_size_gb", {.type = schema::ValueType::kString,
                                                                .optional = true,
                                                                .validateFunc = commons::WholeNumberText(0)}},
                                              {"disk_type", optionalString()},
                                              {"source_image", {.type = schema::ValueType::kString, .required = true}}}},
          .maxItems = 1};
}

// No member is required at this level. `source_image` is required only once a block of
// `initialize_params` is given.
schema::Schema diskSchema() {
  return {.type = schema::ValueType::kSet,
          .optional = true,
          .elem = schema::Resource{.schema = {{"auto_delete", optionalBool()},
                                              {"boot", optionalBool()},
                                              {"device_name", optionalString()},
                                              {"initialize_params", initializeParamsSchema()},
                                              {"interface", optionalString()},
                                              {"mode", optionalString()},
                                              {"source", optionalString()},
                                              {"type", optionalString()}}}};
}

// One record, whatever the set holds; a bad size text is the error.
Result<gcp::InitializeParams> expandInitParams(schema::Datum const& set) {
  // Without a block the record is returned with nothing set, and that is not an error.
  gcp::InitializeParams params;
  // The schema allows one block; if there were more, a later one would overwrite the values it
  // shares with an earlier one.
  for (auto const& block : commons::Blocks(set)) {
    // An empty size counts as unset and is skipped here, before ParseInt could refuse it.
    if (auto size = commons::NonEmptyText(block, "disk_size_gb")) {
      int64_t value = 0;
      // The number arrives in `value` and the status tells whether it can be used: "50" gives 50,
      // while "x" ends the conversion with ParseInt's own error.
      if (auto st = apiclient::stringutil::ParseInt(*size, value); !st) return std::move(st).error();
      // Zero is sent; a negative number leaves the size unset.
      if (value >= 0) params.SetDiskSizeGB(value);
    }
    if (auto v = commons::NonEmptyText(block, "disk_type")) params.SetDiskType(std::move(*v));
    if (auto v = commons::NonEmptyText(block, "source_image")) params.SetSourceImage(std::move(*v));
  }
  return params;
}

// Returns the disks in the order of the set, or the first error. The disks converted before the
// error are dropped, so a caller does not see a partial list.
Result<std::vector<gcp::Disk>> expandDisks(schema::Datum const& set) {
  using Text = gcp::Disk& (gcp::Disk::*)(std::optional<std::string>);
  struct TextPart {
    char const* attribute;
    Text setter;
  };
  // A new text attribute needs a row here as well as an entry in diskSchema, or its value would be
  // accepted and not sent.
  static constexpr TextPart kTexts[] = {{"device_name", &gcp::Disk::SetDeviceName},
                                        {"interface", &gcp::Disk::SetInterface},
                                        {"mode", &gcp::Disk::SetMode},
                                        {"source", &gcp::Disk::SetSource},
                                        {"type", &gcp::Disk::SetType}};
  std::vector<gcp::Disk> out;
  for (auto const& block : commons::Blocks(set)) {
    gcp::Disk disk;
    // The two flags are set on each disk without a test, whereas the texts below are set only when
    // they are not empty, so "" is not sent for a text that was left out.
    disk.SetAutoDelete(commons::BoolMember(block, "auto_delete"));
    disk.SetBoot(commons::BoolMember(block, "boot"));
    for (auto const& part : kTexts) {
      if (auto v = commons::NonEmptyText(block, part.attribute)) (disk.*part.setter)(std::move(*v));
    }
    auto params = expandInitParams(commons::Member(block, "initialize_params"));
    if (!params) return std::move(params).error();
    // Set even when the block has no parameters; the disk then carries an empty record, not an
    // unset member.
    disk.SetInitializeParams(std::move(*params));
    out.push_back(std::move(disk));
  }
  return out;
}

// Sends a non-empty set; an emptied one sends nothing (the service keeps
// its disks). Never read back.
Status writeDisks(W& w, schema::ResourceData& d, Client const&) {
  auto set = d.GetListIfSet("disk");
  if (!set) return {};
  auto disks = expandDisks(*set);
  if (!disks) return std::move(disks).error();
  // LaunchSpecOf is called last on purpose: after an early return above, the group is still as it
  // was.
  commons::LaunchSpecOf(w.GetVandrell()).SetDisks(std::move(*disks));
  return {};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // The read hook does nothing, so disks changed on the service's side do not show up in the
  // state.
  fields.Add(
      commons::NewGenericField<W>(kAffinity, "disk", diskSchema(), commons::NothingToDo<W>, writeDisks, writeDisks));
}

}  // namespace tarvenix::plugin::vandrell_gcp_disk
