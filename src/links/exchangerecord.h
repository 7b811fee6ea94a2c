// Block exchange between the family's tools: the message record, its frame on the wire, and what
// a received block means to the editor. Plain C++ (no Qt), so that the decoder is fuzzed with the
// core's readers.
//
// A record is what the family's copy-data message carries: a 32-bit word (low 16 bits: the
// payload kind, or the control code of command 5; high 16 bits: the command) and the payload. On
// the local socket a record travels as that word, the payload's length (both 32-bit
// little-endian) and the payload bytes. The sender is the connection the record came on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "library/blocktypes.h"

namespace qw {

// Commands. 1 carries a block; 2 to 4 are decoded like 1 and otherwise ignored; 5 carries a
// control code.
inline constexpr std::uint16_t kBlockTransferCommand = 1;
inline constexpr std::uint16_t kControlCommand = 5;

// Payload kinds of commands 1 to 4.
enum TPayloadKind : std::uint16_t {
    pk_text = 0,
    pk_binary = 1,
    pk_textandbinary = 2,  // 32-bit length N, N bytes of text, then binary data to the end
};

// Control codes of command 5.
inline constexpr std::uint16_t kControlSave = 1003;   // run Save (a dialog sends its block back and closes)
inline constexpr std::uint16_t kControlClose = 1004;  // close request

inline constexpr const char* kDatablockTooBigMessage = "Sent datablock too big!";

// Received payloads of this size or more are refused (the family's limit).
inline constexpr std::uint64_t kMaxObjectPayload = 2147482623;
// The largest frame the socket accepts: far above any block, and a peer that claims more gets
// its connection closed before anything is allocated for it.
inline constexpr std::uint32_t kMaxFramePayload = 64u << 20;
// The bytes before the payload in a frame.
inline constexpr std::size_t kFrameHeaderSize = 8;

struct TExchangeRecord {
    std::uint32_t word = 0;
    bytestring payload;

    std::uint16_t Command() const { return static_cast<std::uint16_t>(word >> 16); }
    // The payload kind, or the control code of command 5.
    std::uint16_t Low() const { return static_cast<std::uint16_t>(word & 0xFFFF); }
    bool operator==(const TExchangeRecord&) const = default;
};

// A block: kind 2 with the descriptor text and the block's data; command 1 (or 4 on request).
TExchangeRecord BlockRecord(std::string_view descriptor, std::string_view data,
                            std::uint16_t command = kBlockTransferCommand);
// Command 5 with the code and an empty payload.
TExchangeRecord ControlRecord(std::uint16_t code);

// What a record holds.
struct TDecodedRecord {
    std::uint16_t command = 0;
    std::string text;     // kind 0 and 2
    bytestring stream;    // kind 1 and 2
    std::uint16_t code = 0;  // command 5
};

// Decodes a record; false for a payload that does not fit its kind (a text length beyond the
// payload, an unknown kind). Commands other than 1 to 5 decode to their number with nothing
// filled.
bool DecodeRecord(const TExchangeRecord& record, TDecodedRecord& decoded);

// The frame of a record on the socket.
bytestring EncodeFrame(const TExchangeRecord& record);

// Collects the bytes that arrive on a connection and cuts them into records.
class TFrameReader {
public:
    enum TStatus { fs_incomplete, fs_record, fs_toobig };

    void Append(std::string_view bytes) { buffer_.append(bytes); }
    // The next complete record; fs_toobig when the next frame claims more than kMaxFramePayload
    // (the connection is then of no further use).
    TStatus Next(TExchangeRecord& record);
    // Bytes received but not yet part of a complete record.
    std::size_t Pending() const { return buffer_.size(); }

private:
    bytestring buffer_;
};

// What the editor does with a received block.
enum TReceiveAction {
    ra_ignore,     // a type the editor does not take, or an unusable descriptor
    ra_object,     // inserted at the caret as an embedded object
    ra_program,    // listed as a BASIC program
    ra_variables,  // listed as a variables area
};

struct TReceivedBlock {
    blocktypes type = noblock;
    std::string params;  // the description's values joined by the byte 1
    bytestring data;
};

// Reads the block of a decoded command-1 record: the type (descriptor field 1, a number from
// 0 to 293) and the description (fields 3 and 4) split into its values. False for a type out of
// range or not a number.
bool ParseReceivedBlock(std::string_view descriptor, bytestring data, TReceivedBlock& block);

// What the block is for the editor: pictures and character maps of the object types and sizes
// become embedded objects, programs and variables areas are listed, anything else is ignored.
TReceiveAction ReceiveActionOf(const TReceivedBlock& block);

// The embedded object of a picture block: the byte 23, the kind ("SCR", "MLT" or the first three
// characters of the second description value, upper-cased and padded), the data length (32-bit
// little-endian), the data.
bytestring ReceivedObjectText(const TReceivedBlock& block);

}  // namespace qw
