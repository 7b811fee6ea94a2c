// Text conversions for showing the library's Windows-1252 texts on UTF-8 terminals.
#pragma once

#include <string>
#include <string_view>

namespace qw {

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);

// The Unicode character of a Windows-1252 byte; U+FFFD for the five undefined bytes.
char32_t Cp1252ToUnicode(unsigned char code);

// The Windows-1252 byte of a Unicode character; -1 when the code page lacks it (U+FFFD too).
int UnicodeToCp1252(char32_t character);

}  // namespace qw
