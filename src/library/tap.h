// Tape records and the plain tape image formats: TAP (also .blk, .zx), Warajevo TAP and the
// one-record BASin code (.bsc) and data (.bsd) files.
//
// A tape record is a flag byte, data bytes and a checksum (the XOR of flag and data). The
// record helpers turn one record into typed blocks (AddTapeRecord) and typed blocks back into
// records (WriteTapeBlock); every tape-like format of the library uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "library/blocktypes.h"
#include "library/fileio.h"
#include "library/filekinds.h"

namespace qw {

class TSpectrumFile;

// Result codes of the TAP reader and writer and of the record writers.
enum TTapResult : std::uint8_t {
    tr_ok = 0,
    tr_invalidblocktype = 1,
    tr_invalidheaderlength = 2,
    tr_writeerror = 3,
    tr_invalidblocklength = 4,
    tr_internalerror = 5,
};

// "Invalid block type!" ... "Internal error!"; empty for 0 and unknown codes.
std::string_view TapErrorMessage(int code);

// Result codes of the Warajevo reader; it never shows a message.
enum TWarajevoResult : std::uint8_t {
    wr_ok = 0,
    wr_endoffile = 1,
    wr_readerror = 2,
    wr_unpackerror = 3,
    wr_badsignature = 4,
    wr_emptyblock = 5,
    wr_badpointer = 6,
};

// Result codes of the BASin code and data readers.
enum TBasinResult : std::uint8_t {
    br_ok = 0,
    br_unexpectedend = 1,
    br_readerror = 2,
    br_unmatchinglength = 3,
    br_missingarray = 4,
};

// "Unexpected end of file!" ... "Missing array indicator in header!"; empty for 0 and unknown codes.
std::string_view BasinErrorMessage(int code);

// ---- Tape records ----

// Length prefix kinds: 0 no prefix, 1 a 2-byte length (TAP, TZX ID 10h), 2 a 3-byte length.
inline constexpr int kTapePrefixKindCount = 3;

// Bytes of the length prefix of a kind; -1 for an unknown kind.
int TapePrefixBytes(int prefixKind);

// The largest record (flag + data + checksum) a kind can describe; -1 for an unknown kind.
std::int64_t TapeLargestRecord(int prefixKind);

inline constexpr int kTapeHeaderLength = 17;
inline constexpr int kTapeHeaderFlag = 0;
inline constexpr int kTapeDataFlag = 255;
// A tape header's type byte, and what its fields mean.
inline constexpr int kTapeHeaderProgram = 0;
inline constexpr int kTapeHeaderNumbers = 1;
inline constexpr int kTapeHeaderCharacters = 2;
inline constexpr int kTapeHeaderBytes = 3;
inline constexpr int kTapeNoAutostart = 32768;      // a program's autostart line of 32768 or more: none
inline constexpr int kTapeScreenAddress = 16384;    // a SCREEN$ is bytes of 6912 loaded here

// The XOR of the flag and all data bytes.
std::uint8_t TapeChecksum(int flag, std::string_view data);

// One record as read from a stream. A fragment has data only (no flag, no checksum).
struct TTapeRecord {
    bytestring data;
    int length = -1;  // data length; -1 when there was no (complete) record
    std::uint8_t flag = 0;
    std::uint8_t checksum = 0;  // as stored
    bool fragment = false;

    bool Found() const { return length >= 0; }
    // Whether the stored checksum matches flag and data.
    bool Sound() const { return TapeChecksum(flag, data) == checksum; }
};

// Appends the block of one record: a header block for flag 0 with 17 data bytes, otherwise a
// data block (standard, custom or their broken forms). Callers that know no checksum pass
// sound = true. Pause -1 means none. Returns the new block's number.
int AddTapeRecord(TSpectrumFile& document, bool sound, bytestring data, int flag, int storedChecksum, int pause);

// A byte string holding flag, data and checksum as a record; shorter than 2 bytes it is a
// fragment whose bytes are all data.
TTapeRecord SplitRecordString(std::string_view record);

// Reads one record at `position` with the length prefix of the kind: a prefix of 2 or more is
// followed by flag, data and checksum, a prefix of 0 or 1 by that many fragment bytes. Kind 0
// has no length, so the rest of the bytes is the record. When the bytes end before the record
// does, nothing is read (length -1) and `position` stays where it was.
TTapeRecord ReadTapeRecord(std::string_view bytes, std::size_t& position, int prefixKind);

// How a block is written as a tape record: its flag byte and, for broken blocks, the wrong
// checksum they keep (-1: the XOR of flag and data); a fragment is a raw record without either.
struct TTapeRecordForm {
    int flag = kTapeDataFlag;
    int storedChecksum = -1;
    bool raw = false;
};
// Codes: 1 a type without a tape record, 5 unreadable parameters.
std::uint8_t TapeRecordForm(blocktypes type, std::string_view params, TTapeRecordForm& form);

// Appends one block as a record: the flag and checksum follow from the block type and its
// block parameters (a custom flag, a stored broken checksum). `length` bytes of `data` are
// written. Codes: 1 type without a tape record, 2 a header not 17 bytes long, 4 a length
// the prefix kind cannot hold or the data does not have, 5 unreadable parameters.
std::uint8_t WriteTapeBlock(bytestring& out, blocktypes type, std::string_view data, int prefixKind,
                            std::string_view params, std::int64_t length);

// Appends the prefix (when the kind has one) and flag, data, checksum; a raw record is the
// prefix (the data length) and the data. Code 4 when the length is negative, larger than the
// kind allows or than the data holds.
std::uint8_t WriteTapeRecord(bytestring& out, int flag, int checksum, bool raw, int prefixKind,
                             std::int64_t length, std::string_view data);

// ---- TAP files ----

// Reads a TAP file: the file information blocks, then one block per record. Stops at a record
// that runs past the end (code 4); the blocks read before stay.
std::uint8_t LoadTap(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// Writes the document as a TAP file. Split parts of one data block (program and variables
// parts sharing a block number) become one record again. Blocks without a tape record are left
// out and set notAllSaved (file information blocks excepted).
std::uint8_t SaveTap(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options);

// `warajevotapefile` when the bytes start with a Warajevo file header (two block offsets inside
// the file and the signature FFFFFFFFh), else `luntertapefile`.
filetypes DetectTapKind(std::string_view bytes);

// ---- Warajevo tape images ----

// Reads a Warajevo tape: the linked list of blocks from the first to the last block offset.
// Signal samples become tzxdirectrecording blocks with options.convertSamples, otherwise
// warajevotonesampleblock blocks. A block that lies outside the file or overlaps one read
// before ends the reading with code 6.
std::uint8_t LoadWarajevo(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// Unpacks Warajevo packed data: bits come from the first bitAreaSizeMinus1 + 1 bytes of packed,
// bytes from the rest. False when the packed data is corrupt (a match reaching before the
// output or at a byte not yet written, the bits or bytes running out in a step) or ends before
// unpackedLength bytes were produced.
bool WarajevoDecompress(std::string_view packed, int unpackedLength, int bitAreaSizeMinus1, bytestring& out);

// ---- BASin code and data files ----

// A 17-byte header (without flag and checksum) followed by the data. Code files always get a
// bytes (or SCREEN$) header block, data files an array header block.
std::uint8_t LoadBasinCode(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);
std::uint8_t LoadBasinData(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

}  // namespace qw
