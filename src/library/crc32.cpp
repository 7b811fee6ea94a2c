#include "library/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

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

std::string CrcText(std::string_view data) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(Crc32(data)));
    return buffer;
}

}  // namespace qw
