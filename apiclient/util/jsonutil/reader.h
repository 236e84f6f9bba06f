// Reading JSON text that comes from outside, such as the service's answers.
//
// Values nest at most kMaxDepth levels: deeper text is refused while it is
// read, so that no later copy, decoding or writing of a value recurses
// without bound. Bytes that are not part of valid UTF-8 read as U+FFFD, one
// per byte, in strings and keys alike. A failure says what went wrong and
// where (line and column, from 1, columns counted in characters), never
// what the text holds there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvenix::apiclient::jsonutil {

inline constexpr int kMaxDepth = 1000;

struct ReadFailure {
  enum class Kind {
    kEmpty,       // nothing but white space
    kTruncated,   // the text ends inside a value
    kNoValue,     // the first character cannot start a value
    kSyntax,      // anything else the reader refuses
    kTooDeep,     // nested deeper than kMaxDepth
  };
  Kind kind = Kind::kSyntax;
  // Of the byte where reading stopped, in the text as read (with U+FFFD in
  // place of bytes that are not UTF-8).
  size_t offset = 0;
  int line = 1;
  int column = 1;
  char character = 0;  // kNoValue, kSyntax: the byte where reading stopped
  // kSyntax: the reader's own words, such as "syntax error while parsing
  // object key - unexpected number literal; expected string literal".
  std::string words;

  // The reader's words with the place: "unexpected EOF at line 1, column 9";
  // "EOF" for an empty text. Only kNoValue names a character (as Go's reader
  // does: "invalid character '<' looking for beginning of value").
  std::string String() const;
};

struct ReadResult {
  nlohmann::json value;
  std::optional<ReadFailure> failure;  // set when nothing could be read
};

// Reads the whole text, or, with firstValueOnly, its first value, leaving
// whatever follows it unread.
ReadResult ReadJSON(std::string_view text, bool firstValueOnly = false);

// How many arrays and objects nest in a value (a scalar: 0; [] and {"a": 1}:
// 1; [[]]: 2), counted without recursion, and at most up to limit + 1.
int DepthOf(nlohmann::json const& value, int limit = kMaxDepth);

}  // namespace tarvenix::apiclient::jsonutil
