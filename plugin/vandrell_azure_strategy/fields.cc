/*
 * Copies the single `strategy` block between the resource data and the group record. Writing and
 * reading both walk the kNumbers table, so the two directions cover the same three numbers. Create
 * and update share one writer, which builds a fresh strategy from the block each time and does not
 * merge it with an earlier one.
 */
#include "plugin/vandrell_azure_strategy/fields.h"

#include <cstdint>
#include <optional>

#include "plugin/commons/field_rules.h"
#include "plugin/commons/vandrell_azure_parts.h"

namespace tarvenix::plugin::vandrell_azure_strategy {
namespace {

namespace azure = apiclient::vandrell::azure;
using W = commons::VandrellAzureWrapper;
using commons::Client;

constexpr char kStrategy[] = "strategy";

// Ties an attribute's name to the strategy member that holds its value, which lets one loop serve
// any number in the block.
struct Number {
  char const* attribute;
  std::optional<int64_t> azure::Strategy::*member;
};
// A further number needs a row here and an entry of the same name in the schema in Setup; with
// only one of the two it would not be carried.
constexpr Number kNumbers[] = {
    {"low_priority_percentage", &azure::Strategy::LowPriorityPercentage},
    {"od_count", &azure::Strategy::OnDemandCount},
    {"draining_timeout", &azure::Strategy::DrainingTimeout},
};

// The new record replaces the adapter's empty one.
Status write(W& w, schema::ResourceData& d, Client const&) {
  if (auto blocks = d.GetListIfSet(kStrategy)) w.GetVandrell().SetStrategy(expandAzureGroupStrategy(*blocks));
  return {};
}

// A negative number would be left out of the request: refused at plan time.
schema::Schema optionalInt() {
  return commons::NotNegative({.type = schema::ValueType::kInt, .optional = true});
}

}  // namespace

// Without a block the strategy comes back with no number set. Only the first block is looked at,
// which fits the schema's limit of one.
azure::Strategy expandAzureGroupStrategy(schema::List const& blocks) {
  azure::Strategy strategy;
  auto const* block = commons::AzureFirstBlock(blocks);
  if (!block) return strategy;
  for (auto const& number : kNumbers) {
    // Zero passes the test and is stored as a real value: 80, 0 and -1 give 80, 0 and an unset
    // member.
    if (auto const& v = commons::AzureBlockValue(*block, number.attribute); v.IsInt() && v.AsInt() >= 0)
      strategy.*number.member = v.AsInt();
  }
  return strategy;
}

void Setup(commons::FieldsMap<W>& fields) {
  fields.Add(commons::NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = kStrategy,
      .schema = {.type = schema::ValueType::kList,
                 .required = true,
                 .elem = schema::Resource{.schema =
                                              {
                                                  {"low_priority_percentage", optionalInt()},
                                                  {"od_count", optionalInt()},
                                                  {"draining_timeout", optionalInt()},
                                              }},
                 .maxItems = 1},
      .onRead = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        auto const& strategy = w.GetVandrell().Strategy;
        schema::List blocks;
        // A group without a strategy stores an empty list, not a block of zeros.
        if (strategy) {
          schema::Map block;
          // A number the service does not give is stored as 0, the value an unset attribute reads
          // as. A strategy holding only a percentage of 80 becomes a block of 80, 0 and 0.
          for (auto const& number : kNumbers) block.emplace(number.attribute, ((*strategy).*number.member).value_or(0));
          blocks.emplace_back(std::move(block));
        }
        return commons::SetOrFail(d, kStrategy, blocks);
      },
      .onCreate = write,
      .onUpdate = write,
  }));
}

}  // namespace tarvenix::plugin::vandrell_azure_strategy
