/*
 * Runs the Terraform CLI as a child process for each case, in a temporary folder that SetUp fills
 * with a plugin mirror, a CLI configuration and a fake service, and turns what the CLI prints and
 * stores into test results. write() has to come before init(), and init() before the commands that
 * need the provider. terraform() records each Outcome in outcomes_, which TearDown scans together
 * with the shared log before it removes the folder. Separately, static table objects fill the
 * FaultCases() registry before main, and serveFaultRow() looks rows up there by name.
 */
#include "tests/acceptance/acceptance_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include <fmt/format.h>

namespace tarvenix::acceptance {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using json = nlohmann::json;

// Serves as both the mirror's folder path and the include pattern. main.tf writes the short form
// tarvenix/tarvenix, which Terraform expands with its default registry host, so the two have to
// keep naming the same provider.
constexpr char kProviderSource[] = "registry.terraform.io/tarvenix/tarvenix";
// Goes into the mirror folder, the binary's file name and the version constraint in main.tf; init
// finds the plugin only while these agree.
constexpr char kPluginVersion[] = TARVENIX_PLUGIN_VERSION;

// What the host says when it tolerates a problem of a provider on the legacy
// SDK; any other line naming an inconsistent or invalid result is an error.
constexpr char kTolerated[] = "we are tolerating it because it is using the legacy plugin SDK";
constexpr std::string_view kUntoleratedSigns[] = {"Provider produced inconsistent", "produced an invalid",
                                                  "Provider produced invalid"};
// Signs of a plugin that crashed or hung, in the log and in the output.
constexpr std::string_view kCrashSigns[] = {"plugin failed to exit gracefully", "Plugin did not respond",
                                            "The plugin encountered an error", "panic: "};

// A file that cannot be opened reads as empty text, not as an error.
std::string readFile(std::filesystem::path const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so a CLI
// started next reads the complete file.
void writeFile(std::filesystem::path const& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Inner empty lines are kept, but a final newline adds no entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string withoutColor(std::string const& text) {
  static std::regex const escape("\x1b\\[[0-9;]*m");
  return std::regex_replace(text, escape, "");
}

// The case's name as a file name.
std::string folderName() {
  // There is no test info while no test is running, hence the fallback name.
  auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info == nullptr ? "case" : std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have slashes in their names, which would turn the name into nested folders
  // that mkdtemp does not create: "A/B.C/D" becomes "A_B.C_D".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
  return name;
}

// Flags added to the commands that take them: no colours, no prompts, no
// confirmation.
std::vector<std::string> flagsFor(std::string const& command) {
  // Commands outside these lists get no flags: "show" gets only the first, "plan" two, "apply" all
  // three, and "state" none, which is why the state readers strip colours themselves.
  std::vector<std::string> flags;
  for (std::string_view c : {"init", "validate", "plan", "apply", "destroy", "import", "refresh", "show"})
    if (command == c) flags.push_back("-no-color");
  for (std::string_view c : {"init", "plan", "apply", "destroy", "import", "refresh"})
    if (command == c) flags.push_back("-input=false");
  // With input disabled the CLI cannot ask for approval, so these two would stop without this
  // flag.
  if (command == "apply" || command == "destroy") flags.push_back("-auto-approve");
  return flags;
}

}  // namespace

std::string Outcome::Flat() const {
  // Escapes go first, then each frame character becomes a blank instead of vanishing, so that
  // words on either side of it stay apart for the folding below.
  std::string text = withoutColor(result.Output());
  for (std::string_view frame : {"\u2502", "\u2577", "\u2575"})  // the diagnostics' box: │ ╷ ╵
    for (auto at = text.find(frame); at != std::string::npos; at = text.find(frame, at))
      text.replace(at, frame.size(), " ");
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A blank is only remembered here and written before the next visible character. Leading and
      // trailing white space therefore disappears: " a \n b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string Outcome::Text() const {
  return fmt::format("$ {}\nexit {}{}\n--- stdout\n{}\n--- stderr\n{}", command, result.exitCode,
                     result.timedOut ? " (timed out, killed)" : "", result.out, result.err);
}

// ---- AcceptanceTest ---------------------------------------------------------------

void AcceptanceTest::SetUp() {
  // Two levels of result: an error fails the case, while success holding no CLI skips it.
  auto found = FindTerraform();
  ASSERT_TRUE(found) << found.error().message();
  if (!*found) GTEST_SKIP() << "no Terraform CLI: set TARVENIX_TERRAFORM or put terraform on PATH";
  // Both skips happen before dir_ is set, so TearDown, which still runs after a skip, finds
  // nothing to check or remove.
  if ((*found)->major == 0 && (*found)->minor < 13)
    GTEST_SKIP() << "Terraform v" << (*found)->version
                 << " has no provider_installation; the acceptance suite needs 0.13 or later";

  std::string pattern = (std::filesystem::temp_directory_path() / ("tarvenix-acceptance-" + folderName() + "-XXXXXX"))
                            .string();
  // mkdtemp overwrites the X's in place, so pattern holds the real path only after this call. On
  // failure dir_ stays empty and TearDown leaves the disk alone.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot make a folder for the case";
  dir_ = pattern;
  cli_ = **found;
  std::filesystem::create_directories(dir_ / "home");
  std::filesystem::create_directories(workDir());

  // The freshly built binary, where `terraform init` finds it for the source
  // tarvenix/tarvenix.
  auto const package = dir_ / "mirror" / kProviderSource / kPluginVersion / cli_->platform;
  // This is Terraform's unpacked mirror layout: host, namespace, type, version and platform, each
  // a folder level.
  std::filesystem::create_directories(package);
  auto const binary = package / (std::string("terraform-provider-tarvenix_v") + kPluginVersion);
  std::error_code ec;
  // A link avoids copying the binary for each case, but fails when the temporary folder is on
  // another file system; the copy then takes over and resets ec. The linked file shares its
  // content with the build's binary, so a case must not modify it.
  std::filesystem::create_hard_link(TARVENIX_PLUGIN_PATH, binary, ec);
  if (ec) std::filesystem::copy_file(TARVENIX_PLUGIN_PATH, binary, ec);
  ASSERT_FALSE(ec) << "cannot put the plugin into the mirror: " << ec.message();

  // Only the mirror: nothing is looked up or fetched anywhere else.
  writeFile(dir_ / "terraform.tfrc", fmt::format(R"(provider_installation {{
  filesystem_mirror {{
    path    = "{}"
    include = ["{}"]
  }}
}}
disable_checkpoint = true
)",
                                                  (dir_ / "mirror").string(), kProviderSource));

  // The fake starts last, so a set fake_ means that setup completed; TearDown relies on this to
  // decide whether there is a run to check.
  auto started = fake_api::FakeTarvenix::Start();
  ASSERT_TRUE(started) << started.error().message();
  fake_ = std::move(*started);
}

void AcceptanceTest::TearDown() {
  // Has to precede both the reset and the HasFailure() test: a failure found by these checks also
  // keeps the folder.
  if (cli_ && fake_) checkRun();
  fake_.reset();
  if (dir_.empty()) return;
  if (HasFailure() || std::getenv("TARVENIX_ACCEPTANCE_KEEP") != nullptr) {
    std::cerr << "[acceptance] the case's folder is kept: " << dir_.string() << std::endl;
    return;
  }
  // The error code keeps a failed cleanup from throwing and thereby failing a case that passed.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void AcceptanceTest::checkRun() {
  // Terraform appends to TF_LOG_PATH, so this one log covers all commands of the case.
  std::string const log = readFile(logPath());
  EXPECT_EQ(log.find(kToken), std::string::npos) << "the token is in the TRACE log " << logPath().string();
  for (auto const& o : outcomes_) {
    EXPECT_EQ(o.result.Output().find(kToken), std::string::npos) << "the token is in the output of\n" << o.Text();
    // The printed output gets no exception for tolerated problems; only the log lines below may
    // carry a sign, and then only with the tolerating text on the same line.
    for (auto sign : kUntoleratedSigns) EXPECT_THAT(o.result.Output(), Not(HasSubstr(sign))) << o.Text();
    for (auto sign : kCrashSigns) EXPECT_THAT(o.result.Output(), Not(HasSubstr(sign))) << o.Text();
  }
  for (auto const& line : lines(log)) {
    for (auto sign : kUntoleratedSigns) {
      if (line.find(sign) != std::string::npos) {
        EXPECT_THAT(line, HasSubstr(kTolerated)) << "the host did not tolerate this";
      }
    }
    for (auto sign : kCrashSigns) EXPECT_THAT(line, Not(HasSubstr(sign)));
    if (line.find("plugin process exited") != std::string::npos) {
      EXPECT_THAT(line, Not(HasSubstr("error="))) << "the plugin did not end cleanly";
    }
  }
}

std::vector<std::string> AcceptanceTest::environment() const {
  // Starts empty instead of copying the caller's environment, so TF_ variables or credentials set
  // in the developer's shell are not in the list.
  std::vector<std::string> env;
  for (char const* name : {"PATH", "TMPDIR"})
    if (char const* v = std::getenv(name)) env.push_back(fmt::format("{}={}", name, v));
  env.push_back("HOME=" + (dir_ / "home").string());
  env.push_back("TF_CLI_CONFIG_FILE=" + (dir_ / "terraform.tfrc").string());
  env.push_back("CHECKPOINT_DISABLE=1");
  env.push_back("TF_IN_AUTOMATION=1");
  env.push_back("TF_LOG=TRACE");
  env.push_back("TF_LOG_PATH=" + logPath().string());
  // Names without a value are left out altogether rather than set to an empty text.
  for (auto const& [name, value] : fake_->Env())
    if (value) env.push_back(name + "=" + *value);
  return env;
}

fake_api::Collection& AcceptanceTest::mount(CollectionMount const& c) {
  return fake_->Store().Mount(c.basePath, c.wrapperKey, c.idPrefix, c.options);
}

void AcceptanceTest::write(std::string_view resources) {
  // Each argument needs its line break, the last one too, because the template puts the provider
  // block's closing brace directly after this text.
  write(resources, fmt::format("  token   = \"{}\"\n  account = \"{}\"\n", kToken, kAccount));
}

void AcceptanceTest::write(std::string_view resources, std::string_view providerBody) {
  // Each call replaces the whole file, so a resource missing from the new text is planned for
  // deletion by the next apply. Doubled braces are fmt's escape for single ones.
  writeFile(workDir() / "main.tf", fmt::format(R"(terraform {{
  required_providers {{
    tarvenix = {{
      source  = "tarvenix/tarvenix"
      version = "{}"
    }}
  }}
}}

provider "tarvenix" {{
{}}}

{}
)",
                                               kPluginVersion, providerBody, resources));
}

Outcome AcceptanceTest::terraform(std::vector<std::string> args, std::chrono::milliseconds timeout,
                                  std::function<bool()> interruptWhen) {
  std::vector<std::string> argv = {cli_->path.string()};
  if (!args.empty()) {
    argv.push_back(args.front());
    // Flags go between the command and the caller's arguments, since the CLI stops reading flags
    // at the first positional one: {"import", "a.b", "x"} runs as import -no-color -input=false
    // a.b x.
    for (auto& flag : flagsFor(args.front())) argv.push_back(std::move(flag));
    argv.insert(argv.end(), args.begin() + 1, args.end());
  }
  Outcome outcome;
  outcome.command = "terraform";
  for (size_t i = 1; i < argv.size(); ++i) outcome.command += " " + argv[i];
  auto ran = acceptance::Run({.argv = argv,
                              .env = environment(),
                              .dir = workDir(),
                              .timeout = timeout,
                              .interruptWhen = std::move(interruptWhen)});
  // A command that could not be run fails the test without ending it; the caller then gets an
  // Outcome whose result is still default-constructed.
  if (!ran) {
    ADD_FAILURE() << outcome.command << ": " << ran.error().message();
  } else {
    outcome.result = std::move(*ran);
  }
  // Kept for checkRun(), so commands whose result the case ignores are examined as well.
  outcomes_.push_back(outcome);
  return outcome;
}

::testing::AssertionResult AcceptanceTest::expectExit(std::vector<std::string> args, int want) {
  auto outcome = terraform(std::move(args));
  // The timeout is tested separately, so that a killed command does not pass on its exit code
  // alone.
  if (outcome.ExitCode() == want && !outcome.result.timedOut) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want exit " << want << "\n" << outcome.Text();
}

::testing::AssertionResult AcceptanceTest::init() { return expectExit({"init"}, 0); }

::testing::AssertionResult AcceptanceTest::expectRefreshUnchanged() {
  // Refresh-only plans came with 0.15.4.
  auto const& v = cli();
  // Older CLIs count as a pass, not a skip, so the rest of the case goes on: 0.15.3 returns here,
  // 0.15.4 and 1.0.0 run the plan.
  if (v.major == 0 && (v.minor < 15 || (v.minor == 15 && v.patch < 4))) return ::testing::AssertionSuccess();
  // With -detailed-exitcode, 0 means no changes, 1 an error and 2 changes found, so wanting 0
  // rejects both of the others.
  return expectExit({"plan", "-refresh-only", "-detailed-exitcode"}, 0);
}

std::vector<std::string> AcceptanceTest::stateList() {
  auto listed = terraform({"state", "list"});
  // A missing state file is simply an empty list; other errors also return an empty list but
  // record a failure, so callers checking for emptiness do not pass by accident.
  if (listed.ExitCode() != 0) {
    // Before the first apply there is no state at all.
    if (listed.result.Output().find("No state file was found") == std::string::npos) ADD_FAILURE() << listed.Text();
    return {};
  }
  std::vector<std::string> out;
  for (auto const& line : lines(withoutColor(listed.result.out)))
    if (!line.empty()) out.push_back(line);
  return out;
}

std::string AcceptanceTest::stateShow(std::string const& address) {
  auto shown = terraform({"state", "show", address});
  // A failing command gives empty text without a test failure, which stateAttribute() turns into
  // nullopt.
  return shown.ExitCode() == 0 ? withoutColor(shown.result.out) : std::string();
}

std::optional<std::string> AcceptanceTest::stateAttribute(std::string const& address, std::string const& name) {
  static std::regex const attribute(R"(^\s*([A-Za-z0-9_]+)\s*=\s*(.*?)\s*$)");
  // Nesting level of the current line: the resource's opening line raises it to 1, and nested
  // blocks or maps go deeper. An "id" inside a nested block is at 2 or more and is passed over.
  int depth = 0;
  for (auto const& line : lines(stateShow(address))) {
    std::smatch m;
    if (depth == 1 && std::regex_match(line, m, attribute) && m[1] == name) {
      std::string value = m[2];
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        // Parsing as JSON resolves escapes, so "a\"b" in quotes yields a"b. Exceptions are off:
        // text that is not valid JSON falls through and is returned as printed, quotes included.
        auto decoded = json::parse(value, nullptr, false);
        if (decoded.is_string()) return decoded.get<std::string>();
      }
      return value;
    }
    // The level changes only after the line was matched, so it applies from the next line on. A
    // line like tags = {} ends in a closing brace but does not start with one, and leaves the
    // level alone.
    auto const trimmed = line.find_last_not_of(" \t");
    if (trimmed != std::string::npos && line[trimmed] == '{') ++depth;
    if (auto first = line.find_first_not_of(" \t"); first != std::string::npos && line[first] == '}') --depth;
  }
  return std::nullopt;
}

// ---- ResourceLifecycle --------------------------------------------------------------

std::string LifecycleName(::testing::TestParamInfo<LifecycleCase> const& info) { return info.param.name; }

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(LifecycleCase const& c, std::ostream* os) { *os << c.name; }

// ---- the shared fault table --------------------------------------------------------

std::string WithEdit(std::string config, std::string const& address, Edit const& edit) {
  // Each pair changes only the first occurrence, and later pairs see the text as the earlier ones
  // left it.
  for (auto const& [from, to] : edit.replace) {
    auto const at = config.find(from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the configuration has no " << from << ":\n" << config;
      continue;
    }
    config.replace(at, from.size(), to);
  }
  if (edit.add.empty()) return config;
  auto const dot = address.find('.');
  // "tarvenix_health_check.main" becomes resource "tarvenix_health_check" "main"; the
  // configuration has to use exactly this spacing to be found.
  auto const header = fmt::format("resource \"{}\" \"{}\"", address.substr(0, dot), address.substr(dot + 1));
  auto at = config.find(header);
  if (at == std::string::npos || (at = config.find('{', at)) == std::string::npos) {
    ADD_FAILURE() << "the configuration has no block " << header << ":\n" << config;
    return config;
  }
  // Walks from the opening brace to its partner, where the level returns to 0. Braces inside
  // strings count too; balanced ones such as in ${...} cancel out. The addition lands directly
  // before the closing brace, so it should bring its own line breaks.
  for (int depth = 0; at < config.size(); ++at) {
    if (config[at] == '{') ++depth;
    if (config[at] == '}' && --depth == 0) break;
  }
  config.insert(at, edit.add);
  return config;
}

std::vector<FaultCase>& FaultCases() {
  // Built on first use, because table objects in other source files register during static
  // initialisation, in an order C++ does not fix between files.
  static std::vector<FaultCase> rows;
  return rows;
}

FaultCase const* FaultCaseNamed(std::string_view name) {
  // The pointer returned refers into the vector, so it stays good only as long as no further row
  // is registered.
  for (auto const& row : FaultCases())
    if (row.name == name) return &row;
  return nullptr;
}

FaultCase const* AcceptanceTest::serveFaultRow(std::string_view type) {
  auto const* row = FaultCaseNamed(type);
  if (row == nullptr) {
    ADD_FAILURE() << "the fault table has no row " << type;
    return nullptr;
  }
  // Collections are mounted before serve runs, so that serve can work on them.
  for (auto const& m : row->collections) mount(m);
  if (row->serve) row->serve(fake());
  return row;
}

LifecycleTable::LifecycleTable(std::vector<LifecycleCase> rows) : cases(std::move(rows)) {
  // Reads the member, since the parameter has been moved from. The fault table receives copies,
  // and cases stays intact for ValuesIn.
  for (auto const& c : cases) {
    // front() below needs at least one collection; RunLifecycle() reports the row that has none.
    if (!c.faults || c.collections.empty()) continue;
    auto const& own = c.collections.front();
    FaultCases().push_back({.name = c.name,
                            .address = c.address,
                            .collections = c.collections,
                            .serve = c.serve,
                            .create = c.create,
                            .createPath = own.basePath,
                            .itemPath = own.basePath + "/{id}"});
  }
}

FaultRows::FaultRows(std::vector<FaultCase> rows) {
  for (auto& row : rows) FaultCases().push_back(std::move(row));
}

void PrintTo(FaultCase const& c, std::ostream* os) { *os << c.name; }

void ResourceLifecycle::RunLifecycle() {
  auto const& c = GetParam();
  ASSERT_FALSE(c.collections.empty()) << "a lifecycle case serves at least its own collection";
  for (auto const& m : c.collections) mount(m);
  if (c.serve) c.serve(fake());
  auto const& own = c.collections.front();
  // Dereferencing is valid because this path was mounted just above.
  auto& store = *fake().Store().Find(own.basePath);
  write(c.create);
  ASSERT_TRUE(init());
  ASSERT_TRUE(expectExit({"apply"}, 0));
  EXPECT_EQ(requestsTo("POST", own.basePath).size(), 1u);
  auto id = stateAttribute(c.address, "id");
  ASSERT_TRUE(id && id->starts_with(own.idPrefix)) << stateShow(c.address);
  EXPECT_TRUE(store.Get(*id).has_value()) << "the service does not hold " << *id;
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the create is not empty";
  EXPECT_TRUE(expectRefreshUnchanged()) << "a refresh right after the create finds the state changed";

  // Follows id: a replacing step has to update both, as later steps, the import and the destroy
  // use them.
  auto itemPath = own.basePath + "/" + *id;
  for (auto const& step : c.updates) {
    SCOPED_TRACE(step.name);
    write(step.config);
    // Cleared before each apply so that the counts cover this step alone, not the create or
    // earlier updates.
    fake().Api().ClearRequests();
    ASSERT_TRUE(expectExit({"apply"}, 0));
    if (step.replaces) {
      EXPECT_THAT(requestsTo("PUT", itemPath), IsEmpty());
      EXPECT_EQ(requestsTo("DELETE", itemPath).size(), 1u);
      EXPECT_EQ(requestsTo("POST", own.basePath).size(), 1u);
      auto const replacement = stateAttribute(c.address, "id");
      ASSERT_TRUE(replacement && replacement->starts_with(own.idPrefix) && replacement != id)
          << stateShow(c.address);
      id = replacement;
      itemPath = own.basePath + "/" + *id;
    } else {
      auto puts = requestsTo("PUT", itemPath);
      ASSERT_EQ(puts.size(), 1u);
      // Compared as parsed JSON, so key order and spacing do not matter. With wrapper key "group",
      // a wantBody of {"capacity": {"target": 3}} expects {"group": {"capacity": {"target": 3}}}.
      EXPECT_EQ(puts[0].Json(), json({{own.wrapperKey, json::parse(step.wantBody)}}));
      EXPECT_EQ(stateAttribute(c.address, "id"), id);
    }
    EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the update is not empty";
    EXPECT_TRUE(expectRefreshUnchanged()) << "a refresh right after the update finds the state changed";
  }

  auto const statePath = workDir() / "terraform.tfstate";
  // Taken before the state rm, because a refused import leaves no other way to get the resource
  // back under management for the destroy.
  std::string const saved = readFile(statePath);
  // Only Terraform forgets the resource; the service still holds it, so the import can find the
  // same id.
  ASSERT_TRUE(expectExit({"state", "rm", c.address}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  if (c.import == ImportMode::kById) {
    ASSERT_TRUE(expectExit({"import", c.address, *id + c.importSuffix}, 0));
    EXPECT_EQ(stateAttribute(c.address, "id"), id);
  } else {
    auto imported = terraform({"import", c.address, *id});
    EXPECT_EQ(imported.ExitCode(), 1) << imported.Text();
    // Matched on the flattened text, as the CLI may wrap the refusal over several framed lines.
    EXPECT_THAT(imported.Flat(), HasSubstr(c.refusal)) << imported.Text();
    EXPECT_THAT(stateList(), IsEmpty());
    writeFile(statePath, saved);  // the resource is managed again, as before the state rm
  }
  EXPECT_TRUE(expectExit({"plan", "-detailed-exitcode"}, 0)) << "the plan after the import is not empty";

  fake().Api().ClearRequests();
  ASSERT_TRUE(expectExit({"destroy"}, 0));
  EXPECT_THAT(stateList(), IsEmpty());
  // Checks the request as well as the store below: one DELETE, sent to the current id's path.
  EXPECT_EQ(requestsTo("DELETE", itemPath).size(), 1u);
  EXPECT_FALSE(store.Get(*id).has_value()) << "the service still holds " << *id;
}

}  // namespace tarvenix::acceptance
