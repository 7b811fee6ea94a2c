// Text conversions for showing the library's Windows-1252 texts on UTF-8 terminals.
#pragma once

#include <string>
#include <string_view>

namespace qw {

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace qw
