/*
 * Holds the text for each AWS product in one hand-written map; the reverse map and String are both
 * derived from it, so a new product needs only one new row.
 */
#include "apiclient/service/vandrell/providers/aws/product.h"

namespace tarvenix::apiclient::vandrell::aws {

std::map<Product, std::string> const& ProductName() {
  // Allocated once and not freed, so the returned reference stays usable while other statics are
  // destroyed at exit.
  static auto const* const names = new std::map<Product, std::string>{
      {Product::kWindows, "Windows"},      {Product::kWindowsVPC, "Windows (Amazon VPC)"},
      {Product::kLinuxUnix, "Linux/UNIX"}, {Product::kLinuxUnixVPC, "Linux/UNIX (Amazon VPC)"},
      {Product::kSUSELinux, "SUSE Linux"}, {Product::kSUSELinuxVPC, "SUSE Linux (Amazon VPC)"},
  };
  return *names;
}

std::map<std::string, Product> const& ProductValue() {
  static auto const* const values = [] {
    auto* m = new std::map<std::string, Product>;
    // emplace keeps the first entry for a repeated text, so the texts above must stay distinct.
    for (auto const& [value, name] : ProductName()) m->emplace(name, value);
    return m;
  }();
  return *values;
}

std::string String(Product product) {
  auto it = ProductName().find(product);
  return it == ProductName().end() ? std::string() : it->second;
}

}  // namespace tarvenix::apiclient::vandrell::aws
