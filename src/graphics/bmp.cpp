// BMP pictures: a 14-byte file header ("BM", size, reserved, offset of the pixels), an
// information header (the 12-byte OS/2 core header or the 40-byte Windows header and its 52,
// 56, 108 and 124-byte successors), optional colour masks, a colour table and the pixel rows,
// bottom row first unless the height is negative. Rows are padded to 4 bytes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "common/bytes.h"
#include "graphics/pictureformats.h"

namespace qw::pictures {

namespace {

// Compression codes as the information header stores them.
enum : std::uint32_t {
    bmp_rgb = 0,
    bmp_rle8 = 1,
    bmp_rle4 = 2,
    bmp_bitfields = 3,
    bmp_alphabitfields = 6,
};

// The information header starts at this offset.
constexpr std::size_t kFileHeaderSize = 14;

constexpr const char* kTruncated = "Truncated BMP picture!";

// One colour channel of a 16 or 32-bit pixel: its mask, scaled to 0..255.
struct TChannel {
    // mask is the channel's bits in the pixel, shift is the position of its lowest bit, and
    // maximum is the largest field value after shifting.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    explicit TChannel(std::uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        // A zero mask leaves the channel absent, and Value then returns the given default.
        shift = std::countr_zero(mask);
        maximum = mask >> shift;
    }
    std::uint32_t Value(std::uint32_t pixel, std::uint32_t absent) const {
        if (mask == 0) return absent;
        // 64-bit arithmetic keeps value * 255 from overflowing for 32-bit masks.
        const std::uint64_t value = (pixel & mask) >> shift;
        // Scales the field to 0..255 with rounding. For mask 0x7C00 (shift 10, maximum 31), 31
        // gives 255 and 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint32_t>((value * 255 + maximum / 2) / maximum);
    }
};

struct TMasks {
    TChannel red, green, blue, alpha;
};

struct TBmpInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = bmp_rgb;
    std::uint32_t coloursUsed = 0;
    bool core = false;  // OS/2 core header: 3-byte colour table entries
};

// Reads the fields that the core header and the Windows headers share; the longer Windows headers
// are read only through their first 40 bytes, plus any masks in ReadMasks.
bool ReadInfo(std::string_view data, std::uint32_t headerSize, TBmpInfo& info, std::string& error) {
    const std::size_t h = kFileHeaderSize;
    // The core header has 16-bit width, height and bit count, and no compression or colour count,
    // which keep their defaults.
    if (headerSize == 12) {
        info.core = true;
        info.width = getWordLE(data, h + 4);
        info.height = getWordLE(data, h + 6);
        info.bits = getWordLE(data, h + 10);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        // Casting to int32 recovers the sign; a negative height means rows are stored top row
        // first.
        info.width = static_cast<std::int32_t>(getDWordLE(data, h + 4));
        info.height = static_cast<std::int32_t>(getDWordLE(data, h + 8));
        info.bits = getWordLE(data, h + 14);
        info.compression = getDWordLE(data, h + 16);
        info.coloursUsed = getDWordLE(data, h + 32);
    } else {
        error = "Unsupported BMP header!";
        return false;
    }
    if (info.height < 0) {
        info.topDown = true;
        info.height = -info.height;
    }
    if (!CheckPictureSize(info.width, info.height, error)) return false;
    if (info.bits != 1 && info.bits != 4 && info.bits != 8 && info.bits != 16 && info.bits != 24 &&
        info.bits != 32) {
        error = "Unsupported BMP colour depth!";
        return false;
    }
    // RLE is accepted only at its own depth and bottom-up, and bitfields only at 16 or 32 bits.
    bool fits = false;
    switch (info.compression) {
        case bmp_rgb: fits = true; break;
        case bmp_rle8: fits = info.bits == 8 && !info.topDown; break;
        case bmp_rle4: fits = info.bits == 4 && !info.topDown; break;
        case bmp_bitfields:
        case bmp_alphabitfields: fits = info.bits == 16 || info.bits == 32; break;
        default: error = "Unsupported BMP compression!"; return false;
    }
    if (!fits) {
        error = "BMP compression does not fit the picture!";
        return false;
    }
    return true;
}

// The colour masks of a 16 or 32-bit picture; `position` moves past masks that follow a 40-byte
// header.
bool ReadMasks(std::string_view data, std::uint32_t headerSize, const TBmpInfo& info, std::size_t& position,
               TMasks& masks, std::string& error) {
    // Mask values sit right after the first 40 header bytes (offset 54). For a 40-byte header they
    // follow it, so `position` moves past them; larger headers contain them, with alpha from 56
    // bytes on.
    if (info.compression == bmp_bitfields || info.compression == bmp_alphabitfields) {
        std::size_t at = kFileHeaderSize + 40;
        std::size_t count = 3;
        if (headerSize == 40) {
            at = position;
            if (info.compression == bmp_alphabitfields) count = 4;
            // position is at most the data size here, because DecodeBmp checked that the header
            // fits, so the subtraction cannot wrap.
            if (data.size() - position < count * 4) {
                error = kTruncated;
                return false;
            }
            position += count * 4;
        } else if (headerSize >= 56) {
            count = 4;
        }
        masks.red = TChannel(getDWordLE(data, at));
        masks.green = TChannel(getDWordLE(data, at + 4));
        masks.blue = TChannel(getDWordLE(data, at + 8));
        if (count == 4) masks.alpha = TChannel(getDWordLE(data, at + 12));
    } else if (info.bits == 16) {
        // Without bitfields, 16-bit pixels are 5-5-5 and 32-bit pixels are 8-8-8. Alpha is absent,
        // so every pixel becomes opaque.
        masks = TMasks{TChannel(0x7C00), TChannel(0x03E0), TChannel(0x001F), TChannel()};
    } else {
        masks = TMasks{TChannel(0xFF0000), TChannel(0x00FF00), TChannel(0x0000FF), TChannel()};
    }
    return true;
}

struct TColourTable {
    std::array<std::uint32_t, 256> colours{};
    std::size_t count = 0;

    // Indexes past the table (the file promised fewer colours) draw black.
    std::uint32_t operator[](unsigned index) const { return index < count ? colours[index] : opaqueBlack; }
};

bool ReadColourTable(std::string_view data, const TBmpInfo& info, std::size_t& position, TColourTable& table,
                     std::string& error) {
    if (info.bits > 8) return true;
    // Only depths of 8 bits and below have a table. Its length is the colour count capped at
    // 2^bits, or the full 2^bits when the count is 0; for example, 8 bits with 16 colours reads 16
    // entries.
    const std::size_t most = std::size_t(1) << info.bits;
    const std::size_t count = info.coloursUsed == 0 ? most : std::min<std::size_t>(info.coloursUsed, most);
    const std::size_t entrySize = info.core ? 3 : 4;
    // Dividing instead of multiplying count by the entry size avoids overflow.
    if ((data.size() - position) / entrySize < count) {
        error = kTruncated;
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = position + i * entrySize;
        // Entries are stored blue, green, red (then a spare byte outside core headers), and each
        // is made opaque.
        table.colours[i] = opaqueBlack | (std::uint32_t(byteAt(data, at + 2)) << 16) |
                           (std::uint32_t(byteAt(data, at + 1)) << 8) | byteAt(data, at);
    }
    table.count = count;
    position += count * entrySize;
    return true;
}

bool DecodeRows(std::string_view pixels, const TBmpInfo& info, const TMasks& masks, const TColourTable& table,
                TImage& image, std::string& error) {
    const std::uint64_t rowBits = std::uint64_t(info.width) * std::uint64_t(info.bits);
    // Rows are padded to 4 bytes. For example, width 10 at 24 bits is 240 bits, so rowBytes is 30
    // and stride is (240 + 31) / 32 * 4 = 32.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    // The last row may lack its padding.
    if (stride * std::uint64_t(info.height - 1) + rowBytes > pixels.size()) {
        error = kTruncated;
        return false;
    }
    const int width = static_cast<int>(info.width);
    const int height = static_cast<int>(info.height);
    if (!AllocatePicture(image, width, height, opaqueBlack)) {
        error = outOfMemoryMessage;
        return false;
    }
    bool anyAlpha = false;
    for (int r = 0; r < height; ++r) {
        const std::string_view row = pixels.substr(std::size_t(r) * stride, rowBytes);
        // Bottom-up files store the lowest picture row first, so stored row r lands at y = height
        // - 1 - r.
        const int y = info.topDown ? r : height - 1 - r;
        std::uint32_t* out = &image.At(0, y);
        for (int x = 0; x < width; ++x) {
            switch (info.bits) {
                // The most significant bit is the leftmost pixel; for example, x = 9 reads byte 1,
                // bit 6.
                case 1: out[x] = table[(byteAt(row, std::size_t(x) >> 3) >> (7 - (x & 7))) & 1]; break;
                // The high nibble is the left pixel of each pair.
                case 4: out[x] = table[(byteAt(row, std::size_t(x) >> 1) >> ((x & 1) ? 0 : 4)) & 15]; break;
                case 8: out[x] = table[byteAt(row, std::size_t(x))]; break;
                case 24: {
                    const std::size_t at = std::size_t(x) * 3;
                    out[x] = opaqueBlack | (std::uint32_t(byteAt(row, at + 2)) << 16) |
                             (std::uint32_t(byteAt(row, at + 1)) << 8) | byteAt(row, at);
                    break;
                }
                default: {
                    const std::uint32_t value = info.bits == 16 ? getWordLE(row, std::size_t(x) * 2)
                                                                : getDWordLE(row, std::size_t(x) * 4);
                    // An absent alpha channel gives 255, which is opaque.
                    const std::uint32_t alpha = masks.alpha.Value(value, 255);
                    anyAlpha = anyAlpha || alpha != 0;
                    out[x] = (alpha << 24) | (masks.red.Value(value, 0) << 16) | (masks.green.Value(value, 0) << 8) |
                             masks.blue.Value(value, 0);
                    break;
                }
            }
        }
    }
    // Many writers give 32-bit pictures an alpha mask but leave every alpha byte 0: such a
    // picture is meant to be opaque, not invisible.
    if (masks.alpha.mask != 0 && !anyAlpha)
        for (std::uint32_t& pixel : image.pixels) pixel |= opaqueBlack;
    return true;
}

// RLE8 and RLE4: pairs (count, colour) or escapes 0 0 (end of row), 0 1 (end of picture),
// 0 2 dx dy (move) and 0 n (n literal pixels, padded to an even number of bytes). Pixels the
// data never reaches stay transparent; pixels past the right edge are dropped.
bool DecodeRle(std::string_view data, const TBmpInfo& info, const TColourTable& table, TImage& image,
               std::string& error) {
    // The canvas starts transparent, so skipped pixels stay see-through. Rows are counted from the
    // bottom and mapped to height - 1 - row.
    const bool rle4 = info.compression == bmp_rle4;
    const std::int64_t width = info.width;
    const std::int64_t height = info.height;
    if (!AllocatePicture(image, static_cast<int>(width), static_cast<int>(height), transparent)) {
        error = outOfMemoryMessage;
        return false;
    }
    std::int64_t x = 0;
    std::int64_t row = 0;  // counted from the bottom
    // Pixels outside the picture are dropped, but x still advances so later pixels keep their
    // places.
    auto put = [&](unsigned index) {
        if (x < width && row < height)
            image.At(static_cast<int>(x), static_cast<int>(height - 1 - row)) = table[index];
        ++x;
    };
    std::size_t i = 0;
    // Decoding also ends when the rows run out, even without an end-of-picture escape.
    while (row < height) {
        if (data.size() - i < 2) {
            error = kTruncated;
            return false;
        }
        const unsigned count = byteAt(data, i);
        const unsigned second = byteAt(data, i + 1);
        i += 2;
        if (count > 0) {
            // RLE4 alternates the colour byte's high and low nibbles; for example, count 5 with
            // colour 0x12 gives 1, 2, 1, 2, 1.
            for (unsigned n = 0; n < count; ++n) put(rle4 ? ((n & 1) ? second & 15 : second >> 4) : second);
            continue;
        }
        if (second == 0) {
            x = 0;
            ++row;
        } else if (second == 1) {
            // End of picture: rows not reached stay transparent.
            break;
        } else if (second == 2) {
            if (data.size() - i < 2) {
                error = kTruncated;
                return false;
            }
            // A delta moves right by dx and up by dy rows, leaving the skipped pixels transparent.
            x += byteAt(data, i);
            row += byteAt(data, i + 1);
            i += 2;
        } else {
            // Literal runs take one byte per pixel for RLE8 and half a byte, rounded up, for RLE4.
            const std::size_t bytes = rle4 ? (second + 1) / 2 : second;
            if (data.size() - i < bytes) {
                error = kTruncated;
                return false;
            }
            for (unsigned n = 0; n < second; ++n) {
                const unsigned byte = byteAt(data, i + (rle4 ? n / 2 : n));
                put(rle4 ? ((n & 1) ? byte & 15 : byte >> 4) : byte);
            }
            // Skips the pad byte that keeps runs word-aligned; the clamp stops i at the end, so
            // the next read reports truncation.
            i = std::min(data.size(), i + bytes + (bytes & 1));
        }
    }
    return true;
}

}  // namespace

bool DecodeBmp(std::string_view data, TImage& image, std::string& error) {
    if (!data.starts_with("BM")) {
        error = "Not a BMP picture!";
        return false;
    }
    // Needs the 14-byte file header plus the 4-byte header size field that follows it.
    if (data.size() < kFileHeaderSize + 4) {
        error = kTruncated;
        return false;
    }
    // The pixel offset is stored at byte 10 of the file header.
    const std::uint32_t pixelOffset = getDWordLE(data, 10);
    const std::uint32_t headerSize = getDWordLE(data, kFileHeaderSize);
    if (headerSize > data.size() - kFileHeaderSize) {
        // A size within the known header range means the file is cut short; any other size is an
        // unknown header.
        error = headerSize >= 12 && headerSize <= 124 ? kTruncated : "Unsupported BMP header!";
        return false;
    }
    TBmpInfo info;
    if (!ReadInfo(data, headerSize, info, error)) return false;
    // Masks (for 40-byte headers) and the colour table follow the information header in that
    // order, each moving `position` along.
    std::size_t position = kFileHeaderSize + headerSize;
    TMasks masks;
    TColourTable table;
    if (!ReadMasks(data, headerSize, info, position, masks, error)) return false;
    if (!ReadColourTable(data, info, position, table, error)) return false;
    // An offset of 0 (some writers) means the pixels follow the colour table.
    const std::size_t start = pixelOffset == 0 ? position : pixelOffset;
    if (start > data.size()) {
        error = kTruncated;
        return false;
    }
    const std::string_view pixels = data.substr(start);
    // RLE data is decoded as a stream; every other compression has fixed-stride rows.
    if (info.compression == bmp_rle8 || info.compression == bmp_rle4) return DecodeRle(pixels, info, table, image, error);
    return DecodeRows(pixels, info, masks, table, image, error);
}

}  // namespace qw::pictures
