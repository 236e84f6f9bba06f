// The Terraform CLI the acceptance suite runs, and how it runs a command: its
// own environment and working directory, a time-out, the exit code and what
// it printed.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tarvenix::acceptance {

// One command of a child process.
struct Command {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // "NAME=value", the whole environment
  std::filesystem::path dir;      // working directory
  std::chrono::milliseconds timeout{90000};
  // Asked about ten times a second while the command runs; the first time it
  // says yes, the command gets SIGINT, as a Ctrl-C would give it.
  std::function<bool()> interruptWhen;
};

struct CommandResult {
  int exitCode = -1;  // -1 when ended by a signal
  bool timedOut = false;
  std::string out;  // standard output
  std::string err;  // standard error
  // With interruptWhen: whether the SIGINT was sent, and how long the
  // command ran after it.
  bool interrupted = false;
  std::chrono::milliseconds afterInterrupt{0};

  // Both streams, for failure messages and text checks.
  std::string Output() const { return out + err; }
};

// Runs the command in a process group of its own (so that a time-out ends
// the plugins it started too) and waits for it. An error only when it
// cannot be started.
Result<CommandResult> Run(Command const& command);

// The CLI found for this run, probed once.
struct TerraformCli {
  std::filesystem::path path;
  std::string version;   // "1.11.4"
  std::string platform;  // "linux_amd64", the folder name its provider mirrors use
  // Major, minor and patch version, for what older CLIs lack.
  int major = 0;
  int minor = 0;
  int patch = 0;
};

// TARVENIX_TERRAFORM (a path) when set, else `terraform` on PATH. Nothing
// when neither is there; an error when the named binary does not answer
// `version`. The first call logs which CLI is used, or that none was found.
Result<std::optional<TerraformCli>> FindTerraform();

}  // namespace tarvenix::acceptance
