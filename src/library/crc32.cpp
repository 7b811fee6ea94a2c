#include "library/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace qw {

std::uint32_t Crc32(std::string_view data) {
    // zlib takes lengths as uInt, so larger buffers go in chunks.
    constexpr std::size_t kChunk = 8192;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t pos = 0; pos < data.size(); pos += kChunk) {
        const std::size_t n = std::min(kChunk, data.size() - pos);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + pos), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

std::string CrcText(std::string_view data) { return CrcValueText(Crc32(data)); }

std::string CrcValueText(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

std::optional<std::uint32_t> CrcTextValue(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace qw
