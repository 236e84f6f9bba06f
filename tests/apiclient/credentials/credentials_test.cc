/*
 * Exercises the path from a credentials source to a cached token. Static, environment and file
 * providers each answer with a value or an error, a chain asks them in order, and the object made
 * by NewCredentials caches an answer until Refresh is called. The fixture gives the tests a
 * temporary directory and an environment with the relevant variables unset, so settings on the
 * machine do not leak in. The merge feature flag is shared state outside the fixture and has to be
 * put back after use. Scripted and gated providers stand in for real sources where a test must
 * control what is answered, or when.
 */
#include "apiclient/credentials/credentials.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apiclient/featureflag/featureflag.h"
#include "tests/testing/scoped_env.h"

namespace tarvenix::apiclient::credentials {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A source whose answer the test changes between calls.
class ScriptedProvider final : public Provider {
 public:
  explicit ScriptedProvider(Result<Value> answer) : answer_(std::move(answer)) {}
  // The answer is replaced without a lock, so a test must not call this while another thread may
  // be inside Retrieve.
  void Answer(Result<Value> answer) { answer_ = std::move(answer); }
  Result<Value> Retrieve() override { return answer_; }
  std::string String() const override { return "ScriptedProvider"; }

 private:
  Result<Value> answer_;
};

// A private directory for credentials files, and an environment without any
// of the variables the providers read.
class CredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarvenix-creds-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs the string's writable buffer, and
    // the final name can be copied to dir_ only after the call succeeds.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The flag is not tied to any chain object, and the last chain case leaves it on. Without this
    // reset, later tests in the same process would run with merging enabled.
    featureflag::New("MergeCredentialsChain", false);
    std::error_code ec;
    // The overload with an error code keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  std::string WriteFile(std::string const& name, std::string const& text) {
    auto const path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller gets its path. An existing file of the same name is truncated.
    std::ofstream(path) << text;
    return path;
  }

  fs::path dir_;
  ::tarvenix::testing::ScopedEnv env_{{{"TARVENIX_TOKEN", std::nullopt},
                                     {"TARVENIX_ACCOUNT", std::nullopt},
                                     {"TARVENIX_CREDENTIALS_FILE", std::nullopt},
                                     {"TARVENIX_CREDENTIALS_PROFILE", std::nullopt}}};
};

struct FileCase {
  std::string name;
  std::string text;
  std::string profile;
  std::optional<Value> want;  // absent: the retrieval fails with wantError
  std::string wantError;
};

TEST_F(CredentialsTest, FileProviderReadsIniThenJson) {
  // A named profile borrows what it lacks from default, but never the reverse: with tok-d and
  // act-d in default and only tok-p in prod, asking for prod gives tok-p and act-d. A missing
  // profile is an error even when default is complete. A semicolon after a space starts a comment,
  // so "tok ; rotated" reads as tok, while "a;b#c" is kept whole. The array ["tok"] has the shape
  // of a section header, which fits the complaint about a missing default section.
  std::vector<FileCase> const cases = {
      {"DefaultProfile", "[default]\ntoken = tok\naccount = act-1\n", "default",
       Value{"tok", "act-1", "FileCredentialsProvider"}, ""},
      {"ProfileTakesMissingAccountFromDefault", "[default]\naccount = act-d\n\n[prod]\ntoken = tok-p\n", "prod",
       Value{"tok-p", "act-d", "FileCredentialsProvider"}, ""},
      {"ProfileKeepsItsOwnValues", "[default]\ntoken = tok-d\naccount = act-d\n[prod]\ntoken = tok-p\n", "prod",
       Value{"tok-p", "act-d", "FileCredentialsProvider"}, ""},
      {"DefaultProfileIsNotFilled", "[default]\ntoken = tok\n[other]\naccount = act-o\n", "default",
       Value{"tok", "", "FileCredentialsProvider"}, ""},
      {"ColonSeparatorAndQuotes", "[default]\ntoken: \"tok\"\naccount = 'act-1'\n", "default",
       Value{"tok", "act-1", "FileCredentialsProvider"}, ""},
      {"JsonObject", R"({"token": "tok-j", "account": "act-j"})", "default",
       Value{"tok-j", "act-j", "FileCredentialsProvider"}, ""},
      {"JsonOnSeveralLines", "{\n  \"token\": \"tok-j\",\n  \"account\": \"act-j\"\n}\n", "default",
       Value{"tok-j", "act-j", "FileCredentialsProvider"}, ""},
      {"JsonKeysInOtherCase", R"({"Token": "tok-j", "ACCOUNT": "act-j", "other": 1})", "default",
       Value{"tok-j", "act-j", "FileCredentialsProvider"}, ""},
      {"MissingProfileDoesNotFallBack", "[default]\ntoken = tok\naccount = act\n", "prod", std::nullopt,
       "tarvenix: failed to load credentials file: section \"prod\" does not exist"},
      {"SectionWithNeitherKey", "[default]\nregion = eu\n", "default", std::nullopt,
       "tarvenix: credentials file or profile is empty"},
      {"EmptySection", "[default]\n", "default", std::nullopt, "tarvenix: credentials file or profile is empty"},
      {"JsonWithNeitherMember", R"({"other": "x"})", "default", std::nullopt,
       "tarvenix: credentials file or profile is empty"},
      {"LongTokenLineIsReadWhole", "[default]\ntoken = " + std::string(300, 'a') + "\naccount = act\n", "default",
       Value{std::string(300, 'a'), "act", "FileCredentialsProvider"}, ""},
      {"IndentedKeysAreKeysOfTheirOwn", "[default]\n  token = tok\n  account = act-1\n", "default",
       Value{"tok", "act-1", "FileCredentialsProvider"}, ""},
      {"CommentsAndWindowsLineEnds", "# mine\r\n[default]\r\n; old\r\ntoken = tok ; rotated\r\naccount = a;b#c\r\n",
       "default", Value{"tok", "a;b#c", "FileCredentialsProvider"}, ""},
      {"QuotedValuesKeepWhatTheyQuote", "[default]\ntoken = \"a ; b\" # note\naccount = `act`\n", "default",
       Value{"a ; b", "act", "FileCredentialsProvider"}, ""},
      {"LaterKeyWins", "[default]\ntoken = old\ntoken = new\n", "default",
       Value{"new", "", "FileCredentialsProvider"}, ""},
      {"LineWithoutDelimiterFailsWithoutEchoingIt", "[default]\ntok-SECRET\n", "default", std::nullopt,
       "tarvenix: failed to load credentials file: unable to parse line 2"},
      {"JsonNullIsEmpty", "null", "default", std::nullopt, "tarvenix: credentials file or profile is empty"},
      {"JsonFirstValueOnly", "{\"token\": \"tok-j\", \"account\": \"act-j\"}\n{\"token\": \"other\"}\n", "default",
       Value{"tok-j", "act-j", "FileCredentialsProvider"}, ""},
      {"JsonArrayFailsWithTheIniError", "[\"tok\"]", "default", std::nullopt,
       "tarvenix: failed to load credentials file: section \"default\" does not exist"},
      {"UnclosedSectionHeader", "[default\ntoken = tok\n", "default", std::nullopt,
       "tarvenix: failed to load credentials file: unclosed section header on line 1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the file name, so names must be unique and valid as file names.
    FileProvider p(c.profile, WriteFile(c.name, c.text));
    auto got = p.Retrieve();
    if (c.want) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, *c.want);
      EXPECT_TRUE(p.Retrieved());
    } else {
      ASSERT_FALSE(got);
      // The full message is compared, which also proves that a malformed line is reported by its
      // number and that its text, possibly a token, is not repeated.
      EXPECT_EQ(got.error().message(), c.wantError);
      // A failed retrieval must leave the provider marked as not retrieved; the flag turns true
      // only in the cases that deliver a value.
      EXPECT_FALSE(p.Retrieved());
    }
  }
}

TEST_F(CredentialsTest, FileProviderReportsAMissingFile) {
  auto const path = (dir_ / "absent").string();
  FileProvider p("", path);
  auto got = p.Retrieve();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "tarvenix: failed to load credentials file: open " + path + ": No such file or directory");
}

// Only a regular file of at most 1 MiB is read; anything else is refused
// with the reason at once, without waiting for a writer or reading a device.
TEST_F(CredentialsTest, FileProviderReadsOnlyASmallRegularFile) {
  auto const fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The valid section at the start matters: a reader that merely cut the file off at the limit
  // would still find the token and wrongly succeed.
  auto const large = WriteFile("large", "[default]\ntoken = tok\n" + std::string(2 << 20, '#'));
  auto const largest = WriteFile("largest", "[default]\ntoken = tok\n#" + std::string((1 << 20) - 23, ' '));
  struct Case {
    std::string name;
    std::string path;
    std::string want;  // "" when the file is read
  };
  std::vector<Case> const cases = {
      {"Directory", dir_.string(), "read " + dir_.string() + ": is a directory"},
      {"Device", "/dev/zero", "read /dev/zero: is a device, not a regular file"},
      {"NamedPipe", fifo, "read " + fifo + ": is a named pipe, not a regular file"},
      {"TwoMiB", large, "read " + large + ": larger than 1 MiB"},
      {"OneMiB", largest, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FileProvider p("", c.path);
    // The retrieval runs on its own thread so that one stuck on the pipe becomes a test failure
    // instead of a hang. The future is declared after the provider, so it is destroyed first and
    // its destructor waits for the thread while the provider still exists.
    auto pending = std::async(std::launch::async, [&p] { return p.Retrieve(); });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the retrieval waits";
      // A writer lets a reader of the pipe go on.
      int const fd = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      // Closing the only writer gives the blocked reader end of file, so the thread can finish.
      // Otherwise the future's destructor, reached through the continue below, would wait forever.
      // The nonblocking open simply fails when nobody is reading the pipe.
      if (fd >= 0) ::close(fd);
      continue;
    }
    auto got = pending.get();
    if (c.want.empty()) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(got->Token, "tok");
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "tarvenix: failed to load credentials file: " + c.want);
  }
}

TEST_F(CredentialsTest, FileProviderResolvesProfileAndFileOnce) {
  auto const file = WriteFile("creds", "[one]\ntoken = t1\n[two]\ntoken = t2\n");
  env_.Set("TARVENIX_CREDENTIALS_FILE", file);
  env_.Set("TARVENIX_CREDENTIALS_PROFILE", "one");
  FileProvider p;
  auto first = p.Retrieve();
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->Token, "t1");
  // The names taken from the environment now sit in the public fields. The second retrieval relies
  // on them, which is why switching the variable to profile two still yields t1.
  EXPECT_EQ(p.Profile, "one");
  EXPECT_EQ(p.Filename, file);

  env_.Set("TARVENIX_CREDENTIALS_PROFILE", "two");
  auto second = p.Retrieve();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Token, "t1");
}

TEST_F(CredentialsTest, DefaultFilenameFollowsHome) {
  {
    ::tarvenix::testing::ScopedEnv home(::tarvenix::testing::EnvironmentChanges{{"HOME", "/home/someone/"}});
    // The trailing slash in HOME must not produce a double slash in the result.
    EXPECT_EQ(DefaultFilename(), "/home/someone/.tarvenix/credentials");
  }
  ::tarvenix::testing::ScopedEnv home(::tarvenix::testing::EnvironmentChanges{{"HOME", ""}});
  // With an empty HOME the path becomes relative to the working directory, not to the root.
  EXPECT_EQ(DefaultFilename(), ".tarvenix/credentials");
  // The outcome of this retrieval depends on whether the working directory holds such a file, so
  // it is discarded; only the names it filled in are checked.
  FileProvider p;
  (void)p.Retrieve();
  EXPECT_EQ(p.Filename, ".tarvenix/credentials");
  EXPECT_EQ(p.Profile, "default");
}

TEST_F(CredentialsTest, EnvAndStaticProviders) {
  {
    EnvProvider p;
    auto got = p.Retrieve();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), ErrEnvCredentialsNotFound());
    EXPECT_EQ(got.error().message(), "tarvenix: TARVENIX_TOKEN and TARVENIX_ACCOUNT not found in environment");
  }
  {
    ::tarvenix::testing::ScopedEnv env(::tarvenix::testing::EnvironmentChanges{{"TARVENIX_ACCOUNT", "act-e"}});
    // One of the two variables is enough for success, so the provider can return a value without a
    // token. The chain cases below depend on this.
    auto got = EnvProvider().Retrieve();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Value{"", "act-e", "EnvCredentialsProvider"}));
  }
  {
    auto got = StaticProvider().Retrieve();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), ErrStaticCredentialsEmpty());
    EXPECT_EQ(got.error().message(), "tarvenix: static credentials are empty");
  }
  {
    auto got = StaticProvider(Value{.Token = "tok"}).Retrieve();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Value{"tok", "", ""}));  // the name stays as stored
  }
}

struct ChainCase {
  // One row describes the whole world a chain sees: the flag, the static value, both variables and
  // the file. An absent variable is unset for that row, not set to an empty string.
  std::string name;
  bool merge;
  std::optional<Value> staticValue;  // absent: no static provider
  std::optional<std::string> envToken, envAccount;
  std::optional<std::string> fileText;  // absent: no file
  std::optional<Value> want;
  std::string wantError;
};

TEST_F(CredentialsTest, ChainWithAndWithoutMerging) {
  // The message contains the fixture's directory, so it can be built only after SetUp has run.
  std::string const fileMissing =
      "tarvenix: failed to load credentials file: open " + (dir_ / "creds").string() + ": No such file or directory";
  // With merging off the first provider that answers decides, even if its answer has no token:
  // act-s from the static provider ends the walk in an error although the environment holds tok-e.
  // With merging on the same input gives tok-e with act-s, and the provider name is empty because
  // the value has no single source. When every provider fails, their messages are joined by
  // newlines in chain order.
  std::vector<ChainCase> const cases = {
      {"StaticAccountOnlyStopsTheWalkWhenOff", false, Value{.Account = "act-s"}, "tok-e", std::nullopt, std::nullopt,
       std::nullopt, "tarvenix: no valid credentials providers in chain"},
      {"StaticAccountAndEnvTokenMergeWhenOn", true, Value{.Account = "act-s"}, "tok-e", std::nullopt, std::nullopt,
       Value{"tok-e", "act-s", ""}, ""},
      {"MergeAcceptsATokenWithoutAccount", true, std::nullopt, "tok-e", std::nullopt, std::nullopt,
       Value{"tok-e", "", ""}, ""},
      {"FileAnswersAfterEnvFails", false, std::nullopt, std::nullopt, std::nullopt,
       "[default]\ntoken = tok-f\naccount = act-f\n", Value{"tok-f", "act-f", "FileCredentialsProvider"}, ""},
      {"FirstAnswerDecidesWhenOff", false, std::nullopt, "tok-e", "act-e", "[default]\ntoken = tok-f\n",
       Value{"tok-e", "act-e", "EnvCredentialsProvider"}, ""},
      {"MergeStopsWhenComplete", true, Value{.Token = "tok-s"}, std::nullopt, "act-e", "[default]\ntoken = tok-f\n",
       Value{"tok-s", "act-e", ""}, ""},
      {"EveryProviderFails", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "tarvenix: TARVENIX_TOKEN and TARVENIX_ACCOUNT not found in environment\n" + fileMissing},
      {"EveryProviderFailsWithMerge", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "tarvenix: TARVENIX_TOKEN and TARVENIX_ACCOUNT not found in environment\n" + fileMissing},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is set before the chain is built, so the case holds whether it is read at
    // construction or at retrieval.
    featureflag::New("MergeCredentialsChain", c.merge);
    ::tarvenix::testing::ScopedEnv env(::tarvenix::testing::EnvironmentChanges{{"TARVENIX_TOKEN", c.envToken}, {"TARVENIX_ACCOUNT", c.envAccount}});
    // An earlier row may have written this file. It has to go first, or rows without file text
    // would find old credentials instead of a missing file; removing a file that does not exist is
    // not an error.
    fs::remove(dir_ / "creds");
    if (c.fileText) WriteFile("creds", *c.fileText);

    // The order of insertion is the order of precedence: static, then environment, then file.
    std::vector<std::shared_ptr<Provider>> providers;
    if (c.staticValue) providers.push_back(std::make_shared<StaticProvider>(*c.staticValue));
    providers.push_back(std::make_shared<EnvProvider>());
    providers.push_back(std::make_shared<FileProvider>("", (dir_ / "creds").string()));
    ChainProvider chain(providers);

    auto got = chain.Retrieve();
    if (c.want) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.wantError);
    }
  }
}

TEST_F(CredentialsTest, ChainNamesAndEmptyChain) {
  ChainProvider chain({std::make_shared<StaticProvider>(), std::make_shared<EnvProvider>(),
                       std::make_shared<FileProvider>()});
  EXPECT_EQ(chain.String(), "StaticCredentialsProvider EnvCredentialsProvider FileCredentialsProvider");

  // No provider means no individual errors to join, so the chain reports its own error in their
  // place.
  auto got = ChainProvider().Retrieve();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), ErrNoValidProvidersFoundInChain());
  EXPECT_EQ(got.error().message(), "tarvenix: no valid credentials providers in chain");
}

TEST_F(CredentialsTest, GetCachesUntilRefresh) {
  auto provider = std::make_shared<ScriptedProvider>(Value{"tok-1", "act-1", "Scripted"});
  auto creds = NewCredentials(provider);

  auto first = creds->Get();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Token, "tok-1");

  provider->Answer(Value{"tok-2", "act-2", "Scripted"});
  auto cached = creds->Get();
  ASSERT_TRUE(cached);
  // The source already answers tok-2 here, so tok-1 can only come from the cache.
  EXPECT_EQ(cached->Token, "tok-1");

  creds->Refresh();
  auto refreshed = creds->Get();
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(*refreshed, (Value{"tok-2", "act-2", "Scripted"}));
}

// A source that answers only when the test lets it.
class GatedProvider final : public Provider {
 public:
  Result<Value> Retrieve() override {
    // The count goes up before the thread blocks, and the token is built from it after the gate
    // opens. The first retrieval therefore yields tok-1 and the second tok-2, provided that
    // retrievals do not overlap.
    ++calls;
    entered.release();
    gate.acquire();
    return Value{.Token = "tok-" + std::to_string(calls.load())};
  }
  std::string String() const override { return "GatedProvider"; }

  std::atomic<int> calls{0};
  // Both start at zero: entered tells the test that a retrieval has begun, and gate holds that
  // retrieval until the test releases it. Each release of gate lets one call through.
  std::binary_semaphore entered{0}, gate{0};
};

// While a source is read, the cache's lock is free: Refresh does not wait,
// and a Refresh in the meantime makes the next Get read the source again.
TEST_F(CredentialsTest, RefreshDoesNotWaitForARetrievalInProgress) {
  auto provider = std::make_shared<GatedProvider>();
  auto creds = NewCredentials(provider);
  auto first = std::async(std::launch::async, [&] { return creds->Get(); });
  // Waiting here guarantees that the first Get is inside the source before Refresh starts. Without
  // it Refresh might run first, and the test would show nothing about overlap.
  provider->entered.acquire();
  auto refresh = std::async(std::launch::async, [&] { creds->Refresh(); });
  EXPECT_EQ(refresh.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "Refresh waits";
  provider->gate.release();
  auto got = first.get();
  ASSERT_TRUE(got) << got.error().message();
  // The interrupted Get still returns what it read; the Refresh only keeps that answer from
  // serving later calls.
  EXPECT_EQ(got->Token, "tok-1");
  refresh.wait();

  // The gate is opened ahead of the call because the next Get runs on this same thread and would
  // otherwise block with nobody left to release it.
  provider->gate.release();
  auto again = creds->Get();
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->Token, "tok-2");
  EXPECT_EQ(creds->Get()->Token, "tok-2");  // cached now
  // Two retrievals for three calls to Get: the first, the one after Refresh, and none for the
  // last, which the cache answered.
  EXPECT_EQ(provider->calls, 2);
}

TEST_F(CredentialsTest, GetWithoutTokenFailsAndAsksAgain) {
  // The source itself succeeds, but with an account alone. Get must turn that into an error, since
  // a value without a token is of no use to it.
  auto provider = std::make_shared<ScriptedProvider>(Value{.Account = "act-1"});
  auto creds = NewCredentials(provider);

  auto got = creds->Get();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), ErrNoValidTokenFound());
  EXPECT_EQ(got.error().message(), "tarvenix: no valid token found");

  provider->Answer(Value{.Token = "tok"});
  // No Refresh comes before this call, so it also shows that the failed answer was not cached.
  auto again = creds->Get();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Token, "tok");
}

TEST_F(CredentialsTest, FailedRefreshKeepsTryingAndReturnsTheError) {
  auto provider = std::make_shared<ScriptedProvider>(Value{.Token = "tok-1"});
  auto creds = NewCredentials(provider);
  ASSERT_TRUE(creds->Get());

  creds->Refresh();
  provider->Answer(ErrStaticCredentialsEmpty());
  // After Refresh the old tok-1 is no longer a fallback: the source's error reaches the caller
  // unchanged. The next Get asks again without another Refresh.
  auto failed = creds->Get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), ErrStaticCredentialsEmpty());

  provider->Answer(Value{.Token = "tok-2"});
  auto recovered = creds->Get();
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->Token, "tok-2");
}

TEST_F(CredentialsTest, ValueHelpers) {
  Value v{.Token = "t"};
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_FALSE(v.IsComplete());
  // Merge fills only empty fields, so t stays and acct is taken over. The provider name is left
  // empty even though the other value has one, which matches the unnamed results of a merging
  // chain.
  v.Merge(Value{"other", "acct", "Other"});
  EXPECT_EQ(v, (Value{"t", "acct", ""}));
  EXPECT_TRUE(v.IsComplete());
  EXPECT_TRUE(Value{}.IsEmpty());
}

}  // namespace
}  // namespace tarvenix::apiclient::credentials
