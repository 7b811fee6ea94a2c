/*
 * Converts tape images into blocks of a TSpectrumFile document and writes the document back out as
 * a TAP file. A TAP file is a run of records, each made of a length prefix, a flag byte, data and
 * an XOR checksum byte. ReadTapeRecord and SplitRecordString cut records out of the bytes, and
 * AddTapeRecord turns each one into a header, data, custom, broken or fragment block. SaveTap goes
 * the other way: TapeRecordForm recovers the flag and any stored checksum from a block's type and
 * parameters, and WriteTapeRecord emits the record. Warajevo images are a chain of linked blocks,
 * some packed with a bit-and-byte scheme that WarajevoDecompress expands, and BASin files are one
 * 17-byte header followed by its data.
 */
#include "library/tap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

#include "common/format.h"
#include "library/spectrumfile.h"

namespace qw {

namespace {

// Indexed by the TAP error code; entry 0 is empty because code 0 is success (callers test a
// nonzero code as failure).
constexpr std::array<std::string_view, 6> kTapMessages = {
    "",
    "Invalid block type!",
    "Invalid header length!",
    "File write error!",
    "Invalid block length!",
    "Internal error!",
};

// Indexed by the BASin error code in the same way, with entry 0 empty for success.
constexpr std::array<std::string_view, 5> kBasinMessages = {
    "",
    "Unexpected end of file!",
    "File read error!",
    "Unmatching data length!",
    "Missing array indicator in header!",
};

// Length prefix size per prefix kind: kind 0 has none, kind 1 a two-byte and kind 2 a three-byte
// little-endian length.
constexpr std::array<int, kTapePrefixKindCount> kPrefixBytes = {0, 2, 3};
// The largest record each prefix can express: 65535 for two bytes and 16777215 for three; kind 0
// is bounded only by the int range.
constexpr std::array<std::int64_t, kTapePrefixKindCount> kLargestRecord = {2147483647, 65535, 16777215};

// Header fields at their offsets in the 17 header bytes.
constexpr std::size_t kHeaderType = 0;
// The name occupies the ten bytes after the type byte.
constexpr std::size_t kHeaderName = 1;
constexpr std::size_t kHeaderNameLength = 10;
// Length and the two parameters are 16-bit little-endian words.
constexpr std::size_t kHeaderLength = 11;
constexpr std::size_t kHeaderParam1 = 13;
constexpr std::size_t kHeaderParam2 = 15;

// Depends on the declaration order of blocktypes. tapebrokenheader is left out because its flag
// and checksum come from its parameters instead.
bool IsHeaderType(blocktypes type) {
    return (type >= tapeprogramheader && type <= tapescreensheader) || type == tapecustomheader;
}

// Blocks that SaveTap writes as records.
bool HasTapeRecord(blocktypes type) {
    // Also depends on enum order; a block type outside these ranges makes SaveTap set notAllSaved
    // instead of writing it.
    return (type >= tapeprogramheader && type <= tapescreensheader) ||
           (type >= tapebrokenheader && type <= fragmentblock) || type == tapecustomheader;
}

// The header name without its trailing blanks (control characters are cleaned by the store).
std::string HeaderName(std::string_view header) {
    // Callers pass the full 17-byte header, so this slice is always in range. For example, "HELLO"
    // padded with five blanks comes back as "HELLO".
    std::string_view name = header.substr(kHeaderName, kHeaderNameLength);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(name);
}

// Appends a header block for 17 header bytes, classified by `headerType` (which BASin code
// files force to the bytes rule whatever their type byte says).
int AddHeaderBlock(TSpectrumFile& document, bytestring header, int headerType, bool sound, int storedChecksum,
                   int pause) {
    // All three words are read even for header types that use only some of them, so every branch
    // below can pick what it needs.
    const std::string name = HeaderName(header);
    const int length = getWordLE(header, kHeaderLength);
    const int param1 = getWordLE(header, kHeaderParam1);
    const int param2 = getWordLE(header, kHeaderParam2);
    blocktypes type = tapecustomheader;
    TFormatArgs args;
    if (!sound) {
        type = tapebrokenheader;
        // The raw type byte and the stored checksum are kept as arguments. TapeRecordForm later
        // reads the checksum back as parameter 6, so a damaged header is saved with the checksum
        // it was read with.
        args = {name, byteAt(header, kHeaderType), length, param1, param2, storedChecksum & 0xFF};
    } else {
        switch (headerType) {
            case kTapeHeaderProgram: {
                // The part of the length beyond param2, clamped at zero: length 300 with param2
                // 250 gives 50.
                const int vars = std::max(0, length - param2);
                // A param1 below kTapeNoAutostart is taken as an autostart line and shown in the
                // description.
                if (param1 < kTapeNoAutostart) {
                    type = tapeprogramlineheader;
                    args = {name, param1, param2, vars};
                } else {
                    type = tapeprogramheader;
                    args = {name, param2, vars};
                }
                break;
            }
            case kTapeHeaderNumbers:
            case kTapeHeaderCharacters: {
                // The low five bits of param1's high byte with 0x60 added give the letter: param1
                // 0x8100 has high byte 0x81, 0x81 & 31 is 1, and 1 | 0x60 is 'a', so the result is
                // "a()" or "a$()".
                std::string variable(1, static_cast<char>(((param1 >> 8) & 31) | 0x60));
                variable += headerType == kTapeHeaderNumbers ? "()" : "$()";
                type = headerType == kTapeHeaderNumbers ? tapenumheader : tapealphaheader;
                args = {name, variable, length};
                break;
            }
            case kTapeHeaderBytes:
                // Both the address and the length must match; any other bytes header stays a plain
                // bytes header.
                if (param1 == kTapeScreenAddress && length == kScreenLength) {
                    type = tapescreensheader;
                    args = {name};
                } else {
                    type = tapebyteheader;
                    args = {name, param1, length};
                }
                break;
            // An unknown type byte keeps every field in its arguments, so nothing is lost in the
            // description.
            default:
                type = tapecustomheader;
                args = {name, headerType, length, param1, param2};
                break;
        }
    }
    // The block length is always the 17 header bytes.
    return document.AddFormattedBlock(type, args, std::move(header), kTapeHeaderLength, pause);
}

// A byte value out of a block parameter; nothing when the parameter is no number.
std::optional<int> ByteParam(std::string_view params, int n) {
    // Only the low byte is kept: a parameter of 300 gives 44.
    const auto value = ParseInteger(ParamField(params, n));
    if (!value) return std::nullopt;
    return *value & 0xFF;
}

}  // namespace

// Out-of-range codes yield an empty message rather than indexing past the table.
std::string_view TapErrorMessage(int code) {
    return code >= 0 && code < static_cast<int>(kTapMessages.size()) ? kTapMessages[code] : std::string_view{};
}

std::string_view BasinErrorMessage(int code) {
    return code >= 0 && code < static_cast<int>(kBasinMessages.size()) ? kBasinMessages[code] : std::string_view{};
}

// Returns -1 for an unknown prefix kind; both readers and writers reject that before touching any
// bytes.
int TapePrefixBytes(int prefixKind) {
    return prefixKind >= 0 && prefixKind < kTapePrefixKindCount ? kPrefixBytes[prefixKind] : -1;
}

std::int64_t TapeLargestRecord(int prefixKind) {
    return prefixKind >= 0 && prefixKind < kTapePrefixKindCount ? kLargestRecord[prefixKind] : -1;
}

// The result is the flag XORed with every data byte. For example, flag 0xFF with data 01 02 gives
// 0xFF ^ 0x01 ^ 0x02 = 0xFC.
std::uint8_t TapeChecksum(int flag, std::string_view data) {
    // Eight bytes at a time, folded at the end: the XOR of bytes does not care about order.
    std::uint64_t wide = 0;
    std::size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data.data() + i, sizeof word);
        wide ^= word;
    }
    // The shifts by 32, 16 and 8 leave the XOR of all eight byte lanes in the low byte, whatever
    // the machine's byte order. Higher bytes are dropped by the cast.
    for (int shift = 32; shift >= 8; shift /= 2) wide ^= wide >> shift;
    std::uint8_t sum = static_cast<std::uint8_t>(flag) ^ static_cast<std::uint8_t>(wide);
    // The tail of fewer than eight bytes is folded in one byte at a time.
    for (; i < data.size(); ++i) sum ^= static_cast<std::uint8_t>(data[i]);
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Records

int AddTapeRecord(TSpectrumFile& document, bool sound, bytestring data, int flag, int storedChecksum, int pause) {
    // Both are stored as byte values, so any higher bits from the caller are dropped here.
    flag &= 0xFF;
    storedChecksum &= 0xFF;
    // Clamps the block length to the int range for data longer than 2 GiB.
    const int length = static_cast<int>(std::min<std::size_t>(data.size(), 0x7FFFFFFF));
    // Only a header-flagged record of exactly 17 bytes becomes a header block; a header-flagged
    // record of any other length is handled by the cases below.
    if (flag == kTapeHeaderFlag && data.size() == kTapeHeaderLength) {
        const int headerType = byteAt(data, kHeaderType);
        return AddHeaderBlock(document, std::move(data), headerType, sound, storedChecksum, pause);
    }
    if (flag == kTapeDataFlag) {
        // Broken variants keep the checksum that was read in their parameters, so saving them
        // writes that checksum back instead of a recomputed one.
        if (sound) return document.AddBlock(standardblock, std::move(data), length, pause);
        return document.AddFormattedBlock(brokenblock, {storedChecksum}, std::move(data), length, pause);
    }
    if (sound) return document.AddFormattedBlock(customblock, {flag}, std::move(data), length, pause);
    return document.AddFormattedBlock(brokencustomblock, {flag, storedChecksum}, std::move(data), length, pause);
}

// A record needs at least two bytes for its flag and checksum; anything shorter is kept whole as a
// fragment. A 19-byte record yields the flag, 17 data bytes and the checksum.
TTapeRecord SplitRecordString(std::string_view record) {
    TTapeRecord result;
    if (record.size() < 2) {
        result.fragment = true;
        result.data = bytestring(record);
    } else {
        result.flag = byteAt(record, 0);
        result.checksum = byteAt(record, record.size() - 1);
        result.data = bytestring(record.substr(1, record.size() - 2));
    }
    result.length = static_cast<int>(std::min<std::size_t>(result.data.size(), 0x7FFFFFFF));
    return result;
}

// On an unknown kind, a position past the end, a short prefix or a length running past the data,
// it returns a default TTapeRecord and leaves position unchanged. On success, position moves just
// past the record.
TTapeRecord ReadTapeRecord(std::string_view bytes, std::size_t& position, int prefixKind) {
    const int prefixBytes = TapePrefixBytes(prefixKind);
    if (prefixBytes < 0 || position > bytes.size()) return {};
    const std::size_t available = bytes.size() - position;
    if (prefixBytes == 0) {
        // Without a length the record is whatever follows.
        if (available > static_cast<std::size_t>(TapeLargestRecord(prefixKind))) return {};
        position = bytes.size();
        return SplitRecordString(bytes.substr(bytes.size() - available));
    }
    if (available < static_cast<std::size_t>(prefixBytes)) return {};
    std::size_t value = 0;
    // Reads from the highest prefix byte down, so the first byte ends up least significant: 13 00
    // gives 19.
    for (int i = prefixBytes - 1; i >= 0; --i) value = (value << 8) | byteAt(bytes, position + i);
    const std::size_t start = position + prefixBytes;
    if (available - prefixBytes < value) return {};
    TTapeRecord record;
    // A stated length of 0 or 1 leaves no room for a flag and a checksum, so those bytes become a
    // fragment.
    if (value >= 2) {
        record.flag = byteAt(bytes, start);
        record.data = bytestring(bytes.substr(start + 1, value - 2));
        record.checksum = byteAt(bytes, start + value - 1);
    } else {
        record.fragment = true;
        record.data = bytestring(bytes.substr(start, value));
    }
    record.length = static_cast<int>(record.data.size());
    position = start + value;
    return record;
}

// Writes one record and returns a tr_ code. The length must leave room for the flag and checksum
// within the prefix's range and must not exceed the data; raw records are held to the same limit.
// A 17-byte header comes out as 13 00, the flag, 17 bytes and the checksum: 21 bytes in all.
std::uint8_t WriteTapeRecord(bytestring& out, int flag, int checksum, bool raw, int prefixKind, std::int64_t length,
                             std::string_view data) {
    const int prefixBytes = TapePrefixBytes(prefixKind);
    if (prefixBytes < 0) return tr_internalerror;
    if (length < 0 || length > TapeLargestRecord(prefixKind) - 2 || length > static_cast<std::int64_t>(data.size()))
        return tr_invalidblocklength;
    // The largest allowed value, 2147483645 + 2, still fits in 32 bits.
    const std::uint32_t recordLength = static_cast<std::uint32_t>(raw ? length : length + 2);
    // Little-endian, lowest byte first; kind 0 writes no prefix at all.
    for (int i = 0; i < prefixBytes; ++i) appendByte(out, recordLength >> (8 * i));
    if (!raw) appendByte(out, static_cast<unsigned>(flag));
    out.append(data.substr(0, static_cast<std::size_t>(length)));
    if (!raw) appendByte(out, static_cast<unsigned>(checksum));
    return tr_ok;
}

// Reverses the argument layouts that AddTapeRecord and AddHeaderBlock store. Parameter numbers
// count from 1, so a custom block's flag is parameter 1 and the stored checksum of a broken custom
// block is parameter 2. A parameter that is not a number is reported as an internal error.
std::uint8_t TapeRecordForm(blocktypes type, std::string_view params, TTapeRecordForm& form) {
    form = {};
    if (IsHeaderType(type)) {
        form.flag = kTapeHeaderFlag;
    } else if (type == tapebrokenheader) {
        const auto stored = ByteParam(params, 6);
        if (!stored) return tr_internalerror;
        form.flag = kTapeHeaderFlag;
        form.storedChecksum = *stored;
    } else if (type >= romblock && type <= standardblock) {
        form.flag = kTapeDataFlag;
    } else if (type == customblock || type == brokencustomblock) {
        const auto custom = ByteParam(params, 1);
        if (!custom) return tr_internalerror;
        form.flag = *custom;
        if (type == brokencustomblock) {
            const auto stored = ByteParam(params, 2);
            if (!stored) return tr_internalerror;
            form.storedChecksum = *stored;
        }
    } else if (type == brokenblock) {
        const auto stored = ByteParam(params, 1);
        if (!stored) return tr_internalerror;
        form.storedChecksum = *stored;
    } else if (type == fragmentblock) {
        // Fragments are written exactly as stored, with no flag or checksum added.
        form.raw = true;
    } else {
        return tr_invalidblocktype;
    }
    return tr_ok;
}

std::uint8_t WriteTapeBlock(bytestring& out, blocktypes type, std::string_view data, int prefixKind,
                            std::string_view params, std::int64_t length) {
    // The checksum is taken over only the first `length` bytes, which are the same bytes
    // WriteTapeRecord writes.
    const std::string_view bytes = length >= 0 ? data.substr(0, static_cast<std::size_t>(length)) : data;
    // Header types must be exactly 17 bytes long, which also rejects a negative length for them.
    if ((IsHeaderType(type) || type == tapebrokenheader) && length != kTapeHeaderLength) return tr_invalidheaderlength;
    TTapeRecordForm form;
    if (const std::uint8_t code = TapeRecordForm(type, params, form)) return code;
    // Fragments need no checksum. A stored checksum from a broken block is written back unchanged,
    // so the record stays as it was read; every other block gets a freshly computed checksum.
    const int checksum = form.raw ? 0 : form.storedChecksum >= 0 ? form.storedChecksum : TapeChecksum(form.flag, bytes);
    return WriteTapeRecord(out, form.flag, checksum, form.raw, prefixKind, length, data);
}

// ---------------------------------------------------------------------------------------------
// TAP files

std::uint8_t LoadTap(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    // The file-kind blocks go in first. If a record overruns the data, loading stops, but the
    // blocks already added stay in the document.
    TUpdateBracket bracket(document);
    document.AddFileKindBlocks(luntertapefile, options.crcText, true, FileSizeOf(options, bytes));
    TProgressScope progress(options.ui, options.showProgress, static_cast<std::int64_t>(bytes.size()));
    std::uint8_t code = tr_ok;
    std::size_t position = 0;
    while (position < bytes.size()) {
        // Prefix kind 1: TAP records carry a two-byte length.
        TTapeRecord record = ReadTapeRecord(bytes, position, 1);
        if (!record.Found()) {
            code = tr_invalidblocklength;
            break;
        }
        if (record.fragment) {
            // Fragments keep their raw bytes under a pause of -1, like every record this loader
            // adds.
            document.AddBlock(fragmentblock, std::move(record.data), record.length, -1);
        } else {
            // Sound() chooses between the regular and broken block types inside AddTapeRecord.
            const bool sound = record.Sound();
            AddTapeRecord(document, sound, std::move(record.data), record.flag, record.checksum, -1);
        }
        progress.Step(static_cast<std::int64_t>(position));
    }
    if (code != tr_ok) ReportError(options.ui, options.showErrors, std::string(TapErrorMessage(code)));
    return code;
}

std::uint8_t SaveTap(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    notAllSaved = false;
    const int count = document.GetBlockCount();
    // One progress step per block index; SaveTap passes `last`, so the last step lands on count -
    // 1.
    TProgressScope progress(options.ui, options.ui != nullptr, std::max(count - 1, 0));
    std::uint8_t code = tr_ok;
    std::size_t estimate = out.size();
    // Four bytes per block cover the two-byte prefix, the flag and the checksum around each
    // block's data.
    for (int i = 0; i < count; ++i) estimate += document.GetBlockData(i).size() + 4;
    out.reserve(estimate);

    const auto writeBlock = [&](int index) -> std::uint8_t {
        TBlockContent block;
        if (!document.GetBlock(index, block, static_cast<int>(document.GetBlockData(index).size())))
            return tr_internalerror;
        return WriteTapeBlock(out, block.type, block.data, 1, block.params, block.length);
    };
    // Parts split out of one data block (program and variables, a memory map) are one record.
    const auto writeRun = [&](int index, int& last) -> bool {
        TDataPartRun run;
        // A run of one block is not merged; it falls through to the single-block path in the
        // caller.
        if (!document.GetDataPartRun(index, run) || run.last == run.first) return false;
        const bytestring data = document.GetMergedData(index);
        // The merged parts are written as one data-flag record with a new checksum. A write
        // failure is left in `code`, and the run still counts as handled, so the loops stop on it.
        code = WriteTapeRecord(out, kTapeDataFlag, TapeChecksum(kTapeDataFlag, data), false, 1,
                               static_cast<std::int64_t>(data.size()), data);
        last = run.last;
        return true;
    };

    int index = 0;
    while (index < count && code == tr_ok) {
        int first = index;
        int last = index;
        // GetGroupRange widens first and last to the group. For a single block both stay at index,
        // so `index = last + 1` advances by one.
        if (document.GetGroupRange(index, first, last)) {
            // A group: its data-part runs and the blocks with a record of their own are written;
            // what joins them (the timing of a turbo or pure data record, register info) has no
            // place in a TAP file, and the user is told so.
            for (int i = index; i <= last && code == tr_ok; ++i) {
                int runLast = i;
                if (writeRun(i, runLast)) {
                    // Jumps to the run's last block; the loop's ++i then moves past the run.
                    i = runLast;
                } else if (HasTapeRecord(document.GetBlockType(i))) {
                    code = writeBlock(i);
                } else {
                    notAllSaved = true;
                }
            }
        } else {
            const blocktypes type = document.GetBlockType(index);
            if (HasTapeRecord(type)) {
                code = writeBlock(index);
            } else if (type != commonfiletypeinfo && type != commonfileinfo && type != commonversioninfo) {
                // The file information blocks describe the file that was read, not the tape:
                // leaving them out loses nothing.
                notAllSaved = true;
            }
        }
        index = last + 1;
        progress.Step(last);
    }
    if (code != tr_ok) ReportError(options.ui, options.showErrors, std::string(TapErrorMessage(code)));
    return code;
}

filetypes DetectTapKind(std::string_view bytes) {
    // Fewer than 12 bytes cannot hold a Warajevo file header, so such input is treated as TAP.
    if (bytes.size() < 12) return luntertapefile;
    const std::uint64_t size = bytes.size();
    const std::uint32_t first = getDWordLE(bytes, 0);
    const std::uint32_t last = getDWordLE(bytes, 4);
    const std::uint32_t signature = getDWordLE(bytes, 8);
    // Needs the all-ones signature at offset 8 and both offsets inside the file; anything else is
    // read as TAP.
    if (signature == 0xFFFFFFFFu && first < size && last < size) return warajevotapefile;
    return luntertapefile;
}

// ---------------------------------------------------------------------------------------------
// Warajevo tape images

namespace {

// A 12-byte file header (first and last block offsets plus the signature), and an 11-byte block
// header with the next offset at 4, the length at 8 and the flag at 10.
constexpr std::size_t kWarajevoFileHeader = 12;
constexpr std::size_t kWarajevoBlockHeader = 11;
// Packed blocks add six bytes: the unpacked length, the packed length and the bit-area size minus
// one.
constexpr std::size_t kWarajevoExtension = 6;
// These length values mark a packed record and a packed sample; any other value is the stored
// length of a plain record.
constexpr unsigned kWarajevoPackedRecord = 0xFFFF;
constexpr unsigned kWarajevoPackedSample = 0xFFFE;
// Selected by bits 3 and 4 of a sample block's flag.
constexpr std::array<int, 4> kWarajevoSampleRates = {15000, 22050, 30303, 44100};
constexpr int kTStatesPerSecond = 3500000;

// The unpacker's input: bits from the bit area, most significant first, bytes from behind it.
class TWarajevoInput {
public:
    // The first bitArea bytes hold control bits; byte reads start right after them and run to the
    // end of the packed data.
    TWarajevoInput(std::string_view packed, std::size_t bitArea) : packed_(packed), bitArea_(bitArea) {
        bytePos_ = bitArea;
    }
    // Whether the packed length has been counted (the normal end of the input).
    bool Exhausted() const { return bytePos_ >= packed_.size(); }
    bool Bit(int& bit) {
        if (bitPos_ >= bitArea_ * 8) return false;
        // For example, bitPos_ 9 reads byte 1, shifted right by 6, which is its second-highest
        // bit.
        bit = (byteAt(packed_, bitPos_ / 8) >> (7 - bitPos_ % 8)) & 1;
        ++bitPos_;
        return true;
    }
    bool Bits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            int bit = 0;
            if (!Bit(bit)) return false;
            value = (value << 1) | bit;
        }
        return true;
    }
    bool Byte(int& value) {
        if (bytePos_ >= packed_.size()) return false;
        value = byteAt(packed_, bytePos_++);
        return true;
    }

private:
    std::string_view packed_;
    std::size_t bitArea_;
    std::size_t bitPos_ = 0;
    std::size_t bytePos_ = 0;
};

// Length of the next match from its code bits (the leading 1 already read); 2 stands for the
// short match whose offset is one byte.
bool MatchLength(TWarajevoInput& in, int& length, bool& shortMatch) {
    // The codes give lengths 2 to 9 from bits alone and 10 to 265 from one extra byte; the
    // function fails if either source runs out.
    shortMatch = false;
    int bits = 0;
    if (!in.Bit(bits)) return false;
    if (bits == 0) {
        // 1 0 0: 3; 1 0 1 0: 2 with a byte offset; 1 0 1 1: next byte + 10.
        if (!in.Bit(bits)) return false;
        if (bits == 0) {
            length = 3;
            return true;
        }
        if (!in.Bit(bits)) return false;
        if (bits == 0) {
            length = 2;
            shortMatch = true;
            return true;
        }
        int value = 0;
        if (!in.Byte(value)) return false;
        length = value + 10;
        return true;
    }
    // 1 1 0 x: 4 + x; 1 1 1 x y: 6 + 2x + y.
    if (!in.Bit(bits)) return false;
    int rest = 0;
    if (bits == 0) {
        if (!in.Bit(rest)) return false;
        length = 4 + rest;
        return true;
    }
    if (!in.Bits(2, rest)) return false;
    length = 6 + rest;
    return true;
}

// The low byte comes first, then bits choose the high part: 1 keeps the low byte alone, 000b adds
// 256 or 512, 0010b and 0011b add 3 to 6 times 256, and 01 with four bits adds 7 to 22 times 256.
// For example, low 0x10 followed by 0 1 0 0 1 0 gives 16 + 9 * 256 = 2320.
bool MatchOffset(TWarajevoInput& in, int& offset) {
    int low = 0;
    int bit = 0;
    int value = 0;
    if (!in.Byte(low) || !in.Bit(bit)) return false;
    if (bit == 1) {
        offset = low;
        return true;
    }
    if (!in.Bit(bit)) return false;
    if (bit == 1) {
        // 0 1 b3 b2 b1 b0
        if (!in.Bits(4, value)) return false;
        offset = low + (7 + value) * 256;
        return true;
    }
    if (!in.Bit(bit)) return false;
    if (bit == 0) {
        // 0 0 0 b
        if (!in.Bit(value)) return false;
        offset = low + (1 + value) * 256;
        return true;
    }
    // 0 0 1 0 b / 0 0 1 1 b
    int which = 0;
    if (!in.Bit(which) || !in.Bit(value)) return false;
    offset = low + ((which == 0 ? 3 : 5) + value) * 256;
    return true;
}

}  // namespace

bool WarajevoDecompress(std::string_view packed, int unpackedLength, int bitAreaSizeMinus1, bytestring& out) {
    out.clear();
    // Zero or a negative length is a successful empty result, and the packed bytes are not read.
    if (unpackedLength <= 0) return true;
    if (bitAreaSizeMinus1 < 0) return false;
    // The stored size is one less than the bit area; the bit area must fit inside the packed data.
    const std::size_t bitArea = static_cast<std::size_t>(bitAreaSizeMinus1) + 1;
    if (bitArea > packed.size()) return false;
    const std::size_t target = static_cast<std::size_t>(unpackedLength);
    // The reservation is capped at 128 times the packed size, so a large stated length alone
    // cannot force a large allocation.
    out.reserve(std::min(target, packed.size() * 128));
    TWarajevoInput in(packed, bitArea);
    // A 0 bit is a literal byte; a 1 bit starts a match. Output ends at the target length or when
    // the byte area is used up.
    while (out.size() < target && !in.Exhausted()) {
        int bit = 0;
        if (!in.Bit(bit)) return false;
        if (bit == 0) {
            int value = 0;
            if (!in.Byte(value)) return false;
            out.push_back(static_cast<char>(value));
            continue;
        }
        int length = 0;
        bool shortMatch = false;
        int offset = 0;
        if (!MatchLength(in, length, shortMatch)) return false;
        if (shortMatch ? !in.Byte(offset) : !MatchOffset(in, offset)) return false;
        // The source is `offset - 1` bytes behind the next output byte: offset 2 repeats the
        // last byte. Offsets 0 and 1 would point at bytes not yet written.
        if (offset < 2 || static_cast<std::size_t>(offset) > out.size() + 1) return false;
        const std::size_t distance = static_cast<std::size_t>(offset) - 1;
        // Copies byte by byte, so a match may reuse bytes it has just written: offset 2 with
        // length 4 repeats the last byte four times. A match that would overshoot the target is
        // cut off there.
        for (int i = 0; i < length && out.size() < target; ++i) out.push_back(out[out.size() - distance]);
    }
    // Running out of input before reaching the target length counts as failure.
    return out.size() == target;
}

// Follows the chain from the first block offset until it has read the block at lastOffset, and
// returns a wr_ code. Blocks read before an error stay in the document, and this loader does not
// call ReportError.
std::uint8_t LoadWarajevo(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    TUpdateBracket bracket(document);
    document.AddFileKindBlocks(warajevotapefile, options.crcText, true, FileSizeOf(options, bytes));
    const std::size_t size = bytes.size();
    if (size < kWarajevoFileHeader) return wr_endoffile;
    if (getDWordLE(bytes, 8) != 0xFFFFFFFFu) return wr_badsignature;
    const std::uint32_t lastOffset = getDWordLE(bytes, 4);
    std::uint64_t offset = getDWordLE(bytes, 0);
    TProgressScope progress(options.ui, options.showProgress, static_cast<std::int64_t>(size));
    // The areas of the blocks read so far (start -> end): a block overlapping one of them is a
    // damaged link, which would otherwise loop or read the same bytes again and again.
    std::map<std::uint64_t, std::uint64_t> areas;
    // upper_bound finds the first area starting after `start`; there is an overlap if that area
    // begins before `end` or the one before it ends after `start`. With an area 100 to 150, a
    // block at 140 to 151 overlaps through the earlier area.
    const auto overlaps = [&areas](std::uint64_t start, std::uint64_t end) {
        const auto after = areas.upper_bound(start);
        if (after != areas.end() && after->first < end) return true;
        return after != areas.begin() && std::prev(after)->second > start;
    };
    while (true) {
        // Checks the block header alone first, so a next pointer back into an earlier block is
        // caught before its fields are read.
        if (offset >= size || overlaps(offset, offset + kWarajevoBlockHeader)) return wr_badpointer;
        if (size - offset < kWarajevoBlockHeader) return wr_endoffile;
        const std::string_view header = bytes.substr(static_cast<std::size_t>(offset), kWarajevoBlockHeader);
        const std::uint32_t next = getDWordLE(header, 4);
        const unsigned length = getWordLE(header, 8);
        const int flag = byteAt(header, 10);
        std::uint64_t position = offset + kWarajevoBlockHeader;

        std::string_view stored;
        int unpackedLength = 0;
        int bitArea = 0;
        const bool packed = length == kWarajevoPackedRecord || length == kWarajevoPackedSample;
        if (packed) {
            if (size - position < kWarajevoExtension) return wr_endoffile;
            const std::string_view extension = bytes.substr(static_cast<std::size_t>(position), kWarajevoExtension);
            unpackedLength = getWordLE(extension, 0);
            const unsigned packedLength = getWordLE(extension, 2);
            bitArea = getWordLE(extension, 4);
            position += kWarajevoExtension;
            // The packed length comes from the extension, not from the length field, which holds
            // only the packed marker.
            if (size - position < packedLength) return wr_endoffile;
            stored = bytes.substr(static_cast<std::size_t>(position), packedLength);
        } else {
            if (size - position < length) return wr_endoffile;
            stored = bytes.substr(static_cast<std::size_t>(position), length);
        }
        const std::uint64_t end = position + stored.size();
        if (overlaps(offset, end)) return wr_badpointer;
        areas.emplace(offset, end);

        if (packed) {
            bytestring data;
            if (!WarajevoDecompress(stored, unpackedLength, bitArea, data)) return wr_emptyblock;
            if (length == kWarajevoPackedSample) {
                if (data.empty()) return wr_emptyblock;
                // The low three bits plus one give the bits used in the last sample byte (1 to 8),
                // and bits 3 and 4 pick the rate.
                const int lastBits = (flag & 7) + 1;
                const int rate = kWarajevoSampleRates[(flag >> 3) & 3];
                const int dataLength = static_cast<int>(data.size());
                if (options.convertSamples) {
                    // Rounded T-states per sample: (3500000 + 22050) / 44100 gives 79.
                    const int tstates = (kTStatesPerSecond + rate / 2) / rate;
                    document.AddFormattedBlock(tzxdirectrecording, {tstates, lastBits}, std::move(data), dataLength,
                                               0);
                } else {
                    document.AddFormattedBlock(warajevotonesampleblock, {rate, lastBits}, std::move(data),
                                               dataLength, -1);
                }
            } else {
                // Records from this format are always passed as sound with checksum 0, so they
                // never become broken block types.
                AddTapeRecord(document, true, std::move(data), flag, 0, -1);
            }
        } else {
            AddTapeRecord(document, true, bytestring(stored), flag, 0, -1);
        }
        progress.Step(static_cast<std::int64_t>(offset));
        // The block at lastOffset ends the chain; a chain that never reaches it ends instead with
        // a bad pointer or an end-of-file error.
        if (offset == lastOffset) break;
        offset = next;
    }
    return wr_ok;
}

// ---------------------------------------------------------------------------------------------
// BASin code and data files

namespace {

// Reads a 17-byte header followed by the data it describes, and adds a header block and a standard
// block. With no data after the header, only the file-kind blocks are added and success is
// returned. Every failure is reported through ReportError before it is returned.
std::uint8_t LoadBasin(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options, filetypes kind) {
    TUpdateBracket bracket(document);
    document.AddFileKindBlocks(kind, options.crcText, true, FileSizeOf(options, bytes));
    std::uint8_t code = br_ok;
    const auto fail = [&](std::uint8_t failure) {
        ReportError(options.ui, options.showErrors, std::string(BasinErrorMessage(failure)));
        return failure;
    };
    if (bytes.size() < kTapeHeaderLength) return fail(br_unexpectedend);
    const std::string_view header = bytes.substr(0, kTapeHeaderLength);
    const std::string_view data = bytes.substr(kTapeHeaderLength);
    if (data.empty()) return code;
    const int headerType = byteAt(header, kHeaderType);
    // Data files must describe a numeric or character array.
    if (kind == bsdfile && headerType != kTapeHeaderNumbers && headerType != kTapeHeaderCharacters)
        return fail(br_missingarray);
    // The header's length word must equal the data size exactly: a header of 6912 needs 6912 data
    // bytes.
    if (getWordLE(header, kHeaderLength) != data.size()) return fail(br_unmatchinglength);
    // Code files are classified by the bytes rule whatever their type byte says; data files use
    // their own type byte.
    AddHeaderBlock(document, bytestring(header), kind == bscfile ? kTapeHeaderBytes : headerType, true, 0, -1);
    document.AddBlock(standardblock, bytestring(data), static_cast<int>(data.size()), -1);
    return code;
}

}  // namespace

// The code-file kind, whose header is always read by the bytes rule.
std::uint8_t LoadBasinCode(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    return LoadBasin(document, bytes, options, bscfile);
}

// The data-file kind, which requires an array header.
std::uint8_t LoadBasinData(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    return LoadBasin(document, bytes, options, bsdfile);
}

}  // namespace qw
