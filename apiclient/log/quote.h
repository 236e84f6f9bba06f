// Double-quoted, escaped text for error and log messages: the form Go's %q
// verb gives a string, so messages read the same as the service's other tools.
#pragma once

#include <string>
#include <string_view>

namespace tarvenix::apiclient::log {

// "a\"b" for a"b; control characters (C0, DEL and U+0080..U+009F) and invalid
// UTF-8 bytes are escaped, printable UTF-8 is kept.
std::string Quote(std::string_view text);

}  // namespace tarvenix::apiclient::log
