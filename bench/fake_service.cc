// The fake Tarvenix service on its own, for benchmarks that run the real
// Terraform CLI: the same test CA, HTTPS server and CONNECT proxy as the
// acceptance suite, serving the AWS groups (with their sub-paths) and the
// health checks.
//
//   fake_service
//
// Once it serves, it prints the variables a plugin process needs, one a
// line ("NAME=value" to set, "-NAME" to remove), then "ready". It then reads
// commands from stdin, one a line:
//
//   requests    prints the number of requests answered so far
//
// and stops when stdin ends, so it never outlives the program that started it.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/testing/fake_api/aws_groups.h"
#include "tests/testing/fake_api/fake_tarvenix.h"

namespace {

using tarvenix::fake_api::FakeTarvenix;

void mountCollections(FakeTarvenix& fake) {
  tarvenix::fake_api::MountAwsGroups(fake.Api(), fake.Store());
  fake.Store().Mount("/healthCheck", "healthCheck", "hc-", {.notFoundCode = "HEALTH_CHECK_DOESNT_EXIST"});
}

}  // namespace

int main() {
  // A reader that goes away must not kill the service mid-answer.
  std::signal(SIGPIPE, SIG_IGN);
  auto started = FakeTarvenix::Start();
  if (!started) {
    std::fprintf(stderr, "fake_service: %s\n", started.error().message().c_str());
    return 1;
  }
  auto& fake = **started;
  mountCollections(fake);

  for (auto const& [name, value] : fake.Env()) {
    if (value) {
      std::cout << name << '=' << *value << '\n';
    } else {
      std::cout << '-' << name << '\n';
    }
  }
  std::cout << "ready" << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    if (line == "requests") {
      std::cout << fake.Requests().size() << std::endl;
    } else {
      std::cout << "unknown command: " << line << std::endl;
    }
  }
  return 0;
}
