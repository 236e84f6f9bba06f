#include "apiclient/log/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace tarvenix::apiclient::log {
namespace {

class stdLogger final : public Logger {
 public:
  void Printf(std::string_view format, fmt::format_args args) const override {
    std::string line;
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
      char stamp[32];
      if (std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local) > 0) line = stamp;
    }
    try {
      line += fmt::vformat(format, args);
    } catch (fmt::format_error const&) {
      line.append(format);  // a bad runtime format still leaves a trace
    }
    if (line.empty() || line.back() != '\n') line += '\n';
    std::lock_guard lock(mu_);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

 private:
  mutable std::mutex mu_;
};

}  // namespace

std::shared_ptr<Logger const> const& DefaultStdLogger() {
  // Lives for the whole process, so that loggers outlive every client.
  static auto const* const logger = new std::shared_ptr<Logger const>(std::make_shared<stdLogger>());
  return *logger;
}

}  // namespace tarvenix::apiclient::log
