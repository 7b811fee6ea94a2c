// CRC-32 of ISO 3309 / zlib over block data and files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qw {

std::uint32_t Crc32(std::string_view data);

// The CRC-32 of the data as 8 upper-case hexadecimal digits.
std::string CrcText(std::string_view data);

// A CRC value as CrcText writes it, and back: the value of such a text, nothing for any other.
std::string CrcValueText(std::uint32_t value);
std::optional<std::uint32_t> CrcTextValue(std::string_view text);

}  // namespace qw
