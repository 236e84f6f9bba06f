/*
 * Copies data field by field between the protobuf messages of protocol 5 and plain structs, in
 * both directions. The public FromProto and ToProto overloads handle whole messages and lean on
 * the lower-case overloads in the anonymous namespace for the pieces they share: dynamic values,
 * diagnostic lists, string kinds and schema blocks. An unset message value becomes an empty
 * std::optional, and an empty optional leaves its field unset, so absence survives a round trip.
 * Text written to a message passes through ToValidUtf8, while binary payloads are copied
 * untouched. Writers append to repeated fields without clearing them, so the target message should
 * start out empty.
 */
#include "pluginsdk/server/convert.h"

#include <algorithm>

namespace tarvenix::pluginsdk::server {
namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t validSequence(std::string_view s) {
  // Reads without a bounds check, so s must not be empty; ToValidUtf8 calls in only while text
  // remains. Indexes above 0 are read only after cont has shown that they are in range.
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so the range begins at 0xC2. A stray
  // continuation byte such as 0x80 matches none of the ranges and ends at the final return 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // Has to come before the tests on b(1), which would otherwise read past the end of a sequence
    // that is cut off.
    if (!cont(1) || !cont(2)) return 0;
    // The lead byte alone does not settle validity here: E0 80 AF has proper continuation bytes
    // but would encode U+002F, which fits in one byte, and ED A0 80 would encode the surrogate
    // U+D800.
    if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(1) > 0x9F) return 0;  // surrogates
    return 3;
  }
  // The highest code point, U+10FFFF, is F4 8F BF BF, so lead bytes from 0xF5 up are refused
  // outright.
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && b(1) > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

using google::protobuf::RepeatedPtrField;

// An unset message field is an absent value (the host decodes it as null).
std::optional<tfprotov5::DynamicValue> fromProto(bool present, pb::DynamicValue const& in) {
  // The caller passes the has_ result because the getter of an unset message field returns a
  // default instance, which looks the same as a value that was sent empty.
  if (!present) return std::nullopt;
  return tfprotov5::DynamicValue{.msgpack = in.msgpack(), .json = in.json()};
}

// Both encodings are copied byte for byte. ToValidUtf8 must not be applied here: msgpack is
// binary, and replacing bytes in it would corrupt the value.
void toProto(tfprotov5::DynamicValue const& in, pb::DynamicValue* out) {
  out->set_msgpack(in.msgpack);
  out->set_json(in.json);
}

// Keeps the order of the diagnostics and hands each one to the public FromProto, which is declared
// in the header and defined further down.
tfprotov5::Diagnostics fromProto(RepeatedPtrField<pb::Diagnostic> const& in) {
  tfprotov5::Diagnostics out;
  out.reserve(static_cast<size_t>(in.size()));
  for (auto const& d : in) out.push_back(FromProto(d));
  return out;
}

// Add() creates the element inside the repeated field, which owns it, and ToProto then fills it in
// place.
void toProto(tfprotov5::Diagnostics const& in, RepeatedPtrField<pb::Diagnostic>* out) {
  out->Reserve(static_cast<int>(in.size()));
  for (auto const& d : in) ToProto(d, out->Add());
}

// Two-way choice: a kind other than kMarkdown is sent as PLAIN.
pb::StringKind toProto(tfprotov5::StringKind kind) {
  return kind == tfprotov5::StringKind::kMarkdown ? pb::MARKDOWN : pb::PLAIN;
}

// Proto3 enums are open, so a number without a name can arrive here; it is read as plain text
// rather than treated as an error.
tfprotov5::StringKind fromProto(pb::StringKind kind) {
  return kind == pb::MARKDOWN ? tfprotov5::StringKind::kMarkdown : tfprotov5::StringKind::kPlain;
}

// Declared ahead because blocks and nested blocks convert each other. The recursion goes as deep
// as the schema is nested.
void toProto(tfprotov5::SchemaBlock const& in, pb::Schema::Block* out);

void toProto(tfprotov5::SchemaNestedBlock const& in, pb::Schema::NestedBlock* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  toProto(in.block, out->mutable_block());  // always present: old hosts do not check
  // The cast carries the bare number across, so NestingMode must give its modes the same numbers
  // as the protobuf enum. Reordering either one would silently change the meaning of schemas; the
  // cast in fromProto depends on the same match.
  out->set_nesting(static_cast<pb::Schema::NestedBlock::NestingMode>(in.nesting));
  out->set_min_items(in.minItems);
  out->set_max_items(in.maxItems);
}

void toProto(tfprotov5::SchemaBlock const& in, pb::Schema::Block* out) {
  out->set_version(in.version);
  out->mutable_attributes()->Reserve(static_cast<int>(in.attributes.size()));
  for (auto const& a : in.attributes) {
    auto* attr = out->add_attributes();
    attr->set_name(ToValidUtf8(a.name));
    // A bytes field, so it is copied as it is, unlike the text fields around it.
    attr->set_type(a.type);
    attr->set_description(ToValidUtf8(a.description));
    attr->set_required(a.required);
    attr->set_optional(a.optional);
    attr->set_computed(a.computed);
    attr->set_sensitive(a.sensitive);
    attr->set_description_kind(toProto(a.descriptionKind));
    attr->set_deprecated(a.deprecated);
  }
  out->mutable_block_types()->Reserve(static_cast<int>(in.blockTypes.size()));
  // Each nested block comes back into this function through its own toProto, until a block without
  // nested blocks ends the recursion.
  for (auto const& b : in.blockTypes) toProto(b, out->add_block_types());
  out->set_description(ToValidUtf8(in.description));
  out->set_description_kind(toProto(in.descriptionKind));
  out->set_deprecated(in.deprecated);
}

// Mirror of the toProto for blocks. A new schema attribute field has to be added in both
// functions, or it gets lost in one direction.
tfprotov5::SchemaBlock fromProto(pb::Schema::Block const& in) {
  tfprotov5::SchemaBlock out;
  out.version = in.version();
  for (auto const& a : in.attributes()) {
    out.attributes.push_back(tfprotov5::SchemaAttribute{
        .name = a.name(),
        .type = a.type(),
        .description = a.description(),
        .required = a.required(),
        .optional = a.optional(),
        .computed = a.computed(),
        .sensitive = a.sensitive(),
        .descriptionKind = fromProto(a.description_kind()),
        .deprecated = a.deprecated(),
    });
  }
  // Recurses through b.block(). If that field is unset, the getter yields an empty default block,
  // so the nested block is kept with no attributes instead of being dropped.
  for (auto const& b : in.block_types()) {
    out.blockTypes.push_back(tfprotov5::SchemaNestedBlock{
        .typeName = b.type_name(),
        .block = fromProto(b.block()),
        .nesting = static_cast<tfprotov5::NestingMode>(b.nesting()),
        .minItems = b.min_items(),
        .maxItems = b.max_items(),
    });
  }
  out.description = in.description();
  out.descriptionKind = fromProto(in.description_kind());
  out.deprecated = in.deprecated();
  return out;
}

}  // namespace

// Walks the text one sequence at a time: valid ones are copied whole, and a run of bad bytes
// leaves a single replacement character. For example 61 FF FE 62 becomes "a", U+FFFD, "b".
std::string ToValidUtf8(std::string_view text) {
  // Mostly ASCII (names, descriptions): nothing to check.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text);
  std::string out;
  // Only a starting size: a lone bad byte turns into the three bytes of U+FFFD, so the result can
  // be longer than the input.
  out.reserve(text.size());
  bool inBadRun = false;
  while (!text.empty()) {
    size_t n = validSequence(text);
    if (n == 0) {
      // The flag limits the output to one mark per run. With the truncated pair E2 82, E2 writes
      // the mark and 82, which is invalid by itself, adds nothing.
      if (!inBadRun) out += "\xEF\xBF\xBD";
      inBadRun = true;
      // Skips one byte, not the length that the lead byte promised, so good text right behind it
      // is kept: in E2 41 only E2 is replaced and the "A" survives.
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      // Valid text ends the run, so the next bad byte gets a mark of its own.
      inBadRun = false;
      text.remove_prefix(n);
    }
  }
  return out;
}

// ---- shared messages -------------------------------------------------------

tfprotov5::AttributePath FromProto(pb::AttributePath const& in) {
  tfprotov5::AttributePath out;
  out.reserve(static_cast<size_t>(in.steps_size()));
  for (auto const& step : in.steps()) {
    // The selector is a oneof, and its case decides which alternative of the step variant is
    // built. The step order is the path itself, from the outermost step inward.
    switch (step.selector_case()) {
      case pb::AttributePath::Step::kElementKeyString:
        out.emplace_back(tfprotov5::ElementKeyString{step.element_key_string()});
        break;
      case pb::AttributePath::Step::kElementKeyInt:
        out.emplace_back(tfprotov5::ElementKeyInt{step.element_key_int()});
        break;
      // Also takes a step with no selector set, which becomes an attribute name that is empty. The
      // path therefore keeps its number of steps.
      default:
        out.emplace_back(tfprotov5::AttributeName{step.attribute_name()});
        break;
    }
  }
  return out;
}

void ToProto(tfprotov5::AttributePath const& in, pb::AttributePath* out) {
  out->mutable_steps()->Reserve(static_cast<int>(in.size()));
  for (auto const& step : in) {
    auto* s = out->add_steps();
    // A step holds exactly one alternative, so at most one of these three tests succeeds and the
    // oneof is set once. A new alternative would need its own line here, or its step would go out
    // with no selector.
    if (auto const* a = std::get_if<tfprotov5::AttributeName>(&step)) s->set_attribute_name(ToValidUtf8(a->name));
    if (auto const* k = std::get_if<tfprotov5::ElementKeyString>(&step)) s->set_element_key_string(ToValidUtf8(k->key));
    if (auto const* i = std::get_if<tfprotov5::ElementKeyInt>(&step)) s->set_element_key_int(i->index);
  }
}

tfprotov5::Diagnostic FromProto(pb::Diagnostic const& in) {
  tfprotov5::Diagnostic out;
  // Everything but WARNING, INVALID included, is read as an error, so a problem of unclear
  // severity is not played down.
  out.severity = in.severity() == pb::Diagnostic::WARNING ? tfprotov5::Severity::kWarning : tfprotov5::Severity::kError;
  out.summary = in.summary();
  out.detail = in.detail();
  // Tested for presence so that a diagnostic about no particular attribute stays distinct from one
  // with an empty path.
  if (in.has_attribute()) out.attribute = FromProto(in.attribute());
  return out;
}

void ToProto(tfprotov5::Diagnostic const& in, pb::Diagnostic* out) {
  // INVALID means neither error nor warning to the host: never send it.
  out->set_severity(in.severity == tfprotov5::Severity::kWarning ? pb::Diagnostic::WARNING : pb::Diagnostic::ERROR);
  out->set_summary(ToValidUtf8(in.summary));
  out->set_detail(ToValidUtf8(in.detail));
  // Calling mutable_attribute() marks the field as present, so it must stay behind the check. A
  // path that is set but has no steps is still sent.
  if (in.attribute) ToProto(*in.attribute, out->mutable_attribute());
}

tfprotov5::Schema FromProto(pb::Schema const& in) {
  // An unset block reads as an empty default one; unlike dynamic values, a schema does not record
  // that its block was absent.
  return tfprotov5::Schema{.version = in.version(), .block = fromProto(in.block())};
}

void ToProto(tfprotov5::Schema const& in, pb::Schema* out) {
  out->set_version(in.version);
  toProto(in.block, out->mutable_block());
}

// ---- requests --------------------------------------------------------------

tfprotov5::PrepareProviderConfigRequest FromProto(pb::PrepareProviderConfig::Request const& in) {
  // The absent case is passed on as std::nullopt, leaving it to the provider code to tell "no
  // config" from an empty one.
  return {.config = fromProto(in.has_config(), in.config())};
}

tfprotov5::UpgradeResourceStateRequest FromProto(pb::UpgradeResourceState::Request const& in) {
  tfprotov5::UpgradeResourceStateRequest out;
  out.typeName = in.type_name();
  out.version = in.version();
  // Presence of raw_state is not kept: when it is unset, the getters of the default instance give
  // empty JSON and an empty flatmap.
  out.rawState.json = in.raw_state().json();
  // Copies the protobuf map entry by entry; its keys are unique already, so no entry is lost to a
  // duplicate.
  out.rawState.flatmap.insert(in.raw_state().flatmap().begin(), in.raw_state().flatmap().end());
  return out;
}

tfprotov5::ValidateResourceTypeConfigRequest FromProto(pb::ValidateResourceTypeConfig::Request const& in) {
  return {.typeName = in.type_name(), .config = fromProto(in.has_config(), in.config())};
}

tfprotov5::ConfigureRequest FromProto(pb::Configure::Request const& in) {
  return {.terraformVersion = in.terraform_version(), .config = fromProto(in.has_config(), in.config())};
}

tfprotov5::ReadResourceRequest FromProto(pb::ReadResource::Request const& in) {
  // The accessor is private_() because protobuf appends an underscore to field names that are C++
  // keywords.
  return {.typeName = in.type_name(),
          .currentState = fromProto(in.has_current_state(), in.current_state()),
          .privateData = in.private_()};
}

tfprotov5::PlanResourceChangeRequest FromProto(pb::PlanResourceChange::Request const& in) {
  // Each of the three values is tested on its own, so one can be absent while the others are set.
  return {.typeName = in.type_name(),
          .priorState = fromProto(in.has_prior_state(), in.prior_state()),
          .proposedNewState = fromProto(in.has_proposed_new_state(), in.proposed_new_state()),
          .config = fromProto(in.has_config(), in.config()),
          .priorPrivate = in.prior_private()};
}

tfprotov5::ApplyResourceChangeRequest FromProto(pb::ApplyResourceChange::Request const& in) {
  // Here too, states and config keep their own presence, while plannedPrivate is plain bytes for
  // which unset and empty are the same.
  return {.typeName = in.type_name(),
          .priorState = fromProto(in.has_prior_state(), in.prior_state()),
          .plannedState = fromProto(in.has_planned_state(), in.planned_state()),
          .config = fromProto(in.has_config(), in.config()),
          .plannedPrivate = in.planned_private()};
}

tfprotov5::ImportResourceStateRequest FromProto(pb::ImportResourceState::Request const& in) {
  return {.typeName = in.type_name(), .id = in.id()};
}

void ToProto(tfprotov5::PrepareProviderConfigRequest const& in, pb::PrepareProviderConfig::Request* out) {
  // Leaving the field untouched is how absence is written: has_config() then stays false and the
  // FromProto above returns std::nullopt again.
  if (in.config) toProto(*in.config, out->mutable_config());
}

void ToProto(tfprotov5::UpgradeResourceStateRequest const& in, pb::UpgradeResourceState::Request* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  out->set_version(in.version);
  // Marks raw_state as present even if both the JSON and the flatmap are empty.
  auto* raw = out->mutable_raw_state();
  raw->set_json(in.rawState.json);
  // Keys are cleaned as well as values. Keys that differ only in their bad bytes end up equal, and
  // the one written last stays.
  for (auto const& [key, value] : in.rawState.flatmap) (*raw->mutable_flatmap())[ToValidUtf8(key)] = ToValidUtf8(value);
}

void ToProto(tfprotov5::ValidateResourceTypeConfigRequest const& in, pb::ValidateResourceTypeConfig::Request* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  if (in.config) toProto(*in.config, out->mutable_config());
}

void ToProto(tfprotov5::ConfigureRequest const& in, pb::Configure::Request* out) {
  out->set_terraform_version(ToValidUtf8(in.terraformVersion));
  if (in.config) toProto(*in.config, out->mutable_config());
}

void ToProto(tfprotov5::ReadResourceRequest const& in, pb::ReadResource::Request* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  if (in.currentState) toProto(*in.currentState, out->mutable_current_state());
  // Private data is opaque bytes and must return exactly as it came, so it bypasses ToValidUtf8.
  out->set_private_(in.privateData);
}

void ToProto(tfprotov5::PlanResourceChangeRequest const& in, pb::PlanResourceChange::Request* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  // Each optional guards its own mutable_ call, because that call alone would turn an absent value
  // into a present, empty one.
  if (in.priorState) toProto(*in.priorState, out->mutable_prior_state());
  if (in.proposedNewState) toProto(*in.proposedNewState, out->mutable_proposed_new_state());
  if (in.config) toProto(*in.config, out->mutable_config());
  out->set_prior_private(in.priorPrivate);
}

void ToProto(tfprotov5::ApplyResourceChangeRequest const& in, pb::ApplyResourceChange::Request* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  if (in.priorState) toProto(*in.priorState, out->mutable_prior_state());
  if (in.plannedState) toProto(*in.plannedState, out->mutable_planned_state());
  if (in.config) toProto(*in.config, out->mutable_config());
  out->set_planned_private(in.plannedPrivate);
}

void ToProto(tfprotov5::ImportResourceStateRequest const& in, pb::ImportResourceState::Request* out) {
  out->set_type_name(ToValidUtf8(in.typeName));
  out->set_id(ToValidUtf8(in.id));
}

// ---- responses -------------------------------------------------------------

void ToProto(tfprotov5::GetProviderSchemaResponse const& in, pb::GetProviderSchema::Response* out) {
  ToProto(in.provider, out->mutable_provider());  // always present
  // operator[] on the protobuf map creates an empty schema under the cleaned name, and ToProto
  // fills it in place without a temporary copy.
  for (auto const& [name, schema] : in.resourceSchemas)
    ToProto(schema, &(*out->mutable_resource_schemas())[ToValidUtf8(name)]);
  for (auto const& [name, schema] : in.dataSourceSchemas)
    ToProto(schema, &(*out->mutable_data_source_schemas())[ToValidUtf8(name)]);
  toProto(in.diagnostics, out->mutable_diagnostics());
  // provider_meta and server_capabilities stay unset: no provider meta schema,
  // and the host keeps asking for destroy plans only when plan_destroy is set.
}

void ToProto(tfprotov5::PrepareProviderConfigResponse const& in, pb::PrepareProviderConfig::Response* out) {
  // An absent preparedConfig stays unset, while diagnostics are copied either way, so a failed
  // call can answer with diagnostics alone.
  if (in.preparedConfig) toProto(*in.preparedConfig, out->mutable_prepared_config());
  toProto(in.diagnostics, out->mutable_diagnostics());
}

void ToProto(tfprotov5::UpgradeResourceStateResponse const& in, pb::UpgradeResourceState::Response* out) {
  if (in.upgradedState) toProto(*in.upgradedState, out->mutable_upgraded_state());
  toProto(in.diagnostics, out->mutable_diagnostics());
}

void ToProto(tfprotov5::ValidateResourceTypeConfigResponse const& in,
             pb::ValidateResourceTypeConfig::Response* out) {
  toProto(in.diagnostics, out->mutable_diagnostics());
}

void ToProto(tfprotov5::ConfigureResponse const& in, pb::Configure::Response* out) {
  toProto(in.diagnostics, out->mutable_diagnostics());
}

void ToProto(tfprotov5::ReadResourceResponse const& in, pb::ReadResource::Response* out) {
  // An absent new state is left unset, which the host decodes as null; it is not replaced by an
  // empty value.
  if (in.newState) toProto(*in.newState, out->mutable_new_state());
  toProto(in.diagnostics, out->mutable_diagnostics());
  out->set_private_(in.privateData);
}

void ToProto(tfprotov5::PlanResourceChangeResponse const& in, pb::PlanResourceChange::Response* out) {
  if (in.plannedState) toProto(*in.plannedState, out->mutable_planned_state());
  out->mutable_requires_replace()->Reserve(static_cast<int>(in.requiresReplace.size()));
  // Every path becomes its own AttributePath message, in the order the provider listed them.
  for (auto const& path : in.requiresReplace) ToProto(path, out->add_requires_replace());
  out->set_planned_private(in.plannedPrivate);
  toProto(in.diagnostics, out->mutable_diagnostics());
  out->set_legacy_type_system(in.legacyTypeSystem);
}

void ToProto(tfprotov5::ApplyResourceChangeResponse const& in, pb::ApplyResourceChange::Response* out) {
  if (in.newState) toProto(*in.newState, out->mutable_new_state());
  out->set_private_(in.privateData);
  toProto(in.diagnostics, out->mutable_diagnostics());
  out->set_legacy_type_system(in.legacyTypeSystem);
}

void ToProto(tfprotov5::ImportResourceStateResponse const& in, pb::ImportResourceState::Response* out) {
  out->mutable_imported_resources()->Reserve(static_cast<int>(in.importedResources.size()));
  // One import can yield several resources, each with its own type name, optional state and
  // private data; the diagnostics belong to the response as a whole.
  for (auto const& r : in.importedResources) {
    auto* item = out->add_imported_resources();
    item->set_type_name(ToValidUtf8(r.typeName));
    if (r.state) toProto(*r.state, item->mutable_state());
    item->set_private_(r.privateData);
  }
  toProto(in.diagnostics, out->mutable_diagnostics());
}

tfprotov5::GetProviderSchemaResponse FromProto(pb::GetProviderSchema::Response const& in) {
  tfprotov5::GetProviderSchemaResponse out;
  // An unset provider schema turns into an empty one with no attributes or blocks.
  out.provider = FromProto(in.provider());
  for (auto const& [name, schema] : in.resource_schemas()) out.resourceSchemas.emplace(name, FromProto(schema));
  for (auto const& [name, schema] : in.data_source_schemas()) out.dataSourceSchemas.emplace(name, FromProto(schema));
  out.diagnostics = fromProto(in.diagnostics());
  return out;
}

tfprotov5::PrepareProviderConfigResponse FromProto(pb::PrepareProviderConfig::Response const& in) {
  return {.preparedConfig = fromProto(in.has_prepared_config(), in.prepared_config()),
          .diagnostics = fromProto(in.diagnostics())};
}

tfprotov5::UpgradeResourceStateResponse FromProto(pb::UpgradeResourceState::Response const& in) {
  return {.upgradedState = fromProto(in.has_upgraded_state(), in.upgraded_state()),
          .diagnostics = fromProto(in.diagnostics())};
}

tfprotov5::ValidateResourceTypeConfigResponse FromProto(pb::ValidateResourceTypeConfig::Response const& in) {
  return {.diagnostics = fromProto(in.diagnostics())};
}

tfprotov5::ConfigureResponse FromProto(pb::Configure::Response const& in) {
  return {.diagnostics = fromProto(in.diagnostics())};
}

tfprotov5::ReadResourceResponse FromProto(pb::ReadResource::Response const& in) {
  // Designated initializers must follow the declaration order of the struct, so diagnostics come
  // before privateData here but after it in ApplyResourceChangeResponse.
  return {.newState = fromProto(in.has_new_state(), in.new_state()),
          .diagnostics = fromProto(in.diagnostics()),
          .privateData = in.private_()};
}

tfprotov5::PlanResourceChangeResponse FromProto(pb::PlanResourceChange::Response const& in) {
  tfprotov5::PlanResourceChangeResponse out;
  out.plannedState = fromProto(in.has_planned_state(), in.planned_state());
  // Paths are rebuilt step by step through the shared FromProto, keeping their order.
  for (auto const& path : in.requires_replace()) out.requiresReplace.push_back(FromProto(path));
  out.plannedPrivate = in.planned_private();
  out.diagnostics = fromProto(in.diagnostics());
  out.legacyTypeSystem = in.legacy_type_system();
  return out;
}

tfprotov5::ApplyResourceChangeResponse FromProto(pb::ApplyResourceChange::Response const& in) {
  return {.newState = fromProto(in.has_new_state(), in.new_state()),
          .privateData = in.private_(),
          .diagnostics = fromProto(in.diagnostics()),
          .legacyTypeSystem = in.legacy_type_system()};
}

tfprotov5::ImportResourceStateResponse FromProto(pb::ImportResourceState::Response const& in) {
  tfprotov5::ImportResourceStateResponse out;
  for (auto const& r : in.imported_resources()) {
    // Presence is checked per resource, so one import without a state does not affect its
    // neighbours.
    out.importedResources.push_back(tfprotov5::ImportedResource{
        .typeName = r.type_name(), .state = fromProto(r.has_state(), r.state()), .privateData = r.private_()});
  }
  out.diagnostics = fromProto(in.diagnostics());
  return out;
}

}  // namespace tarvenix::pluginsdk::server
