/*
 * Checks which proxy a request URL gets from a given set of environment variables. Each case's map
 * becomes a ProxyConfig through fromEnv, its URL goes through ParseURL, and the answer of ProxyFor
 * is compared with the wanted proxy URL. A wanted std::nullopt stands for a direct connection. The
 * lookup reads the case's map and not the process environment, so the machine's own settings do
 * not enter through it.
 */
#include "apiclient/client/proxy.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvenix::apiclient::client {
namespace {

// The lookup tells an unset variable (std::nullopt) from one set to an empty string, which
// EmptyUpperFallsBack depends on. It holds env by reference, so it must not be called once this
// function has returned.
ProxyConfig fromEnv(std::map<std::string, std::string> env) {
  return ProxyConfig::FromEnvironment([&env](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(Proxy, ChosenFromTheEnvironmentAsGoDoes) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::string url;
    std::optional<std::string> want;
  };
  std::vector<Case> const cases = {
      {"HttpsProxy", {{"HTTPS_PROXY", "http://proxy:3128"}}, "https://api.tarvenix.io/x", "http://proxy:3128"},
      {"UpperCaseWins", {{"HTTPS_PROXY", "http://upper:1"}, {"https_proxy", "http://lower:2"}},
       "https://api.tarvenix.io", "http://upper:1"},
      {"LowerCaseAlone", {{"https_proxy", "http://lower:2"}}, "https://api.tarvenix.io", "http://lower:2"},
      {"EmptyUpperFallsBack", {{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:2"}}, "https://api.tarvenix.io",
       "http://lower:2"},
      {"NoSchemeMeansHttp", {{"HTTPS_PROXY", "proxy:3128"}}, "https://api.tarvenix.io", "http://proxy:3128"},
      {"HttpProxyNotForHttps", {{"HTTP_PROXY", "http://proxy:3128"}}, "https://api.tarvenix.io", std::nullopt},
      {"HttpProxyForHttp", {{"HTTP_PROXY", "http://proxy:3128"}}, "http://api.tarvenix.io", "http://proxy:3128"},
      {"CgiIgnoresHttpProxy", {{"HTTP_PROXY", "http://proxy:3128"}, {"REQUEST_METHOD", "GET"}},
       "http://api.tarvenix.io", std::nullopt},
      {"LoopbackNeverProxied", {{"HTTPS_PROXY", "http://proxy:3128"}}, "https://127.0.0.1:8443", std::nullopt},
      {"LocalhostNeverProxied", {{"HTTPS_PROXY", "http://proxy:3128"}}, "https://localhost", std::nullopt},
      {"NoProxyStar", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "*"}}, "https://api.tarvenix.io", std::nullopt},
      {"NoProxyDomainMatchesHostAndSubdomains", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "tarvenix.io"}},
       "https://api.tarvenix.io", std::nullopt},
      {"NoProxyDomainMatchesItself", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "tarvenix.io"}},
       "https://tarvenix.io", std::nullopt},
      {"NoProxyLeadingDotOnlySubdomains", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", ".tarvenix.io"}},
       "https://tarvenix.io", "http://p:1"},
      {"NoProxyWildcard", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "*.tarvenix.io"}}, "https://api.tarvenix.io",
       std::nullopt},
      {"NoProxyIsNotASuffixMatch", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "venix.io"}},
       "https://api.tarvenix.io", "http://p:1"},
      {"NoProxyPortMustMatch", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "api.tarvenix.io:8443"}},
       "https://api.tarvenix.io", "http://p:1"},
      {"NoProxyPortMatches", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "api.tarvenix.io:443"}},
       "https://api.tarvenix.io", std::nullopt},
      {"NoProxyCidr", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "10.0.0.0/8"}}, "https://10.1.2.3", std::nullopt},
      {"NoProxyCidrMiss", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "10.0.0.0/8"}}, "https://11.1.2.3",
       "http://p:1"},
      {"NoProxyListWithBlanks", {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "a.example, API.TARVENIX.IO"}},
       "https://api.tarvenix.io", std::nullopt},
      {"NoProxyLowerCase", {{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "api.tarvenix.io"}},
       "https://api.tarvenix.io", std::nullopt},
      {"Nothing", {}, "https://api.tarvenix.io", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = ParseURL(c.url);
    // A URL that does not parse ends the whole test here, before *url is read, so the cases after
    // it do not run.
    ASSERT_TRUE(url) << url.error().message();
    EXPECT_EQ(fromEnv(c.env).ProxyFor(*url), c.want);
  }
}

}  // namespace
}  // namespace tarvenix::apiclient::client
