/*
 * Builds the validators that schema attributes use to check a configured value. Each factory
 * captures its limits by value in a closure, which can therefore outlive the factory's arguments.
 * The closure checks the value's type first and returns early on a mismatch, so the typed
 * accessors run only on a matching value. Problems are collected as errors in the result, and an
 * empty list means the value passed.
 */
#include "pluginsdk/validation/validation.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace tarvenix::pluginsdk::validation {
namespace {

using schema::Datum;
using schema::ValidateResult;

ValidateResult intCheck(Datum const& v, std::string const& key, auto&& check) {
  ValidateResult r;
  if (!v.IsInt()) {
    r.errors.push_back(Errorf("expected type of {} to be integer", key));
    return r;
  }
  check(v.AsInt(), r);
  return r;
}

// Compares byte by byte. The size test comes first because std::equal reads as many bytes from b
// as a has, and unsigned char keeps std::tolower from getting a negative value.
bool equalFold(std::string const& a, std::string const& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

schema::ValidateFunc IntAtLeast(int64_t min) {
  return [min](Datum const& v, std::string const& key) {
    return intCheck(v, key, [&](int64_t i, ValidateResult& r) {
      // The limit itself passes: with min 1, 1 is accepted and 0 is reported.
      if (i < min) r.errors.push_back(Errorf("expected {} to be at least ({}), got {}", key, min, i));
    });
  };
}

schema::ValidateFunc IntAtMost(int64_t max) {
  return [max](Datum const& v, std::string const& key) {
    return intCheck(v, key, [&](int64_t i, ValidateResult& r) {
      if (i > max) r.errors.push_back(Errorf("expected {} to be at most ({}), got {}", key, max, i));
    });
  };
}

schema::ValidateFunc FloatAtLeast(double min) {
  return [min](Datum const& v, std::string const& key) {
    ValidateResult r;
    // Integers are accepted too, so a whole number such as 3 is compared as a float.
    if (!v.IsFloat() && !v.IsInt()) {
      r.errors.push_back(Errorf("expected type of {} to be float", key));
      return r;
    }
    if (double const f = v.FloatOr(); f < min)
      r.errors.push_back(Errorf("expected {} to be at least ({}), got {}", key, min, f));
    return r;
  };
}

schema::ValidateFunc IntBetween(int64_t min, int64_t max) {
  return [min, max](Datum const& v, std::string const& key) {
    return intCheck(v, key, [&](int64_t i, ValidateResult& r) {
      // Both ends are included: for 1 to 10, 1 and 10 pass while 0 and 11 fail.
      if (i < min || i > max)
        r.errors.push_back(Errorf("expected {} to be in the range ({} - {}), got {}", key, min, max, i));
    });
  };
}

schema::ValidateFunc StringInSlice(std::vector<std::string> valid, bool ignoreCase) {
  return [valid = std::move(valid), ignoreCase](Datum const& v, std::string const& key) {
    ValidateResult r;
    if (!v.IsString()) {
      r.errors.push_back(Errorf("expected type of {} to be string", key));
      return r;
    }
    for (auto const& s : valid)
      if (v.AsString() == s || (ignoreCase && equalFold(v.AsString(), s))) return r;
    std::string list;
    // Quotes each choice and separates them by spaces, so a and b appear as ["a" "b"] in the
    // message.
    for (auto const& s : valid) list += (list.empty() ? "\"" : " \"") + s + "\"";
    r.errors.push_back(Errorf("expected {} to be one of [{}], got {}", key, list, v.AsString()));
    return r;
  };
}

schema::ValidateFunc StringIsNotEmpty() {
  return [](Datum const& v, std::string const& key) {
    ValidateResult r;
    if (!v.IsString()) {
      r.errors.push_back(Errorf("expected type of \"{}\" to be string", key));
      return r;
    }
    // Only a string of length zero fails; one made of blanks passes.
    if (v.AsString().empty()) r.errors.push_back(Errorf("expected \"{}\" to not be an empty string, got {}", key, ""));
    return r;
  };
}

}  // namespace tarvenix::pluginsdk::validation
