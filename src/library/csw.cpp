#include "library/csw.h"

#include <algorithm>
#include <array>
#include <limits>

#include <zlib.h>

#include "library/zlibstream.h"

namespace qw {

namespace {

constexpr std::array<std::string_view, 15> kCswMessages = {
    "",
    "",
    "Bad pulse data!",
    "Unexpected end of file!",
    "Uncompressing error!",
    "File read error!",
    "Illegal compression type!",
    "Count of pulses does not match to header info!",
    "Missing pulses!",
    "Bad signature!",
    "File write error!",
    "Bad sampling rate!",
    "Bad signal level!",
    "Missing CSW recording block!",
    "Missing set signal level datablock!",
};

}  // namespace

std::string_view CswErrorMessage(int code) {
    if (code < 0 || code >= static_cast<int>(kCswMessages.size())) return {};
    return kCswMessages[static_cast<std::size_t>(code)];
}

bool NextCswPulse(std::string_view rle, std::size_t& position, std::uint32_t& samples) {
    if (position >= rle.size()) return false;
    const std::uint8_t first = byteAt(rle, position);
    if (first != 0) {
        samples = first;
        ++position;
        return true;
    }
    if (rle.size() - position < 5) return false;
    samples = getDWordLE(rle, position + 1);
    position += 5;
    return true;
}

void AppendCswPulse(bytestring& rle, std::uint32_t samples) {
    if (samples >= 1 && samples <= 255) {
        appendByte(rle, samples);
        return;
    }
    appendByte(rle, 0);
    appendDWordLE(rle, samples);
}

std::uint8_t CountCswPulses(std::string_view rle, std::int64_t& pulses) {
    pulses = 0;
    std::size_t position = 0;
    std::uint32_t samples = 0;
    while (NextCswPulse(rle, position, samples)) ++pulses;
    return position == rle.size() ? cs_ok : cs_badpulses;
}

std::uint8_t ReadCswPulses(std::string_view bytes, std::size_t& position, std::int64_t packedLength,
                           int compression, std::int64_t& pulses, bytestring& rle, std::size_t maxUnpacked,
                           bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    pulses = 0;
    rle.clear();
    if (packedLength <= 0) return cs_ok;
    if (compression != kCswRle && compression != kCswZrle) return cs_compression;
    if (position > bytes.size() || static_cast<std::uint64_t>(packedLength) > bytes.size() - position)
        return cs_unexpectedend;
    const std::string_view packed = bytes.substr(position, static_cast<std::size_t>(packedLength));
    position += packed.size();
    if (compression == kCswRle) {
        rle.assign(packed);
    } else if (!InflateZlib(packed, rle, maxUnpacked, tooLarge)) {
        // The whole pulses of what the stream gave before its damage.
        std::size_t whole = 0;
        std::uint32_t samples = 0;
        while (NextCswPulse(rle, whole, samples)) ++pulses;
        rle.resize(whole);
        return cs_uncompress;
    }
    return CountCswPulses(rle, pulses);
}

std::size_t CswStreamLimit(std::int64_t pulses) {
    if (pulses <= 0) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(kCswMaxUnpacked, static_cast<std::uint64_t>(pulses) * 5));
}

std::uint8_t PackCswPulses(std::string_view rle, int& compression, std::int64_t& pulses, bytestring& packed) {
    compression = kCswRle;
    packed.clear();
    const std::uint8_t code = CountCswPulses(rle, pulses);
    if (code != cs_ok) return code;
    if (pulses == 0) return cs_missingpulses;
    if (rle.size() <= std::numeric_limits<uLong>::max()) {
        uLongf length = compressBound(static_cast<uLong>(rle.size()));
        bytestring deflated(length, '\0');
        if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &length,
                      reinterpret_cast<const Bytef*>(rle.data()), static_cast<uLong>(rle.size()),
                      Z_DEFAULT_COMPRESSION) == Z_OK &&
            length > 0) {
            deflated.resize(length);
            packed = std::move(deflated);
            compression = kCswZrle;
            return cs_ok;
        }
    }
    packed.assign(rle);
    return cs_ok;
}

}  // namespace qw
