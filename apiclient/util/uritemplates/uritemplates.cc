/*
 * Parses a URI template into a flat list of parts and expands that list against named values.
 * Parse cuts the text at braces, so literals and expressions alternate, and parseExpression turns
 * the operator character into the separators and flags that the expansion helpers read later.
 * Expansion appends each part to one shared string, and expandPart judges by that string's length
 * whether a separator is due. Syntax errors surface in Parse, while a variable without a value is
 * simply left out.
 */
#include "apiclient/util/uritemplates/uritemplates.h"

#include <re2/re2.h>

#include "apiclient/util/stringutil/strings.h"

namespace tarvenix::apiclient::uritemplates {
namespace {

// One character that is not unreserved; with reserved characters allowed, one
// that is neither unreserved nor reserved. Matched byte by byte (Latin-1), so
// every byte of a multi-byte character, and any stray byte, is encoded.
RE2 const& unreservedRe() {
  // Built on the first call and kept for the life of the process, so no call can meet a pattern
  // already destroyed at exit.
  static RE2 const* const re = [] {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    return new RE2(R"([^A-Za-z0-9\-._~])", o);
  }();
  return *re;
}

RE2 const& reservedRe() {
  static RE2 const* const re = [] {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    return new RE2(R"([^A-Za-z0-9\-._~:/?#[\]@!$&'()*+,;=])", o);
  }();
  return *re;
}

RE2 const& validNameRe() {
  static RE2 const* const re = new RE2(R"(^([A-Za-z0-9_\.]|%[0-9A-Fa-f][0-9A-Fa-f])+$)");
  return *re;
}

constexpr std::string_view kHex = "0123456789ABCDEF";

void pctEncode(std::string_view src, std::string& out) {
  // The bytes are read as unsigned so that those above 127 give a valid index: 0xC3 is 195, hence
  // digits 12 and 3, written "%C3".
  for (unsigned char b : src) {
    out += '%';
    out += kHex[b / 16];
    out += kHex[b % 16];
  }
}

void escape(std::string_view s, bool allowReserved, std::string& out) {
  RE2 const& re = allowReserved ? reservedRe() : unreservedRe();
  size_t pos = 0;
  re2::StringPiece match;
  // Each match is a single byte; the run before it is copied as it stands, so "a b" becomes
  // "a%20b".
  while (pos < s.size() && re.Match(s, pos, s.size(), RE2::UNANCHORED, &match, 1)) {
    auto const at = static_cast<size_t>(match.data() - s.data());
    out.append(s.substr(pos, at - pos));
    pctEncode(std::string_view(match.data(), match.size()), out);
    pos = at + match.size();
  }
  out.append(s.substr(std::min(pos, s.size())));
}

// Gives one piece more than there are separators, so an empty text yields one empty piece and
// callers may read the first piece unchecked. The views point into s and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> pieces;
  while (true) {
    auto const at = s.find(sep);
    pieces.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    s.remove_prefix(at + 1);
  }
}

Result<templateTerm> parseTerm(std::string_view term) {
  templateTerm result;
  // The star comes off before the colon split, so "id:3*" has both modifiers and reaches the check
  // that rejects the pair.
  if (term.ends_with('*')) {
    result.explode = true;
    term.remove_suffix(1);
  }
  Status status;
  auto const pieces = split(term, ':');
  if (pieces.size() == 1) {
    result.name = std::string(term);
  } else if (pieces.size() == 2) {
    result.name = std::string(pieces[0]);
    status = stringutil::ParseInt(pieces[1], result.truncate);
  } else {
    return Error("multiple colons in same term");
  }
  // Later checks replace an earlier error.
  if (!RE2::FullMatch(result.name, validNameRe())) status = Error("not a valid name: " + result.name);
  if (result.explode && result.truncate > 0) status = Error("both explode and prefix modifers on same term");
  if (!status) return status.error();
  return result;
}

Result<templatePart> parseExpression(std::string_view expression) {
  templatePart result;
  result.sep = ",";
  // An empty expression has no operator; it goes on as one term with an empty name, which the name
  // check refuses.
  char const op = expression.empty() ? '\0' : expression.front();
  bool isOperator = true;
  switch (op) {
    case '+': result.allowReserved = true; break;
    case '#': result.first = "#"; result.allowReserved = true; break;
    case '.': result.first = "."; result.sep = "."; break;
    case '/': result.first = "/"; result.sep = "/"; break;
    case ';': result.first = ";"; result.sep = ";"; result.named = true; break;
    case '?': result.first = "?"; result.sep = "&"; result.named = true; result.ifemp = "="; break;
    case '&': result.first = "&"; result.sep = "&"; result.named = true; result.ifemp = "="; break;
    default: isOperator = false;
  }
  // Without an operator the first character belongs to the first variable's name and must stay.
  if (isOperator) expression.remove_prefix(1);
  for (auto piece : split(expression, ',')) {
    auto term = parseTerm(piece);
    if (!term) return term.error();
    result.terms.push_back(std::move(*term));
  }
  return result;
}

void expandName(templatePart const& p, std::string const& name, bool empty, std::string& out) {
  if (!p.named) return;
  out += name;
  // An empty value shows the difference between operators: "{;x}" gives ";x", but "{?x}" gives
  // "?x=".
  out += empty ? p.ifemp : "=";
}

std::string_view truncated(std::string_view s, templateTerm const& t) {
  // Zero, the default, means no limit. With "{v:3}" the text "value" becomes "val", and a shorter
  // text is kept whole. This runs before escaping, so an encoded triplet is never cut.
  if (t.truncate > 0 && s.size() > static_cast<uint64_t>(t.truncate)) s = s.substr(0, static_cast<size_t>(t.truncate));
  return s;
}

void expandString(templatePart const& p, templateTerm const& t, std::string_view s, std::string& out) {
  s = truncated(s, t);
  expandName(p, t.name, s.empty(), out);
  escape(s, p.allowReserved, out);
}

void expandArray(templatePart const& p, templateTerm const& t, Value::List const& list, std::string& out) {
  if (list.empty()) return;
  // Unexploded, the name is written once and commas join the elements: "{?ids}" with a and b gives
  // "?ids=a,b". Exploded, the name is repeated for each element: "{?ids*}" gives "?ids=a&ids=b".
  if (!t.explode) expandName(p, t.name, false, out);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += t.explode ? p.sep : ",";
    auto const s = truncated(list[i], t);
    if (p.named && t.explode) expandName(p, t.name, s.empty(), out);
    escape(s, p.allowReserved, out);
  }
}

void expandMap(templatePart const& p, templateTerm const& t, Value::Map const& map, std::string& out) {
  if (map.empty()) return;
  // For a map of a to 1 and b to 2, "{?m}" gives "?m=a,1,b,2" and "{?m*}" gives "?a=1&b=2", where
  // the keys take the place of the variable's name. Entries come in key order, as std::map holds
  // them.
  if (!t.explode) expandName(p, t.name, false, out);
  bool firstEntry = true;
  for (auto const& [key, value] : map) {
    if (!firstEntry) out += t.explode ? p.sep : ",";
    firstEntry = false;
    escape(key, p.allowReserved, out);
    out += t.explode ? "=" : ",";
    escape(value, p.allowReserved, out);
  }
}

Status expandPart(templatePart const& p, Values const& values, std::string& out) {
  // An empty literal also passes this test, but it has no terms and no first character, so it adds
  // nothing.
  if (!p.raw.empty()) {
    out += p.raw;
    return {};
  }
  size_t const start = out.size();
  out += p.first;
  size_t const afterFirst = out.size();
  for (auto const& term : p.terms) {
    auto it = values.find(term.name);
    if (it == values.end()) continue;
    if (out.size() > afterFirst) out += p.sep;
    Value const& value = it->second;
    if (auto const* text = value.text()) {
      expandString(p, term, *text, out);
    } else if (auto const* list = value.list()) {
      expandArray(p, term, *list, out);
    } else if (auto const* map = value.map()) {
      // Whether a value is a map is known only here, so this error cannot be raised while parsing.
      if (term.truncate > 0) return Error("cannot truncate a map expansion");
      expandMap(p, term, *map, out);
    }
  }
  // When no variable wrote anything, the operator's leading character is taken back: "/a{?q}"
  // without q gives "/a".
  if (out.size() == afterFirst) out.resize(start);
  return {};
}

}  // namespace

Result<Template> Parse(std::string_view rawTemplate) {
  Template t;
  t.raw_ = std::string(rawTemplate);
  auto const pieces = split(rawTemplate, '{');
  // One leading literal, then an expression and a literal for each opening brace: "/g/{id}/x"
  // splits into two pieces and makes three parts.
  t.parts_.reserve(pieces.size() * 2 - 1);
  if (pieces[0].find('}') != std::string_view::npos) return Error("unexpected }");
  t.parts_.push_back(templatePart{.raw = std::string(pieces[0])});
  for (size_t i = 1; i < pieces.size(); ++i) {
    auto const inner = split(pieces[i], '}');
    // Each opening brace needs exactly one closing brace before the next opening one: "b" alone
    // gives one piece and "b}c}" gives three, and both fail.
    if (inner.size() != 2) return Error("malformed template");
    auto expression = parseExpression(inner[0]);
    if (!expression) return expression.error();
    t.parts_.push_back(std::move(*expression));
    t.parts_.push_back(templatePart{.raw = std::string(inner[1])});
  }
  return t;
}

Result<std::string> Template::Expand(Values const& values) const {
  std::string out;
  for (auto const& part : parts_) {
    // A failing part ends the expansion, and the text built so far is dropped.
    if (auto s = expandPart(part, values, out); !s) return s.error();
  }
  return out;
}

Result<std::string> Expand(std::string_view path, Values const& values) {
  auto t = Parse(path);
  if (!t) return t.error();
  return t->Expand(values);
}

}  // namespace tarvenix::apiclient::uritemplates
