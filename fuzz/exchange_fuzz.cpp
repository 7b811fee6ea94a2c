// Frames from another tool on arbitrary bytes: cut into records, decoded, and a block's
// descriptor read as the main window reads it. A decoded record encodes back to its frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/exchangerecord.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TFrameReader reader;
    // The first byte decides how the bytes arrive: in pieces of 1 to 256 bytes.
    const std::size_t piece = size > 0 ? 1 + static_cast<std::uint8_t>(bytes[0]) : 1;
    std::size_t consumed = 0;
    for (std::size_t at = 0; at < size; at += piece) {
        reader.Append(bytes.substr(at, piece));
        TExchangeRecord record;
        TFrameReader::TStatus status;
        while ((status = reader.Next(record)) == TFrameReader::fs_record) {
            const bytestring frame = EncodeFrame(record);
            if (bytes.substr(consumed, frame.size()) != frame) std::abort();
            consumed += frame.size();
            TDecodedRecord decoded;
            if (!DecodeRecord(record, decoded) || decoded.command != kBlockTransferCommand) continue;
            TReceivedBlock block;
            if (!ParseReceivedBlock(decoded.text, decoded.stream, block)) continue;
            if (ReceiveActionOf(block) == ra_object && ReceivedObjectText(block).size() != block.data.size() + 8)
                std::abort();
        }
        if (status == TFrameReader::fs_toobig) break;
    }
    return 0;
}
