/*
 * Parses JSON text with a limit on nesting and explains failures by line and column. ReadJSON
 * repairs invalid UTF-8, then feeds the text to the library's SAX parser through BoundedBuilder,
 * which builds the value and records why parsing stopped. After a failure, ReadJSON sorts the
 * cause into a kind and failureAt turns a byte offset into a place, from which ReadFailure::String
 * makes the message. DepthOf measures values that are already built.
 */
#include "apiclient/util/jsonutil/reader.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "apiclient/util/jsonutil/writer.h"

namespace tarvenix::apiclient::jsonutil {
namespace {

using nlohmann::json;

constexpr std::string_view kBlank = " \t\r\n";

// Builds the value as the library's own builder does, and stops once arrays
// and objects nest deeper than kMaxDepth.
class BoundedBuilder {
 public:
  // With exceptions off, the library's builder reports trouble through return values instead of
  // throwing.
  explicit BoundedBuilder(json& out) : dom_(out, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, json::string_t const& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool key(json::string_t& v) { return dom_.key(v); }
  // The depth test must run first: returning false stops the parser before the library's builder
  // opens the container.
  bool start_object(std::size_t n) { return deeper() && dom_.start_object(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, std::string const&, nlohmann::detail::exception const& ex) {
    errorPosition = position;
    // Copied because the exception belongs to the parser and need not outlive this call.
    message = ex.what();
    return false;
  }

  // Tells a stop for depth from a syntax error, as the parser returns false for both.
  bool tooDeep = false;
  size_t errorPosition = 0;
  std::string message;

 private:
  bool deeper() {
    // Exactly kMaxDepth levels are accepted; the next opening bracket is refused.
    if (++depth_ <= kMaxDepth) return true;
    tooDeep = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int depth_ = 0;
};

// Where the text first opens an array or object beyond kMaxDepth.
size_t tooDeepAt(std::string_view text) {
  // The builder's callbacks get no position, so the text is scanned again. StringBytes keeps
  // brackets inside strings out of the count.
  int depth = 0;
  StringBytes strings;
  for (size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (strings.Take(c)) continue;
    if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The library's description of a syntax error without its position (given
// apart) and without the text it last read, which is the answer's own.
std::string syntaxWords(std::string const& message) {
  std::string_view words = message;
  if (auto at = words.find("parse error"); at != std::string_view::npos) {
    words.remove_prefix(at);
    auto const colon = words.find(": ");
    words = colon == std::string_view::npos ? std::string_view() : words.substr(colon + 2);
  }
  if (auto lastRead = words.find("; last read: "); lastRead != std::string_view::npos) words = words.substr(0, lastRead);
  return words.empty() ? std::string("invalid JSON") : std::string(words);
}

ReadFailure failureAt(std::string_view text, ReadFailure::Kind kind, size_t offset) {
  ReadFailure f;
  f.kind = kind;
  // The clamp keeps both loops below inside the text.
  f.offset = std::min(offset, text.size());
  size_t lineStart = 0;
  for (size_t i = 0; i < f.offset; ++i) {
    if (text[i] == '\n') {
      ++f.line;
      lineStart = i + 1;
    }
  }
  for (size_t i = lineStart; i < f.offset; ++i) {
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so a two-byte letter moves the column by one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++f.column;
  }
  return f;
}

}  // namespace

std::string ReadFailure::String() const {
  auto const place = fmt::format("at line {}, column {}", line, column);
  switch (kind) {
    case Kind::kEmpty: return "EOF";
    case Kind::kTruncated: return "unexpected EOF " + place;
    case Kind::kNoValue:
      return fmt::format("invalid character {} looking for beginning of value {}",
                         GoQuoteChar(character), place);
    case Kind::kTooDeep: return fmt::format("JSON nested deeper than {} levels {}", kMaxDepth, place);
    case Kind::kSyntax: break;
  }
  return words + " " + place;
}

ReadResult ReadJSON(std::string_view text, bool firstValueOnly) {
  std::string replaced;
  if (!IsValidUTF8(text)) {
    replaced = ToValidUTF8(text);
    // The view now points into replaced, which therefore lives as long as the function; later
    // offsets refer to the repaired text.
    text = replaced;
  }
  ReadResult out;
  BoundedBuilder builder(out.value);
  // The last argument asks for nothing but blanks after the value; with firstValueOnly, what
  // follows the first value is left unread.
  if (json::sax_parse(text, &builder, json::input_format_t::json, !firstValueOnly)) return out;

  // Drops whatever part of the value was built before the stop.
  out.value = json();
  // Must be tested first: a stop for depth reports no parse error, so errorPosition is still 0 and
  // would mislead the tests below.
  if (builder.tooDeep) {
    out.failure = failureAt(text, ReadFailure::Kind::kTooDeep, tooDeepAt(text));
    return out;
  }
  auto const first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) {
    out.failure = failureAt(text, ReadFailure::Kind::kEmpty, text.size());
    return out;
  }
  // The library counts the byte it stopped at as read.
  size_t const offset = builder.errorPosition == 0 ? 0 : builder.errorPosition - 1;
  // For "[1" the parser stops at position 3, past the two bytes; the offset is 2, which equals the
  // size, so the text was cut short.
  if (offset >= text.size()) {
    out.failure = failureAt(text, ReadFailure::Kind::kTruncated, text.size());
  } else if (offset == first && std::string_view("{[\"-0123456789tfn").find(text[first]) == std::string_view::npos) {
    // The first byte after the blanks cannot start any JSON value, as with "  x", where both first
    // and offset are 2.
    out.failure = failureAt(text, ReadFailure::Kind::kNoValue, first);
    out.failure->character = text[first];
  } else {
    // In "[1,]" the parser stops at the closing bracket, offset 3, which becomes the reported
    // character.
    out.failure = failureAt(text, ReadFailure::Kind::kSyntax, offset);
    out.failure->character = text[offset];
    out.failure->words = syntaxWords(builder.message);
  }
  return out;
}

// Uses its own stack instead of recursion, so deep values cannot exhaust the call stack. A scalar
// has depth 0, [] has 1 and [[1]] has 2.
int DepthOf(json const& value, int limit) {
  int deepest = 0;
  std::vector<std::pair<json const*, int>> open{{&value, 0}};
  while (!open.empty()) {
    // A copy, not a reference, because the entry is removed on the next line.
    auto [v, depth] = open.back();
    open.pop_back();
    if (!v->is_structured()) continue;
    ++depth;
    deepest = std::max(deepest, depth);
    // Stops at the first container past the limit, so with a limit of 0 or more the answer is then
    // limit + 1 and not the full depth.
    if (deepest > limit) return deepest;
    for (auto const& child : *v) open.emplace_back(&child, depth);
  }
  return deepest;
}

}  // namespace tarvenix::apiclient::jsonutil
