// Whole-buffer zlib streams: the packed data of CSW recordings, TZX CSW blocks and SZX chunks.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/bytes.h"

namespace qw {

// Inflates one zlib stream into `out`. False when zlib rejects the stream or when it ends
// before its end mark, with what the stream gave before its damage left in `out`; false with
// `out` empty and *tooLarge set (when given) when it would unpack to more than `limit` bytes:
// the work stops there, so a stream that unpacks to far more (a zlib bomb) costs no more than
// `limit` bytes. Bytes after the end mark are ignored.
bool InflateZlib(std::string_view packed, bytestring& out, std::size_t limit, bool* tooLarge = nullptr);

}  // namespace qw
