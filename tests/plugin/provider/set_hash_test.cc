// Every set of block elements of every resource type, built or to come: its
// hash (the default one or the type's own) leaves out the Optional+Computed
// members, which the service may fill in where the configuration leaves them
// out, so that the configured and the stored element stay one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/provider/provider.h"
#include "pluginsdk/schema/schema.h"

namespace tarvenix::plugin::provider {
namespace {

namespace schema = ::tarvenix::pluginsdk::schema;
using schema::Datum;
using schema::ValueType;

// A value of a primitive member; nothing for collections and blocks.
Datum sample(schema::Schema const& s, int variant) {
  switch (s.type) {
    case ValueType::kString: return variant == 0 ? "a" : "b";
    case ValueType::kInt: return int64_t{variant + 1};
    case ValueType::kFloat: return variant + 1.5;
    case ValueType::kBool: return variant != 0;
    default: return Datum();
  }
}

struct BlockSet {
  std::string path;  // "tarvenix_vandrell_aws.ebs_block_device"
  schema::Schema const* set;
};

void collectSets(std::string const& prefix, schema::SchemaMap const& m, std::vector<BlockSet>& out) {
  for (auto const& [name, s] : m) {
    auto const* block = s.elem.resource();
    if (block == nullptr) continue;
    if (s.type == ValueType::kSet) out.push_back({prefix + "." + name, &s});
    collectSets(prefix + "." + name, block->schema, out);
  }
}

TEST(SetHash, EverySetLeavesOutOptionalComputedMembers) {
  auto const p = Provider();
  std::vector<BlockSet> sets;
  for (auto const& [type, r] : p.resourcesMap) collectSets(type, r.schema, sets);
  ASSERT_FALSE(sets.empty());
  int checked = 0;
  for (auto const& [path, set] : sets) {
    auto const& members = set->elem.resource()->schema;
    // An element as configured: every primitive Required or Optional member set.
    schema::Map configured;
    for (auto const& [name, m] : members)
      if ((m.required || m.optional) && !m.computed && !sample(m, 0).IsNil()) configured[name] = sample(m, 0);
    auto const hash = set->SetFuncOrDefault();
    int64_t const code = hash(Datum(configured));
    for (auto const& [name, m] : members) {
      if (!(m.optional && m.computed) || sample(m, 0).IsNil()) continue;
      SCOPED_TRACE(path + "." + name);
      for (int variant : {0, 1}) {
        schema::Map filled = configured;
        filled[name] = sample(m, variant);
        EXPECT_EQ(hash(Datum(filled)), code) << "the service's value of an Optional+Computed member changes the hash";
      }
      ++checked;
    }
  }
  // The built types hold such members (scaling policies, EBS devices,
  // network interfaces): the walk found them.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tarvenix::plugin::provider
