/*
 * Moves the launch settings between the resource data and the launch spec, with one field entry
 * per attribute. Writes go through the wrapper's LaunchSpecificationRecord; reads go through
 * `answered`, which may give null, so each reader has to handle a missing spec. Small factories
 * build the text and flag fields, and attributes with rules of their own bring their own
 * callbacks. Create and update mostly differ in how they treat an emptied value: create leaves it
 * out, while update sends null for those that can be cleared.
 */
#include "plugin/quarn_aws_launch_configuration/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/commons/field_rules.h"

namespace tarvenix::plugin::quarn_aws_launch_configuration {
namespace {

namespace aws = apiclient::quarn::aws;
using aws::LaunchSpecification;
using commons::Client;
using W = commons::AWSClusterWrapper;

constexpr std::string_view kAffinity = "Quarn_AWS_Launch_Configuration";

// The launch spec of a cluster read from the service; null when the
// answer has none.
LaunchSpecification const* answered(W const& w) {
  // The pointer leads into the wrapper's own cluster, so it must not be kept beyond the callback
  // that asked for it.
  auto const& compute = w.GetCluster().Compute;
  if (!compute || !compute->LaunchSpecification) return nullptr;
  return &*compute->LaunchSpecification;
}

using ReadFn = commons::onFieldRead<W>;
using WriteFn = commons::onFieldUpdate<W>;

// Every entry in Setup is built through this function, directly or by way of textField and
// flagField, so the affinity is given in one place.
commons::GenericField<W> field(std::string_view name, schema::Schema attribute, ReadFn read, WriteFn create,
                               WriteFn update) {
  return commons::NewGenericField<W>(kAffinity, name, std::move(attribute), std::move(read), std::move(create),
                                     std::move(update));
}

// ---- texts: image_id, key_name, iam_instance_profile, user_data ------------------

// What a set text stores in the launch spec.
using StoreText = void (*)(LaunchSpecification&, std::string const&);
// What an emptied text stores on update; null: nothing.
using ClearText = void (*)(LaunchSpecification&);

// Makes the callback for either create or update; `clear` is what tells them apart. With a null
// `clear`, an unset text does not even ask for the launch spec.
WriteFn writeText(std::string key, StoreText store, ClearText clear) {
  return [key = std::move(key), store, clear](W& w, schema::ResourceData& d, Client const&) -> Status {
    if (auto text = d.GetStringIfSet(key)) {
      store(w.LaunchSpecificationRecord(), *text);
    } else if (clear != nullptr) {
      clear(w.LaunchSpecificationRecord());
    }
    return {};
  };
}

commons::GenericField<W> textField(std::string_view name, schema::Schema attribute, ReadFn read, StoreText store,
                                   ClearText clearOnUpdate) {
  // Create is given a null clear function, so an unset text is left out there. Only update gets
  // the caller's `clearOnUpdate`; when that is null too, both callbacks behave alike.
  std::string key(name);
  return field(name, std::move(attribute), std::move(read), writeText(key, store, nullptr),
               writeText(key, store, clearOnUpdate));
}

// The answer's text, "" when it has none.
ReadFn readText(std::string key, std::optional<std::string> LaunchSpecification::*member) {
  // The member pointer lets one reader serve several plain texts. The instance profile and the
  // user data need a conversion and so have readers of their own.
  return [key = std::move(key), member](W& w, schema::ResourceData& d, Client const&) -> Status {
    auto const* spec = answered(w);
    return commons::SetOrFail(d, key, spec ? (spec->*member).value_or("") : std::string());
  };
}

Status readInstanceProfile(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = answered(w);
  // A missing spec is passed on as nullopt, just like a spec without a profile, so the helper has
  // a single absent case to deal with.
  return commons::SetOrFail(d, "iam_instance_profile",
                            commons::FlattenInstanceProfile(spec ? spec->IAMInstanceProfile : std::nullopt));
}

Status readUserData(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = answered(w);
  std::string const held = spec ? spec->UserData.value_or("") : std::string();
  // The helper gets the resource data as well as the answered text, because the service holds the
  // base64 form that Setup's `user_data` entry sends, not the text as configured.
  return commons::SetOrFail(d, "user_data", commons::ReadBackUserData(d, "user_data", held));
}

// ---- root_volume_size ------------------------------------------------------------

Status createRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  // A size of 30 is set as 30; 0 or less leaves the launch spec alone, whereas
  // updateRootVolumeSize nulls it.
  if (int64_t size = d.GetInt("root_volume_size"); size > 0) w.LaunchSpecificationRecord().SetRootVolumeSize(size);
  return {};
}

// 0 (or less) goes out as null, so that the service drops its size.
Status updateRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  int64_t size = d.GetInt("root_volume_size");
  // The explicit optional is needed: an integer and nullopt have no common type, so the
  // conditional would not compile without it.
  w.LaunchSpecificationRecord().SetRootVolumeSize(size > 0 ? std::optional<int64_t>(size) : std::nullopt);
  return {};
}

Status readRootVolumeSize(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = answered(w);
  // An absent size reads as 0, the same value that updateRootVolumeSize turns into null, so the
  // two directions agree.
  return commons::SetOrFail(d, "root_volume_size", spec ? spec->RootVolumeSize.value_or(0) : int64_t{0});
}

// ---- security_groups: every entry, the empty ones included ------------------------

Status writeSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  // There is no check for a set list, so the groups are written on every create and update.
  // ToStrings is used instead of ExpandSubnetIDs, which would drop the empty entries.
  w.LaunchSpecificationRecord().SetSecurityGroupIDs(schema::ToStrings(d.Get("security_groups")));
  return {};
}

Status readSecurityGroups(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = answered(w);
  std::vector<std::string> groups;
  if (spec && spec->SecurityGroupIDs) groups = *spec->SecurityGroupIDs;
  return commons::SetOrFail(d, "security_groups", groups);
}

// ---- booleans: sent whenever configured, false included ---------------------------

using SetFlag = LaunchSpecification& (LaunchSpecification::*)(std::optional<bool>);

// One callback serves create and update, so a flag removed from the configuration sends nothing
// and is not nulled.
commons::GenericField<W> flagField(std::string_view name, std::optional<bool> LaunchSpecification::*member,
                                   SetFlag set) {
  std::string key(name);
  auto write = [key, set](W& w, schema::ResourceData& d, Client const&) -> Status {
    // Presence decides, not the value: a check on the value would treat a configured false like a
    // missing flag.
    if (auto flag = d.GetBoolIfPresent(key)) (w.LaunchSpecificationRecord().*set)(*flag);
    return {};
  };
  return field(
      name, {.type = schema::ValueType::kBool, .optional = true},
      [key, member](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const* spec = answered(w);
        // An absent flag is handed on as nullopt and not as false, which keeps it apart from a
        // false that the service did answer.
        return commons::SetOrFail(d, key, spec ? spec->*member : std::nullopt);
      },
      write, write);
}

// ---- load_balancers -----------------------------------------------------------------

constexpr char kLoadBalancers[] = "load_balancers";

// A missing key, a value that is no text and an empty text all give nullopt, so the caller needs
// one check per part.
std::optional<std::string> nonEmptyText(schema::Map const& block, char const* key) {
  auto it = block.find(key);
  if (it == block.end() || !it->second.IsString() || it->second.AsString().empty()) return std::nullopt;
  return it->second.AsString();
}

// One balancer per block; a part left empty is left out.
std::vector<aws::LoadBalancer> expandLb(schema::List const& list) {
  std::vector<aws::LoadBalancer> out;
  for (auto const& item : list) {
    // Elements that are no block are skipped. A block whose three parts are all empty still adds a
    // balancer, one with nothing set.
    if (!item.IsMap()) continue;
    aws::LoadBalancer lb;
    if (auto arn = nonEmptyText(item.AsMap(), "arn")) lb.SetArn(std::move(*arn));
    if (auto name = nonEmptyText(item.AsMap(), "name")) lb.SetName(std::move(*name));
    if (auto type = nonEmptyText(item.AsMap(), "type")) lb.SetType(std::move(*type));
    out.push_back(std::move(lb));
  }
  return out;
}

// Keeps the order of the answer and writes all three keys for each balancer, "" for an absent
// part. expandLb drops "" again, so a part left out survives the round trip.
schema::List flattenLoadBalancers(std::vector<aws::LoadBalancer> const& balancers) {
  schema::List out;
  for (auto const& lb : balancers) {
    out.emplace_back(schema::Map{
        {"arn", lb.Arn.value_or("")},
        {"name", lb.Name.value_or("")},
        {"type", lb.Type.value_or("")},
    });
  }
  return out;
}

Status createLoadBalancers(W& w, schema::ResourceData& d, Client const&) {
  if (auto list = d.GetListIfSet(kLoadBalancers)) w.LaunchSpecificationRecord().SetLoadBalancers(expandLb(*list));
  return {};
}

// The list goes out whole; every balancer removed goes out as null.
Status updateLoadBalancers(W& w, schema::ResourceData& d, Client const&) {
  LaunchSpecification& spec = w.LaunchSpecificationRecord();
  std::vector<aws::LoadBalancer> balancers = spec.LoadBalancers.value_or(std::vector<aws::LoadBalancer>{});
  if (auto list = d.GetListIfSet(kLoadBalancers)) {
    for (auto& lb : expandLb(*list)) balancers.push_back(std::move(lb));
  }
  // An empty vector is turned into nullopt, so that null goes out and not an empty list.
  if (balancers.empty()) {
    spec.SetLoadBalancers(std::nullopt);
  } else {
    spec.SetLoadBalancers(std::move(balancers));
  }
  return {};
}

// Without balancers in the answer, an empty list is written and replaces those in the state.
Status readLoadBalancers(W& w, schema::ResourceData& d, Client const&) {
  auto const* spec = answered(w);
  schema::List balancers;
  if (spec && spec->LoadBalancers) balancers = flattenLoadBalancers(*spec->LoadBalancers);
  return commons::SetOrFail(d, kLoadBalancers, balancers);
}

// No maximum is set, so several balancers may be given, each with whichever of the three parts it
// has.
schema::Schema loadBalancersSchema() {
  schema::Schema text{.type = schema::ValueType::kString, .optional = true};
  return {.type = schema::ValueType::kList,
          .optional = true,
          .elem = schema::Resource{.schema = {{"arn", text}, {"name", text}, {"type", text}}}};
}

}  // namespace

void Setup(commons::FieldsMap<W>& fields) {
  // Copied into each textField call that takes it, so one constant can serve several fields.
  schema::Schema const text{.type = schema::ValueType::kString, .optional = true};

  // An emptied image id sends nothing: the service keeps its own.
  fields.Add(textField(
      "image_id", commons::ServiceKeptText(), readText("image_id", &LaunchSpecification::ImageID),
      [](LaunchSpecification& spec, std::string const& v) { spec.SetImageId(v); }, nullptr));
  // Create and update are separate because only update may send null for the size.
  fields.Add(field("root_volume_size", {.type = schema::ValueType::kInt, .optional = true}, readRootVolumeSize,
                   createRootVolumeSize, updateRootVolumeSize));
  // The attribute is one text but the launch spec holds a record, so the text is expanded on the
  // way out and clearing nulls the whole record.
  fields.Add(textField(
      "iam_instance_profile", text, readInstanceProfile,
      [](LaunchSpecification& spec, std::string const& v) {
        spec.SetIAMInstanceProfile(commons::ExpandInstanceProfile<aws::IAMInstanceProfile>(v));
      },
      [](LaunchSpecification& spec) { spec.SetIAMInstanceProfile(std::nullopt); }));
  // The attribute `key_name` is stored as KeyPair in the launch spec.
  fields.Add(textField(
      "key_name", text, readText("key_name", &LaunchSpecification::KeyPair),
      [](LaunchSpecification& spec, std::string const& v) { spec.SetKeyPair(v); },
      [](LaunchSpecification& spec) { spec.SetKeyPair(std::nullopt); }));
  // Required, so one callback serves both writes and there is no clearing case.
  fields.Add(field("security_groups",
                   {.type = schema::ValueType::kList, .required = true, .elem = schema::ValueType::kString},
                   readSecurityGroups, writeSecurityGroups, writeSecurityGroups));
  // The configured text is encoded to base64 just before it is stored, while the state value goes
  // through Base64StateFunc. A change to the encoding here must be matched in readUserData.
  fields.Add(textField(
      "user_data",
      {.type = schema::ValueType::kString,
       .optional = true,
       .stateFunc = commons::Base64StateFunc,
       .diffSuppressFunc = commons::SuppressEmptyDigestDiff},
      readUserData, [](LaunchSpecification& spec, std::string const& v) { spec.SetUserData(commons::Base64Encode(v)); },
      [](LaunchSpecification& spec) { spec.SetUserData(std::nullopt); }));
  // For the flags, member and setter must name the same setting; all setters share one type, so
  // the compiler would not notice a mismatch.
  fields.Add(flagField("associate_public_ip_address", &LaunchSpecification::AssociatePublicIPAddress,
                       &LaunchSpecification::SetAssociatePublicIPAddress));
  fields.Add(field(kLoadBalancers, loadBalancersSchema(), readLoadBalancers, createLoadBalancers, updateLoadBalancers));
  fields.Add(flagField("monitoring", &LaunchSpecification::Monitoring, &LaunchSpecification::SetMonitoring));
  fields.Add(flagField("ebs_optimized", &LaunchSpecification::EBSOptimized, &LaunchSpecification::SetEBSOptimized));
}

}  // namespace tarvenix::plugin::quarn_aws_launch_configuration
