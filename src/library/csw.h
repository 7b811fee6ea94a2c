// CSW pulse data: the RLE pulse stream shared by CSW files, TZX block 18h and the PZX
// conversion, its Z-RLE (zlib) packing and its pulse counting, and the CSW result codes.
//
// An RLE pulse stream is a sequence of pulses measured in samples: a non-zero byte is one
// pulse of that many samples, a zero byte is followed by a 32-bit little-endian sample count.
// Documents always keep the stream unpacked in this form; Z-RLE is the same stream deflated
// as one zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace qw {

// Result codes of the CSW reader and of the pulse codec; 0 is success.
enum TCswResult : std::uint8_t {
    cs_ok = 0,
    cs_declined = 1,  // the user declined to load; no message
    cs_badpulses = 2,
    cs_unexpectedend = 3,
    cs_uncompress = 4,
    cs_readerror = 5,
    cs_compression = 6,
    cs_pulsecount = 7,
    cs_missingpulses = 8,
    cs_badsignature = 9,
    cs_writeerror = 10,
    cs_badrate = 11,
    cs_badlevel = 12,
    cs_missingrecording = 13,
    cs_missinglevel = 14,
};

// "Bad pulse data!" ... "Missing set signal level datablock!"; empty for 0, 1 and unknown codes.
std::string_view CswErrorMessage(int code);

// Compression types of CSW files and of TZX block 18h.
inline constexpr int kCswRle = 1;
inline constexpr int kCswZrle = 2;

// The largest unpacked stream ReadCswPulses produces unless told otherwise (256 MiB, more
// than a day of tape at 44.1 kHz).
inline constexpr std::size_t kCswMaxUnpacked = std::size_t{1} << 28;

// Counts the pulses of an RLE stream; code 2 when a zero byte is not followed by 4 more bytes
// (pulses then holds the pulses before it).
std::uint8_t CountCswPulses(std::string_view rle, std::int64_t& pulses);

// The pulse at `position` of an RLE stream in samples, moving `position` past it; false at the
// end of the stream or at a long pulse cut short.
bool NextCswPulse(std::string_view rle, std::size_t& position, std::uint32_t& samples);

// Appends one pulse to an RLE stream: one byte for 1..255 samples, else a zero byte and the
// 32-bit count.
void AppendCswPulse(bytestring& rle, std::uint32_t samples);

// Reads packedLength bytes at `position` in the given compression and unpacks them into an
// RLE stream, counting its pulses. A packed length of 0 or less gives an empty stream and 0
// pulses; codes: 6 a compression other than 1 or 2, 3 fewer bytes than the packed length, 4 a
// Z-RLE stream that zlib rejects, that ends early or that unpacks to more than maxUnpacked
// bytes (`rle` and `pulses` then hold the whole pulses it gave before; *tooLarge, when given,
// tells the last case), 2 a bad RLE stream. `position` moves past the packed bytes once they
// were present.
std::uint8_t ReadCswPulses(std::string_view bytes, std::size_t& position, std::int64_t packedLength,
                           int compression, std::int64_t& pulses, bytestring& rle,
                           std::size_t maxUnpacked = kCswMaxUnpacked, bool* tooLarge = nullptr);

// The largest RLE stream that holds `pulses` pulses (5 bytes each at most), within
// kCswMaxUnpacked: what a header's pulse count allows a Z-RLE stream to unpack to.
std::size_t CswStreamLimit(std::int64_t pulses);

// Packs an RLE stream for writing: counts its pulses (code 2 on bad data, 8 when there are
// none) and deflates it at zlib's default level, giving compression 2; when deflating fails the
// stream stays as it is with compression 1.
std::uint8_t PackCswPulses(std::string_view rle, int& compression, std::int64_t& pulses, bytestring& packed);

}  // namespace qw
