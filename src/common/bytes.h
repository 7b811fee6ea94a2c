// Byte strings as the file formats and the editor document use them.
//
// A byte string is a std::string holding raw bytes (any value 0..255, NUL included).
// Positions inside editor lines are 1-based where the document model counts them so;
// the helpers below read and write little-endian fields at 0-based offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

using bytestring = std::string;

// Byte at a 0-based offset as an unsigned value.
inline std::uint8_t byteAt(std::string_view s, std::size_t offset) {
    return static_cast<std::uint8_t>(s[offset]);
}

inline std::uint16_t getWordLE(std::string_view s, std::size_t offset) {
    return static_cast<std::uint16_t>(byteAt(s, offset) | (byteAt(s, offset + 1) << 8));
}

inline std::uint32_t getDWordLE(std::string_view s, std::size_t offset) {
    return static_cast<std::uint32_t>(byteAt(s, offset)) |
           (static_cast<std::uint32_t>(byteAt(s, offset + 1)) << 8) |
           (static_cast<std::uint32_t>(byteAt(s, offset + 2)) << 16) |
           (static_cast<std::uint32_t>(byteAt(s, offset + 3)) << 24);
}

inline void appendByte(bytestring& s, unsigned value) { s.push_back(static_cast<char>(value & 0xFF)); }

inline void appendWordLE(bytestring& s, unsigned value) {
    appendByte(s, value);
    appendByte(s, value >> 8);
}

inline void appendDWordLE(bytestring& s, std::uint32_t value) {
    appendWordLE(s, value & 0xFFFF);
    appendWordLE(s, value >> 16);
}

inline void putWordLE(bytestring& s, std::size_t offset, unsigned value) {
    s[offset] = static_cast<char>(value & 0xFF);
    s[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void putDWordLE(bytestring& s, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A byte string from a list of byte values, for tables and tests.
inline bytestring bytesOf(std::initializer_list<unsigned> values) {
    bytestring s;
    s.reserve(values.size());
    for (unsigned v : values) appendByte(s, v);
    return s;
}

}  // namespace qw
