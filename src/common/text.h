// Text conversions for showing the library's Windows-1252 texts on UTF-8 terminals, and the
// splitting of text files into trimmed lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);

// Unicode characters as UTF-8.
std::string UnicodeToUtf8(std::u32string_view text);

// The Unicode character of a Windows-1252 byte; U+FFFD for the five undefined bytes.
char32_t Cp1252ToUnicode(unsigned char code);

// The Windows-1252 byte of a Unicode character; -1 when the code page lacks it (U+FFFD too).
int UnicodeToCp1252(char32_t character);

// The lines of a text: a line ends at CR, LF or CR LF, a byte 0 ends the text. A line break
// at the very end does not start another line.
std::vector<std::string> SplitTextLines(std::string_view text);

// The text without leading and trailing blanks and control characters (bytes 0 to 32).
std::string_view TrimControls(std::string_view text);

// The lines, each ended by CR LF.
std::string JoinCrLfLines(const std::vector<std::string>& lines);

}  // namespace qw
