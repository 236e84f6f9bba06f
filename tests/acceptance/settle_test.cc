// Configurations that settle, or are refused before anything is sent: the
// rows of settle_table.h, through the real CLI.
#include "tests/acceptance/settle_table.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvenix::acceptance {

void PrintTo(SettleCase const& c, std::ostream* os) { *os << c.name; }

std::vector<SettleCase>& SettleCases() {
  static std::vector<SettleCase> rows;
  return rows;
}

SettleRows::SettleRows(std::vector<SettleCase> rows) {
  for (auto& row : rows) SettleCases().push_back(std::move(row));
}

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Settles : public FaultRowTest<SettleCase> {
 protected:
  void SetUp() override {
    FaultRowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (GetParam().serve) GetParam().serve(fake());
  }

  // The requests that change something on the service.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (auto const& r : requests())
      if (r.method != "GET") out.push_back(r.String());
    return out;
  }
};

TEST_P(Settles, PlansSettleOrTheConfigurationIsRefused) {
  auto const& c = GetParam();
  write(WithEdit(row_->create, row_->address, c.create));
  ASSERT_TRUE(init());

  if (!c.refused.empty()) {
    auto refused = terraform({c.refusedBy});
    EXPECT_EQ(refused.ExitCode(), 1) << refused.Text();
    for (auto const& text : c.refused) EXPECT_THAT(refused.Flat(), HasSubstr(text)) << refused.Text();
    EXPECT_THAT(writes(), IsEmpty());
    return;
  }

  ASSERT_TRUE(expectExit({"apply"}, 0));
  if (c.then) {
    write(WithEdit(row_->create, row_->address, *c.then));
    ASSERT_TRUE(expectExit({"apply"}, 0));
  }
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the first plan after the applies";
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the second plan after the applies";
  if (c.check) c.check({.requests = requests(), .state = stateShow(row_->address), .fake = &fake()});
  EXPECT_TRUE(expectExit({"destroy"}, 0));
}

// Rows are registered by the families' files during static initialisation;
// the generator is evaluated only when the tests are set up.
INSTANTIATE_TEST_SUITE_P(EveryCase, Settles, ::testing::ValuesIn(SettleCases()),
                         [](auto const& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Settles);

}  // namespace
}  // namespace tarvenix::acceptance
