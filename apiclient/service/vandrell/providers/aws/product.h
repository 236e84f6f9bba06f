// The AWS product enumeration: the operating-system products as AWS names them.
#pragma once

#include <map>
#include <string>

namespace tarvenix::apiclient::vandrell::aws {

enum class Product : int {
  kWindows = 0,
  kWindowsVPC = 1,
  kLinuxUnix = 2,
  kLinuxUnixVPC = 3,
  kSUSELinux = 4,
  kSUSELinuxVPC = 5,
};

// Value to text ("Linux/UNIX", ...) and text to value, filled once.
std::map<Product, std::string> const& ProductName();
std::map<std::string, Product> const& ProductValue();
// The product's entry in ProductName; empty text for a value outside 0 to 5.
std::string String(Product product);

}  // namespace tarvenix::apiclient::vandrell::aws
