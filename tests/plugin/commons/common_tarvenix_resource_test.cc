/*
 * Exercises the generic resource framework with a small test resource whose fields copy string
 * attributes between the host's resource data and a record of texts. Fields are gathered in a map,
 * which gives the resource its schema and the callbacks that its create, read and update walks
 * run. The tests look at three results of a walk: the record or data it filled, the log lines it
 * left, and the error or changed flag it returned. Attributes without callbacks appear in the
 * schema but take no part in a walk. Separate tests cover the error messages and the JSON
 * rendering of model records.
 */
#include "plugin/commons/common_tarvenix_resource.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/util/jsonutil/record.h"
#include "pluginsdk/schema/testing.h"
#include "tests/plugin/test_support.h"

namespace tarvenix::plugin::commons {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Forms the middle part of each expected log line, as in `onCreate() -> Test_Thing -> name`; the
// literals in the tests have to change with it.
constexpr std::string_view kAffinity = "Test_Thing";

// The wrapper of a test resource: a record of attribute texts, as a resource's
// model record would hold them.
struct ThingWrapper {
  // A missing key means that no callback wrote the attribute, while an empty text means that a
  // callback ran and found it unset. The tests depend on that difference.
  std::map<std::string, std::string> record;
};
using W = ThingWrapper;

// A string attribute whose callbacks copy it between the data and the record.
GenericField<W> copyField(std::string_view name, bool immutable = false) {
  // The callbacks are kept in the field and run long after this call, so they capture their own
  // copy of the name and not the view, whose text might be gone by then.
  std::string key(name);
  auto write = [key](W& w, schema::ResourceData& d, Client const&) -> Status {
    w.record[key] = d.GetString(key);
    return {};
  };
  onFieldUpdate<W> update = write;
  // Only the update callback is replaced: an immutable attribute is still written on create and
  // set on read.
  if (immutable) update = [key](W&, schema::ResourceData&, Client const&) -> Status { return FieldImmutable(key); };
  return NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onRead = [key](W& w, schema::ResourceData& d, Client const&) -> Status {
        // An attribute absent from the record is set to a default-constructed Datum, not to an
        // empty string.
        auto it = w.record.find(key);
        return SetOrFail(d, key, it == w.record.end() ? schema::Datum() : schema::Datum(it->second));
      },
      .onCreate = write,
      .onUpdate = update,
  });
}

// An attribute that only the handlers read: no callbacks at all.
GenericField<W> handlerOnlyField(std::string_view name) {
  // With no update callback either, a change to such an attribute alone does not make an update
  // report a change.
  return NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = name,
      .schema = {.type = schema::ValueType::kInt, .optional = true},
  });
}

GenericResource<W> thingResource(std::vector<GenericField<W>> fields) {
  FieldsMap<W> map;
  for (auto& f : fields) map.Add(std::move(f));
  return GenericResource<W>("tarvenix_test_thing", NewGenericFields(std::move(map)));
}

// The data a create handler sees for the configuration.
schema::ResourceData createData(schema::SchemaMap const& m, schema::Map const& config) {
  auto d = schema::TestResourceDataRaw(m, config);
  EXPECT_TRUE(d) << d.error().message();
  return std::move(*d);
}

// The data a read handler (no configuration) or an update handler sees.
schema::ResourceData storedData(schema::Resource const& r, std::string_view state, std::string_view config = {}) {
  auto d = schema::TestResourceDataWithState(r, state, config);
  EXPECT_TRUE(d) << d.error().message();
  return std::move(*d);
}

class FrameworkTest : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared: the schema is taken from the resource
  // and the definition from the schema, so these lines must stay in this order.
  GenericResource<W> const resource_ =
      thingResource({copyField("name"), copyField("region", /*immutable=*/true), copyField("size"),
                     handlerOnlyField("wait_timeout")});
  schema::SchemaMap const schema_ = resource_.GetSchemaMap();
  schema::Resource const definition_{.schema = schema_};
  provider::Client const meta_;
};

TEST_F(FrameworkTest, RegistryGivesFieldsAndTheirSchemas) {
  EXPECT_EQ(resource_.GetName(), "tarvenix_test_thing");
  ASSERT_NE(resource_.GetField("size"), nullptr);
  EXPECT_EQ(resource_.GetField("size")->GetResourceAffinity(), kAffinity);
  EXPECT_EQ(resource_.GetField("size")->GetFieldNameStr(), "size");
  EXPECT_EQ(resource_.GetField("size")->GetFieldName(), "size");
  // An unknown name yields a null pointer, and so does any name on a resource built without
  // fields, so callers have to check before they dereference.
  EXPECT_EQ(resource_.GetField("missing"), nullptr);
  EXPECT_EQ(GenericResource<W>("tarvenix_none").GetField("size"), nullptr);

  std::vector<std::string> names;
  for (auto const& [name, s] : schema_) names.push_back(name);
  EXPECT_THAT(names, ElementsAre("name", "region", "size", "wait_timeout"));
  EXPECT_EQ(schema_.at("wait_timeout").type, schema::ValueType::kInt);
  EXPECT_TRUE(schema_.at("name").optional);
}

TEST(FieldsMap, ListsNamesRegisteredTwice) {
  FieldsMap<W> map;
  map.Add(copyField("name"));
  map.Add(handlerOnlyField("size"));
  EXPECT_THAT(map.Duplicates(), IsEmpty());
  // The second `name` is deliberately of the kind without callbacks, so that the two fields can be
  // told apart afterwards.
  map.Add(handlerOnlyField("name"));
  EXPECT_THAT(map.Duplicates(), ElementsAre("name"));
  ASSERT_NE(map.Find("name"), nullptr);
  // copyField sets a create callback and handlerOnlyField does not, so finding none proves that
  // the later field replaced the first.
  EXPECT_FALSE(map.Find("name")->OnCreate()) << "the later field takes the name";
}

TEST(GenericResource, WithoutFieldsHasNoSchemaAndFailsEveryWalk) {
  struct Case {
    std::string name;
    GenericResource<W> resource;
  };
  // A resource given no fields object and one given an empty map must behave alike, down to the
  // wording of the errors.
  std::vector<Case> cases = {
      {"NoRegistry", GenericResource<W>("tarvenix_test_thing")},
      {"EmptyRegistry", GenericResource<W>("tarvenix_test_thing", NewGenericFields(FieldsMap<W>{}))},
  };
  schema::SchemaMap const none;
  provider::Client const meta;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    // An empty schema is logged as an error but still returned as an empty map, so a caller that
    // ignores the log gets no other sign. The capture is checked before the walks start, leaving
    // only the line from this call.
    EXPECT_THAT(c.resource.GetSchemaMap(), IsEmpty());
    EXPECT_THAT(log.Entries(), ElementsAre("[ERROR] Resource schema is nil or empty"));

    auto d = createData(none, {});
    W w;
    auto created = c.resource.OnCreate(w, d, meta);
    // The assertion has to come before the message is read, since `error()` is meaningful only on
    // a failed result.
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message(), "resource fields are nil or empty, cannot create");
    auto read = c.resource.OnRead(w, d, meta);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "resource fields are nil or empty, cannot read");
    auto updated = c.resource.OnUpdate(w, d, meta);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().message(), "resource fields are nil or empty, cannot update");
  }
}

TEST_F(FrameworkTest, CreateRunsEveryCreateCallbackAndLogsEach) {
  // `size` is left unset and `wait_timeout` is set, the reverse of what their callbacks suggest.
  // The create callback of `size` still runs and records an empty text, while `wait_timeout`
  // reaches neither the record nor the log.
  auto d = createData(schema_, {{"name", "web"}, {"region", "eu"}, {"wait_timeout", 30}});
  // Capturing starts after the data is built, so the exact list below covers the walk alone.
  testing::LogCapture log;
  W w;
  ASSERT_TRUE(resource_.OnCreate(w, d, meta_));
  EXPECT_EQ(w.record, (std::map<std::string, std::string>{{"name", "web"}, {"region", "eu"}, {"size", ""}}));
  // A field without a create callback leaves no line.
  EXPECT_THAT(log.Entries(), ElementsAre("onCreate() -> Test_Thing -> name", "onCreate() -> Test_Thing -> region",
                                         "onCreate() -> Test_Thing -> size"));
}

TEST_F(FrameworkTest, ReadRunsEveryReadCallbackIntoTheData) {
  // The stored name `old` differs from the `web` in the record, so the read has to overwrite a
  // value and not just fill in missing ones.
  auto d = storedData(definition_, R"({"id":"id-1","name":"old"})");
  testing::LogCapture log;
  W w{.record = {{"name", "web"}, {"region", "eu"}, {"size", "xl"}}};
  ASSERT_TRUE(resource_.OnRead(w, d, meta_));
  EXPECT_EQ(d.GetString("name"), "web");
  EXPECT_EQ(d.GetString("region"), "eu");
  EXPECT_EQ(d.GetString("size"), "xl");
  EXPECT_THAT(log.Entries(), ElementsAre("onRead() -> Test_Thing -> name", "onRead() -> Test_Thing -> region",
                                         "onRead() -> Test_Thing -> size"));
}

TEST_F(FrameworkTest, FirstCallbackErrorIsReturnedUnchanged) {
  FieldsMap<W> map;
  map.Add(copyField("name"));
  map.Add(NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "broken",
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onCreate = [](W&, schema::ResourceData&, Client const&) -> Status {
        // The error carries a kind, a status and a code besides its text. The walk must hand all
        // of it on without adding the field's name, because a caller may decide by the code, as
        // the `HasCode` check does.
        return Error(ErrorKind::kApi, "service said no", {{.httpStatus = 400, .code = "BAD_THING"}});
      },
  }));
  GenericResource<W> resource("tarvenix_test_thing", NewGenericFields(std::move(map)));
  auto m = resource.GetSchemaMap();
  auto d = createData(m, {{"name", "web"}});
  W w;
  auto created = resource.OnCreate(w, d, meta_);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message(), "service said no");
  EXPECT_EQ(created.error().kind(), ErrorKind::kApi);
  EXPECT_TRUE(created.error().HasCode("BAD_THING"));
}

struct UpdateCase {
  std::string name;
  std::string config;  // over the stored name=web, region=eu, size=s
  // Without a value the update is expected to succeed. With one, the test stops after comparing
  // the message, and the three members below are not looked at.
  std::optional<std::string> wantError;
  // The flag OnUpdate returns on success: true when an update callback ran, false when no changed
  // attribute had one.
  bool wantChanged;
  std::map<std::string, std::string> wantRecord;
  std::vector<std::string> wantLog;
};

TEST_F(FrameworkTest, UpdateRunsOnlyTheCallbacksOfChangedAttributes) {
  // The state that each case's configuration is compared with. In `OneChanged` only `size`
  // differs, `s` against `xl`, so one callback runs, the record holds `size` alone and the flag is
  // true. In `ImmutableChanged` all three differ, and the refusal for `region` is the result of
  // the whole update.
  std::string const stored = R"({"id":"id-1","name":"web","region":"eu","size":"s"})";
  std::vector<UpdateCase> const cases = {
      {"NothingChanged", R"({"name":"web","region":"eu","size":"s"})", std::nullopt, false, {}, {}},
      {"OneChanged",
       R"({"name":"web","region":"eu","size":"xl"})",
       std::nullopt,
       true,
       {{"size", "xl"}},
       {"onUpdate() -> Test_Thing -> size"}},
      {"HandlerOnlyAttributeChanged",
       R"({"name":"web","region":"eu","size":"s","wait_timeout":60})",
       std::nullopt,
       false,
       {},
       {}},
      {"ImmutableChanged",
       R"({"name":"api","region":"us","size":"xl"})",
       "field [region] is immutable, cannot be changed post creation",
       false,
       {},
       {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = storedData(definition_, stored, c.config);
    testing::LogCapture log;
    // Starts empty in each case, so after the walk its keys are exactly the attributes whose
    // update callbacks wrote something.
    W w;
    auto changed = resource_.OnUpdate(w, d, meta_);
    if (c.wantError) {
      ASSERT_FALSE(changed);
      EXPECT_EQ(changed.error().message(), *c.wantError);
      // A failed result holds no changed flag, so the checks below, which dereference it, must be
      // skipped.
      continue;
    }
    ASSERT_TRUE(changed) << changed.error().message();
    EXPECT_EQ(*changed, c.wantChanged);
    EXPECT_EQ(w.record, c.wantRecord);
    EXPECT_EQ(log.Entries(), c.wantLog);
  }
}

// State and configuration both hold `web`, which the ordinary comparison treats as unchanged. The
// custom test returns true, so the callback runs all the same and the update reports a change.
TEST_F(FrameworkTest, CustomChangeTestDecidesWhenPresent) {
  FieldsMap<W> map;
  map.Add(NewGenericField<W>({
      .resourceAffinity = kAffinity,
      .name = "name",
      .schema = {.type = schema::ValueType::kString, .optional = true},
      .onUpdate = [](W& w, schema::ResourceData& d, Client const&) -> Status {
        w.record["name"] = d.GetString("name");
        return {};
      },
      .hasChangeCustom = [](schema::ResourceData const&, Client const&) { return true; },
  }));
  GenericResource<W> resource("tarvenix_test_thing", NewGenericFields(std::move(map)));
  schema::Resource const definition{.schema = resource.GetSchemaMap()};
  auto d = storedData(definition, R"({"id":"id-1","name":"web"})", R"({"name":"web"})");
  W w;
  auto changed = resource.OnUpdate(w, d, meta_);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  EXPECT_EQ(w.record.at("name"), "web");
}

TEST(FieldMessages, NameTheAttribute) {
  EXPECT_EQ(FieldImmutable("region").message(), "field [region] is immutable, cannot be changed post creation");
  // The cause is quoted inside the message and its own quotes are escaped: `bad "value"` becomes
  // `bad \"value\"`. The expected text is a raw string, so its backslashes are literal characters.
  EXPECT_EQ(FailedReadingField("tags", Error("bad \"value\"")).message(),
            R"(failed reading field tags - &errors.errorString{s:"bad \"value\""})");
}

TEST_F(FrameworkTest, SetOrFailWrapsTheHostError) {
  auto d = storedData(definition_, R"({"id":"id-1"})");
  // A list does not fit the string attribute `name`, which makes the host refuse the value.
  auto st = SetOrFail(d, "name", schema::List{schema::Datum("a"), schema::Datum("b")});
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().message(), StartsWith("failed reading field name - &errors.errorString{s:"));
  // The same data object accepts a valid value after the refused one, so a failed set does not
  // spoil it.
  EXPECT_TRUE(SetOrFail(d, "name", "web"));
  EXPECT_EQ(d.GetString("name"), "web");
}

// ---- ToJson ----

// clang-format off
#define TEST_CREDENTIAL_RECORD_FIELDS(FIELD)                                    \
  FIELD(std::optional<std::string>, Name,     "name,omitempty",     SetName)     \
  FIELD(std::optional<std::string>, Token,    "token,omitempty",    SetToken)    \
  FIELD(std::optional<std::string>, Password, "password,omitempty", SetPassword) \
  FIELD(std::optional<int64_t>,     Port,     "port,omitempty",     SetPort)
// clang-format on

struct CredentialRecord : apiclient::jsonutil::ModelRecord {
  // Each row of the field list gives a type, a member, its JSON key with options, and a setter.
  // The setters return the record, so calls can be chained as in the cases below.
  TARVENIX_MODEL_RECORD(CredentialRecord, "test.CredentialRecord", TEST_CREDENTIAL_RECORD_FIELDS)
};

TEST(ToJson, IndentsNullAwareAndMasksCredentials) {
  struct Case {
    std::string name;
    CredentialRecord record;
    std::string want;
  };
  // A field never set is left out, while one set to `std::nullopt` is written as null, as `port`
  // is. Keys come out sorted and not in declaration order: `port` precedes `token`. The mask has a
  // fixed width, eight asterisks for the seven characters of `tok-123`, and so does not reveal the
  // length. An empty password is written as it is, which keeps it distinguishable from one that
  // has a value.
  std::vector<Case> const cases = {
      {"Empty", CredentialRecord{}, "{}"},
      {"NullAndMasked", CredentialRecord{}.SetName("web").SetToken("tok-123").SetPort(std::nullopt),
       "{\n  \"name\": \"web\",\n  \"port\": null,\n  \"token\": \"********\"\n}"},
      {"EmptySecretKept", CredentialRecord{}.SetPassword(""), "{\n  \"password\": \"\"\n}"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ToJson(c.record);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, c.want);
  }
}

}  // namespace
}  // namespace tarvenix::plugin::commons
