// A resource's field package set up as the provider sets it up, for tests of
// its fields: the adapter and the resource it declares, an empty client
// record, a capture of the log, records as they go on the wire (those of
// creates and the partial ones of updates) and the state a read leaves.
//
//   class SubscriptionFields
//       : public testing::FieldsFixture<Subscription, commons::SubscriptionTerraformResource> {
//    protected:
//     SubscriptionFields() : FieldsFixture(&subscription::Setup, &commons::NewSubscriptionResource) {}
//   };
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/jsonutil/marshal.h"
#include "apiclient/util/jsonutil/unmarshal.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/provider/client.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::testing {

// Record: what the fields read and write; Adapter: the resource made of them.
template <typename Record, typename Adapter>
class FieldsFixture : public ::testing::Test {
 protected:
  using Setup = void (*)(commons::FieldsMap<Record>&);
  using Make = Adapter (*)(commons::FieldsMap<Record>);

  FieldsFixture(Setup setup, Make make) : adapter_(build(setup, make)), resource_{.schema = adapter_.GetSchemaMap()} {}

  // A record as it goes on the wire, as JSON.
  template <typename T>
  static nlohmann::json wire(T const& record) {
    auto text = apiclient::jsonutil::MarshalJSON(record);
    EXPECT_TRUE(text) << text.error().message();
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  }

  // The record that a create of the configuration sends, as JSON; null when
  // the create fails (a failed expectation).
  nlohmann::json created(std::string_view config) {
    auto d = pluginsdk::schema::TestResourceDataFromJSON(resource_, config);
    EXPECT_TRUE(d) << d.error().message();
    if (!d) return nullptr;
    auto record = adapter_.OnCreate(*d, meta_);
    EXPECT_TRUE(record) << record.error().message();
    return record ? wire(*record) : nlohmann::json();
  }

  // The state that a read of the service's answer (the record as JSON) leaves
  // over the stored state, as JSON.
  template <typename Model>
  nlohmann::json readBack(std::string_view storedState, std::string_view answer) {
    auto record = apiclient::jsonutil::UnmarshalText<Model>(answer);
    EXPECT_TRUE(record) << record.error().message();
    auto d = pluginsdk::schema::TestResourceDataWithState(resource_, storedState);
    EXPECT_TRUE(d) << d.error().message();
    if (!record || !d) return nullptr;
    auto st = adapter_.OnRead(std::move(*record), *d, meta_);
    EXPECT_TRUE(st) << st.error().message();
    auto state = pluginsdk::schema::TestStateJSON(resource_, *d);
    EXPECT_TRUE(state) << state.error().message();
    return state ? nlohmann::json::parse(*state) : nlohmann::json();
  }

  // One part of what a create sends: the configuration's members over
  // `base`, and the part at `part` (a JSON pointer; none: its key is absent).
  struct CreateCase {
    std::string name;
    nlohmann::json config;
    std::string part;
    std::optional<nlohmann::json> want;
  };
  void expectCreates(nlohmann::json const& base, std::vector<CreateCase> const& cases) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.name);
      nlohmann::json config = base;
      config.update(c.config);
      nlohmann::json got = created(config.dump());
      nlohmann::json::json_pointer const part(c.part);
      if (c.want) {
        ASSERT_TRUE(got.contains(part)) << got.dump();
        EXPECT_EQ(got[part], *c.want);
      } else {
        EXPECT_FALSE(got.contains(part)) << got.dump();
      }
    }
  }

  // An update from a stored state to a configuration: whether the adapter
  // finds a change, and the partial record it would send.
  struct UpdateCase {
    std::string name;
    std::string config;
    bool changed;
    nlohmann::json want;
  };
  void expectUpdates(std::string_view storedState, std::vector<UpdateCase> const& cases) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.name);
      auto d = pluginsdk::schema::TestResourceDataWithState(resource_, storedState, c.config);
      ASSERT_TRUE(d) << d.error().message();
      auto update = adapter_.OnUpdate(*d, meta_);
      ASSERT_TRUE(update) << update.error().message();
      EXPECT_EQ(update->first, c.changed);
      EXPECT_EQ(wire(update->second), c.want);
    }
  }

  Adapter adapter_;
  pluginsdk::schema::Resource resource_;
  provider::Client meta_;
  LogCapture log_;

 private:
  // The package's fields, each declared once, made into the resource.
  static Adapter build(Setup setup, Make make) {
    commons::FieldsMap<Record> fields;
    setup(fields);
    EXPECT_THAT(fields.Duplicates(), ::testing::IsEmpty());
    return make(std::move(fields));
  }
};

}  // namespace tarvenix::plugin::testing
