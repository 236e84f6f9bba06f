// Where the API client's debug output goes.
//
// Formats use fmt's "{}" placeholders; the values travel as fmt::format_args so
// a logger can prefix the format before filling it in.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace tarvenix::apiclient::log {

class Logger {
 public:
  virtual ~Logger() = default;
  virtual void Printf(std::string_view format, fmt::format_args args) const = 0;
};

// Adapts a plain function of the same shape to Logger; Printf hands the format
// and the values on unchanged.
class LoggerFunc final : public Logger {
 public:
  using Func = std::function<void(std::string_view format, fmt::format_args args)>;
  explicit LoggerFunc(Func f) : f_(std::move(f)) {}
  void Printf(std::string_view format, fmt::format_args args) const override {
    if (f_) f_(format, args);
  }

 private:
  Func f_;
};

// Type-checked front door: log::Printf(logger, "{} {}", a, b).
template <typename... Args>
void Printf(Logger const& logger, fmt::format_string<Args...> format, Args const&... args) {
  fmt::string_view const text = format;
  logger.Printf(std::string_view(text.data(), text.size()), fmt::make_format_args(args...));
}

// Writes each call as one line to standard error, stamped with the local date
// and time ("2006/01/02 15:04:05 "). No configuration uses it by default.
std::shared_ptr<Logger const> const& DefaultStdLogger();

}  // namespace tarvenix::apiclient::log
