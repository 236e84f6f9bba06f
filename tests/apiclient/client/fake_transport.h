// A Transport that records what it is asked to send and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apiclient/client/http.h"

namespace tarvenix::apiclient::testing {

// Queued answers are used first, in order and once each; after that the AnswerWith function serves
// every further request.
class FakeTransport final : public client::Transport {
 public:
  using Answer = std::function<Result<client::HTTPResponse>(client::HTTPRequest const&)>;

  // Answers every request with this status and body (and headers).
  static client::HTTPResponse Reply(int status, std::string body, client::Header header = {}) {
    client::HTTPResponse r;
    r.StatusCode = status;
    // Gives "404 Not Found" for 404; a code without a known text, such as 299, leaves a trailing
    // space.
    r.Status = std::to_string(status) + " " + std::string(client::StatusText(status));
    r.Header = std::move(header);
    r.Body = std::move(body);
    return r;
  }

  void Queue(Result<client::HTTPResponse> answer) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(answer));
  }
  void AnswerWith(Answer answer) {
    std::lock_guard lock(mu_);
    answer_ = std::move(answer);
  }

  Result<client::HTTPResponse> RoundTrip(client::HTTPRequest const& request) override {
    std::lock_guard lock(mu_);
    // Recorded before an answer is chosen, so failed exchanges are listed too.
    requests_.push_back(request);
    Result<client::HTTPResponse> out = Error("no answer scripted", ErrorKind::kTransport);
    if (!queue_.empty()) {
      out = std::move(queue_.front());
      queue_.pop_front();
    } else if (answer_) {
      // Runs with mu_ held, so the function must not call back into this transport.
      out = answer_(request);
    }
    if (out) {
      // The answer was scripted before the request was known, so its method and URL are filled in
      // here.
      out->RequestMethod = request.Method;
      out->RequestURL = request.URL;
    }
    return out;
  }

  std::vector<client::HTTPRequest> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  mutable std::mutex mu_;
  std::deque<Result<client::HTTPResponse>> queue_;
  Answer answer_;
  std::vector<client::HTTPRequest> requests_;
};

}  // namespace tarvenix::apiclient::testing
