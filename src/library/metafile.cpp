/*
 * Reads and writes a THM block file: a header holding a signature, an end-of-text byte and a
 * version, then one record per block. Each record is a fixed header (type, data length, pause,
 * parameter length, group offset, extra length), then the parameter text, the data bytes and the
 * extra text. WriteMetaFile walks the document's blocks and numbers groups from their block
 * numbers; ReadMetaFile checks the header, and ReadRecords appends blocks, rebuilds their
 * descriptions through FormatFromParameters and rejoins records that share a group. The load,
 * save, codec and clipboard entry points wrap these two with error reports, progress and a length
 * prefix.
 */
#include "library/metafile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "common/format.h"
#include "common/userinterface.h"
#include "library/blocktypes.h"
#include "library/filekinds.h"
#include "library/spectrumfile.h"

namespace qw {

namespace {

// Record header layout.
constexpr std::size_t kRecType = 0;
// The type is a 16-bit word at offset 0, then four 32-bit fields at 2, 6, 10 and 14, then the
// extra length as a single byte at 18.
constexpr std::size_t kRecDataLength = 2;
constexpr std::size_t kRecPause = 6;
constexpr std::size_t kRecParamLength = 10;
constexpr std::size_t kRecGroupOffset = 14;
constexpr std::size_t kRecExtraLength = 18;

// WriteMetaFile appends the version straight after the signature and end-of-text byte, so this
// offset must equal the signature length plus one.
constexpr std::size_t kVersionOffset = 21;
constexpr char kEndOfText = '\x1A';

// Widths beyond this are cut, as in Format.
constexpr int kMaxWidth = 4096;

// MetaFileMessage reads entry code − 1, so this order follows the mf_ codes from 1 upward.
const std::array<const char*, 6> kMessages = {
    "File write error!",        "Unexpected end of file!", "File read error!",
    "Bad THM signature!",       "Unknown block or newer THM version!", "Internal error!",
};

// Reads the unsigned word as signed, so FF FF FF FF comes back as -1, the value records use for
// "no length" and "no pause".
std::int32_t GetInt32(std::string_view s, std::size_t offset) {
    return static_cast<std::int32_t>(getDWordLE(s, offset));
}

// Keeps the low 32 bits, so -1 is stored as FF FF FF FF and GetInt32 reads it back as -1.
void PutInt32(bytestring& s, std::size_t offset, std::int64_t value) {
    putDWordLE(s, offset, static_cast<std::uint32_t>(value));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A specifier run ends at the first other character: in "%4.4d:" the run is "4.4d" and ':' is
// literal text.
bool IsSpecifierChar(char c) { return c == '.' || IsDigit(c) || c == 'd' || c == 's' || c == 'x'; }

// Every byte up to and including the space counts as blank, control characters among them.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Width and precision of a specifier run such as "4.4d" (the type letter excluded).
void ReadWidthPrecision(std::string_view run, int& width, int& precision) {
    // -1 means "not given". "4.4" gives width 4 and precision 4, "." gives precision 0, and ""
    // leaves both at -1.
    width = -1;
    precision = -1;
    std::size_t i = 0;
    const auto readNumber = [&](int& out) {
        int value = 0;
        bool any = false;
        while (i < run.size() && IsDigit(run[i])) {
            // The value is clamped at every digit so long runs cannot overflow: "99999" reads as
            // 4096.
            value = std::min(value * 10 + (run[i] - '0'), kMaxWidth);
            ++i;
            any = true;
        }
        if (any) out = value;
    };
    readNumber(width);
    if (i < run.size() && run[i] == '.') {
        ++i;
        precision = 0;
        readNumber(precision);
    }
}

// A number value laid out as Format lays out a number: digits zero-padded to the precision,
// then blank-padded on the left to the width.
std::string PadNumber(std::string_view sign, std::string_view digits, int width, int precision) {
    // The sign counts toward the width but not the precision: sign "", digits "7", width 4,
    // precision 2 gives "07" and then "  07".
    std::string text(sign);
    if (precision > 0 && digits.size() < static_cast<std::size_t>(precision))
        text.append(static_cast<std::size_t>(precision) - digits.size(), '0');
    text.append(digits);
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The description format of a type: both parts joined by byte 0, as ParseParameters reads it.
std::string DescriptionFormat(blocktypes type) {
    const TBlockDescription entry = BlockTypeDescription(type);
    std::string format(entry.part1);
    format.push_back('\0');
    format.append(entry.part2);
    return format;
}

// The version is kept in hundredths: 105 gives "1.05" and -7 gives "-0.07". The 64-bit copy lets
// the most negative int32 be negated without overflow.
std::string VersionText(std::int32_t version) {
    const std::int64_t v = version;
    const std::int64_t magnitude = v < 0 ? -v : v;
    std::string text = v < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text.push_back('.');
    const std::int64_t cents = magnitude % 100;
    if (cents < 10) text.push_back('0');
    text += std::to_string(cents);
    return text;
}

// Load address, skip and expand as the extra text of a record; empty when all are neutral.
std::string ExtraText(const TSpectrumFile& document, int index) {
    const int loadAddress = document.GetLoadAddress(index, false);
    const int skip = document.GetSkip(index);
    const int expand = document.GetExpand(index);
    // The load address is neutral when negative, skip when 0, expand when negative. If any one is
    // set, all three are written, in the order ApplyExtraText reads them.
    if (loadAddress < 0 && skip == 0 && expand < 0) return {};
    return JoinParams({std::to_string(loadAddress), std::to_string(skip), std::to_string(expand)});
}

// The version and file info blocks are written only when includeAll is set. A file type info block
// is kept only when its field 1 names a DSK kind, compared without case.
bool WantedInFile(blocktypes type, std::string_view params, bool includeAll) {
    if (includeAll) return true;
    if (type == commonversioninfo || type == commonfileinfo) return false;
    if (type == commonfiletypeinfo) {
        const std::string kind = ParamField(params, 1);
        return EqualNoCase(kind, "Standard DSK") || EqualNoCase(kind, "Extended DSK");
    }
    return true;
}

// Applies the load address, skip and expand values of a record's extra text to the last block.
void ApplyExtraText(TSpectrumFile& document, int index, std::string_view extra) {
    // A missing or non-integer part leaves that value of the block unchanged.
    const std::vector<std::string> parts = SplitParams(extra);
    const auto part = [&](std::size_t k) -> std::optional<int> {
        return k < parts.size() ? ParseInteger(parts[k]) : std::nullopt;
    };
    if (const auto v = part(0)) document.SetLoadAddress(index, *v);
    if (const auto v = part(1)) document.SetSkip(index, *v);
    if (const auto v = part(2)) document.SetExpand(index, *v);
}

std::uint8_t ReadRecords(TSpectrumFile& document, std::string_view bytes, TUserInterface* progress) {
    // Records start right after the fixed file header.
    std::size_t pos = kMetaFileHeaderSize;
    std::optional<std::int32_t> previousGroup;
    std::int64_t records = 0;
    while (pos < bytes.size()) {
        const std::size_t left = bytes.size() - pos;
        // Trailing bytes shorter than a record header are an error, not padding.
        if (left < kMetaRecordHeaderSize) return mf_unexpectedend;
        const std::string_view header = bytes.substr(pos, kMetaRecordHeaderSize);
        pos += kMetaRecordHeaderSize;
        const unsigned type = getWordLE(header, kRecType);
        const std::int32_t dataLength = GetInt32(header, kRecDataLength);
        const std::int32_t pause = GetInt32(header, kRecPause);
        const std::int32_t paramLength = GetInt32(header, kRecParamLength);
        const std::int32_t group = GetInt32(header, kRecGroupOffset);
        const std::size_t extraLength = byteAt(header, kRecExtraLength);
        // A negative parameter length is rejected. A negative data length takes no bytes and is
        // stored as -1 when the block is added.
        if (paramLength < 0) return mf_unexpectedend;

        // Every length is checked against the bytes left before anything is taken.
        const auto take = [&](std::size_t count, std::string_view& part) {
            // The bytes left are compared with count, rather than adding count to pos, so a huge
            // length cannot wrap around.
            if (bytes.size() - pos < count) return false;
            part = bytes.substr(pos, count);
            pos += count;
            return true;
        };
        std::string_view params;
        std::string_view data;
        std::string_view extra;
        if (!take(static_cast<std::size_t>(paramLength), params)) return mf_unexpectedend;
        if (!take(dataLength > 0 ? static_cast<std::size_t>(dataLength) : 0, data)) return mf_unexpectedend;
        if (!take(extraLength, extra)) return mf_unexpectedend;

        if (type >= static_cast<unsigned>(blocktypeCount)) return mf_unknownblock;
        // Group offsets count the groups of the file from 0: a record starts the next group or
        // stays in the one before, so an offset below that or past the records read so far
        // names a group the file does not have.
        if (group < (previousGroup ? *previousGroup : 0) || group > records) return mf_unknownblock;
        ++records;
        const auto blockType = static_cast<blocktypes>(type);
        const auto description = FormatFromParameters(params, DescriptionFormat(blockType));
        if (!description) return mf_unknownblock;
        // Without a byte 0 the whole description is part 1 and part 2 stays empty.
        const std::size_t split = std::min(description->find('\0'), description->size());
        const std::string description1 = CleanControlChars(std::string_view(*description).substr(0, split));
        const std::string description2 =
            split < description->size() ? CleanControlChars(std::string_view(*description).substr(split + 1))
                                        : std::string{};
        // The descriptions must read back to these parameters, or the block would be written
        // differently next time (a value longer than its specifier reads, lower-case hex digits,
        // control characters).
        if (TSpectrumFile::DescriptionParams(blockType, description1, description2) != params)
            return mf_unknownblock;

        // The block is added untyped and then given the record's type and descriptions. Negative
        // data lengths and pauses both become -1.
        document.AddBlock(noblock, bytestring(data), dataLength < 0 ? -1 : dataLength, pause < 0 ? -1 : pause);
        const int index = document.GetBlockCount() - 1;
        document.SetBlockType(index, blockType);
        document.SetDescription1(index, description1);
        document.SetDescription2(index, description2);
        if (!extra.empty()) ApplyExtraText(document, index, extra);

        // Only records of this file join one another; the first never joins a block that was
        // in the document before.
        if (previousGroup && *previousGroup == group)
            document.JoinLastBlock();
        else
            previousGroup = group;
        // Progress counts bytes consumed, matching the total ReadMetaFile passes to progressBegin.
        if (progress) progress->progress(static_cast<std::int64_t>(pos));
    }
    return mf_ok;
}

}  // namespace

std::string MetaFileMessage(std::uint8_t code) {
    // Codes below 1 or past the table give an empty text.
    if (code < 1 || code > kMessages.size()) return {};
    return kMessages[code - 1];
}

// Copies literal format text and fills each specifier with the next value from SplitParams. It
// fails when the values run out, when a number is malformed, or when values are left over. For
// example, format "Len %5d" with params "42" gives "Len    42".
std::optional<std::string> FormatFromParameters(std::string_view params, std::string_view format) {
    const std::vector<std::string> values = SplitParams(params);
    const bool emptyText = params.empty();
    std::string out;
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            const std::size_t next = std::min(format.find('%', i), format.size());
            out.append(format.substr(i, next - i));
            i = next;
            continue;
        }
        std::size_t end = i + 1;
        while (end < format.size() && IsSpecifierChar(format[end])) ++end;
        // A '%' not followed by a specifier character is copied as text.
        if (end == i + 1) {
            out.push_back('%');
            ++i;
            continue;
        }
        const std::string_view run = format.substr(i + 1, end - i - 1);
        i = end;
        if (used >= values.size()) return std::nullopt;
        const std::string_view value = values[used++];
        int width = -1;
        int precision = -1;
        ReadWidthPrecision(run, width, precision);
        // The last character of the run is the type letter; a run such as "4." ends with no letter
        // and fails.
        switch (run.back()) {
            case 'd': {
                std::string_view digits = TrimBlanks(value);
                std::string_view sign;
                if (!digits.empty() && digits.front() == '-') {
                    sign = digits.substr(0, 1);
                    digits.remove_prefix(1);
                }
                // Only a leading '-' is accepted; '+', inner blanks and an empty value fail.
                if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
                out += PadNumber(sign, digits, width, precision);
                break;
            }
            case 'x': {
                const std::string_view digits = TrimBlanks(value);
                if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) return std::nullopt;
                // Hex digits are copied without changing their case; ReadRecords rejects lower
                // case later, when the descriptions do not read back.
                out += PadNumber({}, digits, width, precision);
                break;
            }
            case 's':
                // Byte 0 separates the two description parts and never occurs inside one.
                if (value.find('\0') != std::string_view::npos) return std::nullopt;
                out.append(value);
                break;
            default: return std::nullopt;
        }
    }
    // An empty parameter text is one empty value where a specifier asked for it, else none.
    const std::size_t valueCount = emptyText && used == 0 ? 0 : values.size();
    if (used != valueCount) return std::nullopt;
    return out;
}

std::uint8_t ReadMetaFile(TSpectrumFile& document, std::string_view bytes, bool withInfo, std::string_view crcText,
                          std::int64_t fileSize, TUserInterface* progress) {
    // Every return goes through finish, so each BeginUpdate has its EndUpdate. The document is
    // marked modified only when blocks were added. Blocks added before a failure stay.
    document.BeginUpdate();
    const int before = document.GetBlockCount();
    const auto finish = [&](std::uint8_t code) {
        document.EndUpdate();
        if (document.GetBlockCount() != before) document.SetModified();
        return code;
    };
    // With withInfo set, the file kind blocks are added before the header is checked, so they
    // appear even when the signature is bad.
    if (withInfo) document.AddFileKindBlocks(thmfile, crcText, true, fileSize);
    if (bytes.size() < kMetaFileHeaderSize) return finish(mf_unexpectedend);
    const std::string_view header = bytes.substr(0, kMetaFileHeaderSize);
    if (header.substr(0, kMetaFileSignature.size()) != kMetaFileSignature ||
        header[kMetaFileSignature.size()] != kEndOfText)
        return finish(mf_badsignature);
    const std::int32_t version = GetInt32(header, kVersionOffset);
    // The version info block is added before the version check, so a newer version is still shown.
    if (withInfo) document.AddInfoBlock(commonversioninfo, {VersionText(version)});
    // The records of a version after ours may mean something else.
    if (version > kMetaFileVersion) return finish(mf_unknownblock);
    if (progress) progress->progressBegin("", static_cast<std::int64_t>(bytes.size()));
    return finish(ReadRecords(document, bytes, progress));
}

std::uint8_t WriteMetaFile(const TSpectrumFile& document, bytestring& out, bool includeAll,
                           TUserInterface* progress) {
    const std::size_t start = out.size();
    // On failure, out is cut back to its size on entry, so whatever the caller had in it before
    // (such as the clipboard length word) survives.
    const auto fail = [&](std::uint8_t code) {
        out.resize(start);
        return code;
    };
    out.append(kMetaFileSignature);
    out.push_back(kEndOfText);
    appendDWordLE(out, static_cast<std::uint32_t>(kMetaFileVersion));
    // 16 zero bytes complete the header after the version.
    out.append(16, '\0');

    const int count = document.GetBlockCount();
    if (progress) progress->progressBegin("", std::max(count - 1, 0));
    // Group offsets count the groups of the written blocks from 0, so that blocks left out
    // between them leave no gap.
    std::optional<int> previousNumber;
    // Starting at -1 makes the first written block group 0. Written blocks with numbers 1, 1, 2
    // get offsets 0, 0, 1, even when skipped blocks lie between them.
    std::int64_t groupOffset = -1;
    for (int index = 0; index < count; ++index) {
        TBlockContent block;
        if (!document.GetBlock(index, block, -1)) return fail(mf_internalerror);
        if (WantedInFile(block.type, block.params, includeAll)) {
            const std::string extra = ExtraText(document, index);
            // Only the bytes the block holds are written; the stored length is their count.
            std::int64_t dataLength = block.length;
            // A negative length is written as it is and no data follows it.
            if (dataLength > 0) dataLength = std::min<std::int64_t>(dataLength, block.data.size());
            // The extra length field is one byte, so longer extra text cannot be stored.
            if (block.params.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
                extra.size() > 255)
                return fail(mf_internalerror);
            const int number = document.GetBlockNumber(index);
            if (!previousNumber || number != *previousNumber) ++groupOffset;
            previousNumber = number;

            bytestring record(kMetaRecordHeaderSize, '\0');
            record[kRecType] = static_cast<char>(block.type & 0xFF);
            record[kRecType + 1] = static_cast<char>(block.type >> 8);
            PutInt32(record, kRecDataLength, dataLength);
            PutInt32(record, kRecPause, block.pause < 0 ? -1 : block.pause);
            PutInt32(record, kRecParamLength, static_cast<std::int64_t>(block.params.size()));
            PutInt32(record, kRecGroupOffset, groupOffset);
            record[kRecExtraLength] = static_cast<char>(extra.size());
            out += record;
            out += block.params;
            if (dataLength > 0) out.append(block.data.substr(0, static_cast<std::size_t>(dataLength)));
            out += extra;
        }
        if (progress) progress->progress(index + 1);
    }
    return mf_ok;
}

std::uint8_t LoadMetaFile(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    // Progress is shown only when the options ask for it; errors go through ReportError under
    // showErrors.
    TUserInterface* progress = options.showProgress ? options.ui : nullptr;
    const std::uint8_t code = ReadMetaFile(document, bytes, true, options.crcText, options.fileSize, progress);
    if (code != mf_ok) ReportError(options.ui, options.showErrors, MetaFileMessage(code));
    return code;
}

std::uint8_t SaveMetaFile(const TSpectrumFile& document, bytestring& out, bool& notAllSaved,
                          const TSaveOptions& options) {
    // notAllSaved is always cleared and out is emptied before writing. Info blocks are left out,
    // because includeAll is false.
    notAllSaved = false;
    out.clear();
    const std::uint8_t code = WriteMetaFile(document, out, false);
    if (code != mf_ok) ReportError(options.ui, options.showErrors, MetaFileMessage(code));
    return code;
}

// The codec writes every block and reads without adding file info blocks, so a write followed by a
// read keeps the same block list.
void RegisterMetaFileCodec() {
    TMetaFileCodec codec;
    codec.write = [](const TSpectrumFile& document, bytestring& out) {
        return WriteMetaFile(document, out, true) == mf_ok;
    };
    codec.read = [](std::string_view bytes, TSpectrumFile& document) {
        return ReadMetaFile(document, bytes, false) == mf_ok;
    };
    SetMetaFileCodec(std::move(codec));
}

std::uint8_t WriteBlockClipboardData(const TSpectrumFile& blocks, bytestring& out) {
    // WriteMetaFile appends after these 4 bytes, and its failure path cuts out back to them.
    out.assign(4, '\0');  // the length word, set once the size is known
    std::uint8_t code = WriteMetaFile(blocks, out, true);
    const std::size_t length = out.size() - 4;
    // The reader takes the length word as signed, so a length above the int32 maximum is refused.
    if (code == mf_ok && length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        code = mf_writeerror;
    if (code != mf_ok) {
        out.clear();
        return code;
    }
    putDWordLE(out, 0, static_cast<std::uint32_t>(length));
    return mf_ok;
}

std::uint8_t CopyBlocksToClipboardData(const TSpectrumFile& document, const std::vector<int>& indexes,
                                       bytestring& out) {
    TSpectrumFile selection;
    document.CopyBlocksTo(indexes, selection);
    return WriteBlockClipboardData(selection, out);
}

std::uint8_t ReadBlockClipboardData(std::string_view data, TSpectrumFile& blocks) {
    if (data.size() < 4) return mf_unexpectedend;
    const std::int32_t length = GetInt32(data, 0);
    // A negative length reads as success and adds nothing. A length past the data is clamped to
    // the bytes present.
    if (length < 0) return mf_ok;
    const std::string_view file = data.substr(4, std::min<std::size_t>(static_cast<std::size_t>(length), data.size() - 4));
    return ReadMetaFile(blocks, file, false);
}

}  // namespace qw
