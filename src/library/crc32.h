// CRC-32 of ISO 3309 / zlib over block data and files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

std::uint32_t Crc32(std::string_view data);

// The CRC-32 of the data as 8 upper-case hexadecimal digits.
std::string CrcText(std::string_view data);

}  // namespace qw
