/*
 * Locates a Terraform binary and runs child processes with their output captured. FindTerraform
 * keeps the outcome of one search: find picks a path and hands it to probe, which itself goes
 * through Run to ask the binary for its version. Run forks, drains both pipes in one poll loop
 * until they close or the deadline passes, then kills what is left of the process group and reaps
 * the child. A failed pipe or fork is returned as an error, while a time-out or a death by signal
 * is reported inside the CommandResult.
 */
#include "tests/acceptance/terraform_cli.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarvenix::acceptance {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from `strings`, which must outlive the result unchanged. The closing null is
// how execve finds the end of the array.
std::vector<char*> cStrings(std::vector<std::string> const& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto const& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Clamped at 0 because poll takes a negative time-out as "wait for ever".
int msUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool isExecutable(std::filesystem::path const& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> onPath(std::string const& name) {
  char const* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    auto colon = rest.find(':');
    auto dir = rest.substr(0, colon);
    // An empty PATH entry is skipped, not taken as the current directory.
    if (!dir.empty() && isExecutable(std::filesystem::path(dir) / name)) return std::filesystem::path(dir) / name;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// The platform name of this machine as Terraform spells it, for CLIs whose
// `version` does not say it.
std::string machinePlatform() {
  utsname u{};
  ::uname(&u);
  std::string arch = u.machine;
  if (arch == "x86_64") arch = "amd64";
  if (arch == "aarch64") arch = "arm64";
  // aarch64 becomes linux_arm64; a machine name not mapped above is passed on unchanged.
  return "linux_" + arch;
}

Result<TerraformCli> probe(std::filesystem::path const& path) {
  // Keeps the user's own CLI configuration and Terraform's update check out of the probe.
  std::vector<std::string> env = {"TF_CLI_CONFIG_FILE=/dev/null", "CHECKPOINT_DISABLE=1"};
  for (char const* name : {"PATH", "HOME"})
    if (char const* v = std::getenv(name)) env.push_back(fmt::format("{}={}", name, v));
  auto ran = Run({.argv = {path.string(), "version", "-json"},
                  .env = env,
                  .dir = std::filesystem::temp_directory_path(),
                  .timeout = std::chrono::seconds(30)});
  if (!ran) return ran.error();
  TerraformCli cli{.path = path};
  // With exceptions off, text that is no JSON gives a discarded value; is_object is then false and
  // the plain-text branch takes over.
  auto json = nlohmann::json::parse(ran->out, nullptr, false);
  if (ran->exitCode == 0 && json.is_object() && json.contains("terraform_version")) {
    cli.version = json.value("terraform_version", "");
    cli.platform = json.value("platform", "");
  } else {
    // CLIs before 0.13 know no -json: "Terraform v0.12.31" and, maybe, "on linux_amd64".
    std::smatch m;
    std::string const text = ran->Output();
    if (!std::regex_search(text, m, std::regex(R"(Terraform v([0-9][0-9A-Za-z.+-]*))")))
      return Errorf("{} does not answer `version` as Terraform does:\n{}", path.string(), text);
    cli.version = m[1];
    if (std::regex_search(text, m, std::regex(R"(\non ([a-z0-9]+_[a-z0-9]+))"))) cli.platform = m[1];
  }
  if (cli.platform.empty()) cli.platform = machinePlatform();
  std::smatch m;
  // There is no end anchor, so "1.6.0-beta1" still yields 1, 6 and 0; without a third number patch
  // stays 0.
  if (std::regex_search(cli.version, m, std::regex(R"(^([0-9]+)\.([0-9]+)(?:\.([0-9]+))?)"))) {
    cli.major = std::stoi(m[1]);
    cli.minor = std::stoi(m[2]);
    if (m[3].matched) cli.patch = std::stoi(m[3]);
  }
  return cli;
}

Result<std::optional<TerraformCli>> find() {
  if (char const* named = std::getenv("TARVENIX_TERRAFORM"); named != nullptr && *named != '\0') {
    // A named binary that cannot be used is an error and never falls back to PATH; only an unset
    // or empty variable does.
    if (!isExecutable(named)) return Errorf("TARVENIX_TERRAFORM names {}, which is no executable file", named);
    auto cli = probe(named);
    if (!cli) return cli.error();
    return std::optional<TerraformCli>(*cli);
  }
  auto path = onPath("terraform");
  if (!path) return std::optional<TerraformCli>();
  auto cli = probe(*path);
  if (!cli) return cli.error();
  return std::optional<TerraformCli>(*cli);
}

}  // namespace

Result<CommandResult> Run(Command const& command) {
  if (command.argv.empty()) return Error("no command to run");
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return Errorf("pipe: {}", std::strerror(errno));
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return Errorf("pipe: {}", std::strerror(errno));
  }
  // Built before the fork, because allocating memory in the child would not be async-signal-safe.
  auto argv = cStrings(command.argv);
  auto envp = cStrings(command.env);
  std::string const dir = command.dir.string();

  pid_t pid = ::fork();
  if (pid < 0) return Errorf("fork: {}", std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::setpgid(0, 0);
    // A command that prompts reads end of file here instead of waiting for input.
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    // Exit code 126 means the directory could not be entered, 127 that execve failed; the caller
    // sees both as ordinary exit codes, not as an error.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so that a kill cannot come before the child's own call
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  CommandResult result;
  auto const deadline = Clock::now() + command.timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buf[65536];
  Clock::time_point interruptedAt;
  while (open > 0) {
    // After the kill, the pipes get up to five seconds without activity to reach end of file.
    int wait = result.timedOut ? 5000 : msUntil(deadline);
    if (command.interruptWhen && !result.interrupted) {
      wait = std::min(wait, 100);
      if (command.interruptWhen()) {
        ::kill(pid, SIGINT);
        result.interrupted = true;
        interruptedAt = Clock::now();
      }
    }
    int n = ::poll(fds, 2, wait);
    if (n < 0 && errno == EINTR) continue;
    // A 100 ms slice that ran out is no time-out: with 90000 ms allowed, an empty poll after 5000
    // ms only goes round to ask interruptWhen again.
    if (n == 0 && command.interruptWhen && !result.interrupted && Clock::now() < deadline) continue;
    if (n == 0) {
      if (result.timedOut) break;  // killed, and still something holds the pipes open
      result.timedOut = true;
      ::kill(-pid, SIGKILL);
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[i].fd);
        // poll ignores a negative descriptor, so the entry stays in place and fds[i] keeps
        // matching sinks[i].
        fds[i].fd = -1;
        --open;
        continue;
      }
      sinks[i]->append(buf, static_cast<size_t>(got));
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);

  // Waits for the exit without reaping, so that the group's id stays the
  // command's while plugins it left behind are ended with it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  if (result.interrupted)
    result.afterInterrupt = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - interruptedAt);
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A command killed by the time-out normally ends by signal, so it has -1 here beside timedOut.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Result<std::optional<TerraformCli>> FindTerraform() {
  // The static is initialised once, so later calls neither probe nor log again; an error is kept
  // just as a found CLI is.
  static Result<std::optional<TerraformCli>> const found = [] {
    auto cli = find();
    if (!cli) {
      std::cerr << "[acceptance] " << cli.error().message() << std::endl;
    } else if (!*cli) {
      std::cerr << "[acceptance] no Terraform CLI found: set TARVENIX_TERRAFORM or put terraform on PATH"
                << std::endl;
    } else {
      std::cerr << "[acceptance] Terraform CLI: " << (*cli)->path.string() << " (Terraform v" << (*cli)->version
                << " on " << (*cli)->platform << ")" << std::endl;
    }
    return cli;
  }();
  return found;
}

}  // namespace tarvenix::acceptance
