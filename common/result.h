// Errors are values: Result<T> carries a value or an Error; Status is Result<void>.
// The spelling follows std::expected so that a later move to C++23 is an alias.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace tarvenix {

// What went wrong, in broad strokes. Callers branch on the kind (and, for
// API errors, on the codes), never on the message text.
enum class ErrorKind {
  kGeneric,
  kApi,          // the service answered with a status other than 200 and an error list
  kDecode,       // a body that could not be read as the expected JSON
  kTransport,    // the request never got an answer (DNS, TLS, connection, time-out)
  kCredentials,  // the credential chain could not produce a token
  kMarshal,      // a record could not be written as JSON
  kValidation,   // bad input, refused before anything was sent
  kTimeout,      // a wait ran out of time
  kInterrupted,  // the host asked the provider to stop while it ran (common/stop.h)
  kNotFound,
};

// One entry of the service's error list, kept on the Error so that handlers can
// test codes ("GROUP_DOESNT_EXIST") without knowing the API client's types.
struct ApiErrorDetail {
  int httpStatus = 0;
  std::string code;
  std::string message;
  std::string field;
  std::string requestId;
  std::string text;  // this entry alone, as the whole list's message writes it
};

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::kGeneric)
      : kind_(kind), message_(std::move(message)) {}
  Error(ErrorKind kind, std::string message, std::vector<ApiErrorDetail> details)
      : kind_(kind), message_(std::move(message)), details_(std::move(details)) {}

  ErrorKind kind() const { return kind_; }
  std::string const& message() const { return message_; }
  std::vector<ApiErrorDetail> const& details() const { return details_; }

  // The HTTP status of the failed answer the error stands for: that of its
  // API error entries, or of an answer that was no error list at all; 0 when
  // no answer came.
  int HttpStatus() const {
    if (httpStatus_ != 0) return httpStatus_;
    for (auto const& d : details_)
      if (d.httpStatus != 0) return d.httpStatus;
    return 0;
  }
  // The same error, for an answer with this status.
  Error WithHttpStatus(int status) const {
    Error out = *this;
    out.httpStatus_ = status;
    return out;
  }

  // True when any API error entry carries this code.
  bool HasCode(std::string_view code) const {
    for (auto const& d : details_)
      if (d.code == code) return true;
    return false;
  }

  // Entry `index` of an API error list as an error of its own.
  Error Entry(size_t index) const {
    auto const& d = details_.at(index);
    return Error(kind_, d.text.empty() ? message_ : d.text, {d});
  }

  // A new error with the same kind and details and a message wrapped around
  // this one, e.g. Wrap("failed to read group: {}").
  template <typename... Args>
  Error Wrap(fmt::format_string<std::string const&, Args...> f, Args&&... args) const {
    Error out(kind_, fmt::format(f, message_, std::forward<Args>(args)...), details_);
    out.httpStatus_ = httpStatus_;
    return out;
  }

  friend bool operator==(Error const& a, Error const& b) {
    return a.kind_ == b.kind_ && a.message_ == b.message_;
  }

 private:
  ErrorKind kind_ = ErrorKind::kGeneric;
  std::string message_;
  std::vector<ApiErrorDetail> details_;
  int httpStatus_ = 0;
};

template <typename... Args>
Error Errorf(fmt::format_string<Args...> f, Args&&... args) {
  return Error(fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
Error Errorf(ErrorKind kind, fmt::format_string<Args...> f, Args&&... args) {
  return Error(fmt::format(f, std::forward<Args>(args)...), kind);
}

template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT implicit
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT implicit
  template <typename U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, Error> &&
             !std::is_same_v<std::decay_t<U>, Result>)
  Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}  // NOLINT

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(v_); }
  T const& value() const& { assert(has_value()); return std::get<0>(v_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  T const& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  T const* operator->() const { return &value(); }

  Error const& error() const& { assert(!has_value()); return std::get<1>(v_); }
  Error&& error() && { assert(!has_value()); return std::get<1>(std::move(v_)); }

  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT implicit

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }
  Error const& error() const& { assert(!has_value()); return *error_; }
  Error&& error() && { assert(!has_value()); return std::move(*error_); }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status OkStatus() { return {}; }

}  // namespace tarvenix

// Lets fmt print an Error with "{}" as its message, like Go's %v of an error.
template <>
struct fmt::formatter<tarvenix::Error> : fmt::formatter<std::string_view> {
  template <typename Ctx>
  auto format(tarvenix::Error const& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
