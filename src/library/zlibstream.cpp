#include "library/zlibstream.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace qw {

bool InflateZlib(std::string_view packed, bytestring& out, std::size_t limit, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    out.clear();
    // One byte of room beyond the limit tells a stream of exactly `limit` bytes, whose end mark
    // may come after the output is full, from one that unpacks to more.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    // Grows the output as needed; the first guess is a typical ratio, capped by the ceiling.
    std::size_t capacity = std::min<std::size_t>(ceiling, std::max<std::size_t>(packed.size() * 4, 256));
    out.resize(capacity);
    std::size_t fed = 0;
    int status = Z_OK;
    while (true) {
        if (stream.avail_in == 0 && fed < packed.size()) {
            const std::size_t chunk = std::min<std::size_t>(packed.size() - fed, 1u << 30);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + fed));
            stream.avail_in = static_cast<uInt>(chunk);
            fed += chunk;
        }
        if (stream.total_out == capacity) {
            if (capacity >= ceiling) break;  // more output than allowed
            capacity = std::min(ceiling, capacity * 2);
            out.resize(capacity);
        }
        const std::size_t room = std::min<std::size_t>(capacity - stream.total_out, 1u << 30);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) break;
        // No progress possible: the input ran out before the end mark.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && fed == packed.size()) break;
    }
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (produced > limit) {
        out.clear();
        if (tooLarge) *tooLarge = true;
        return false;
    }
    out.resize(produced);
    return status == Z_STREAM_END;
}

}  // namespace qw
