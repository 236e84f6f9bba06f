// User-Agent entries: "product/version (comment; comment)".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::apiclient::useragent {

struct UserAgent {
  std::string Product;
  std::string Version;
  std::vector<std::string> Comment;

  // "product/version", then " (c1; c2)" when there are comments.
  std::string String() const;
};

UserAgent New(std::string product, std::string version, std::vector<std::string> comments = {});

// Several agents one after the other, separated by one blank.
std::string String(std::vector<UserAgent> const& agents);

}  // namespace tarvenix::apiclient::useragent
