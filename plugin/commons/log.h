// The provider's log: one line per call on standard error, which the host
// reads and files by the level tag at the start of the line ("[INFO]",
// "[DEBUG]", "[ERROR]"; untagged lines count as debug). Lines carry no date or
// time, since the host stamps them itself.
//
//   commons::Logf("onCreate() -> {} -> started...", resourceName);
//
// Never log a token, a password or any other secret; records go through
// ToJson, which masks credential members.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace tarvenix::plugin::commons {

// Writes the text as one log entry, adding a line feed unless it ends in one.
// Safe to call from several threads: entries never interleave.
void LogLine(std::string_view text);

template <typename... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  LogLine(fmt::format(format, std::forward<Args>(args)...));
}

// Where log entries go instead of standard error; each call gets one entry as
// LogLine was given it. For tests. The sink runs under the log's lock, so it
// must not log itself. An empty sink restores standard error. Returns the sink
// that was in place.
using LogSink = std::function<void(std::string_view entry)>;
LogSink SetLogSink(LogSink sink);

// The framework's start-up, run once by the entry point before serving:
// seeds the process-wide pseudo-random source from the clock. (Log lines never
// carry a date or time, so there is no logger flag to clear.)
void StartUp();

}  // namespace tarvenix::plugin::commons
