/*
 * Sends log entries to standard error or to a replaceable sink, with one mutex guarding both the
 * choice and the writing.
 */
#include "plugin/commons/log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tarvenix::plugin::commons {
namespace {

struct LogState {
  std::mutex mu;
  LogSink sink;
};

// Built on the first call, so code that logs during static initialisation finds it ready.
LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

void LogLine(std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mu);
  if (s.sink) {
    s.sink(text);
    return;
  }
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

LogSink SetLogSink(LogSink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mu);
  // After the swap the parameter holds the previous sink, ready to be returned.
  std::swap(s.sink, sink);
  return sink;
}

void StartUp() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::srand(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}  // namespace tarvenix::plugin::commons
