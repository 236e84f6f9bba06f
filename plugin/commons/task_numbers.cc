/*
 * Turns whole numbers that are held as text into 64-bit integers, and checks how such text is
 * spelled. The reader leaves the syntax to ParseInt, while the validator is stricter and passes
 * only the spelling that a read gives back. Both take the empty text as unset rather than as an
 * error.
 */
#include "plugin/commons/task_numbers.h"

#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::plugin::commons {

Result<std::optional<int64_t>> TaskNumberOf(pluginsdk::schema::Map const& block, char const* attribute) {
  auto it = block.find(attribute);
  std::string text = it == block.end() ? "" : it->second.StringOr();
  if (text.empty()) return std::optional<int64_t>();
  int64_t value = 0;
  if (auto st = apiclient::stringutil::ParseInt(text, value); !st) return std::move(st).error();
  return std::optional<int64_t>(value);
}

namespace {

// "-"? then "0" or a digit 1-9 followed by digits: what the read writes back.
bool isPlainDecimal(std::string_view text) {
  // Strips one sign at most, so "-" leaves nothing and fails, "03" fails on its leading zero and
  // "0" passes.
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

pluginsdk::schema::ValidateFunc WholeNumberText(int64_t min) {
  return [min](pluginsdk::schema::Datum const& value, std::string const& key) {
    pluginsdk::schema::ValidateResult out;
    std::string const text = value.StringOr();
    if (text.empty()) return out;
    std::string const quoted = nlohmann::json(text).dump();
    // "-0" needs its own test: isPlainDecimal drops the sign and accepts the "0", but the number
    // would read back as "0".
    if (text == "-0" || !isPlainDecimal(text)) {
      out.errors.push_back(Errorf(
          "expected {} to be a whole number in plain decimal, such as \"3\" or \"-1\", got {}", key, quoted));
      return out;
    }
    int64_t parsed = 0;
    // The spelling has already passed, so a failure here means a number beyond 64 bits, and its
    // sign tells which end it passed. With a min of 0, "-9223372036854775809" is reported as below
    // the minimum.
    bool const fits = static_cast<bool>(apiclient::stringutil::ParseInt(text, parsed));
    if (fits && parsed >= min) return out;
    // A bound of its own is named as such, also for a number beyond 64 bits.
    bool const below = fits ? parsed < min : text.starts_with('-');
    if (below && min != std::numeric_limits<int64_t>::min()) {
      out.errors.push_back(Errorf("expected {} to be at least ({}), got {}", key, min, text));
    } else {
      out.errors.push_back(Errorf("expected {} to be in the range ({} - {}), got {}", key, min,
                                  std::numeric_limits<int64_t>::max(), quoted));
    }
    return out;
  };
}

pluginsdk::schema::Schema WholeNumberTextSchema() {
  return {.type = pluginsdk::schema::ValueType::kString, .optional = true, .validateFunc = WholeNumberText()};
}

}  // namespace tarvenix::plugin::commons
