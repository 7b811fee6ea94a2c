/*
 * Writes a document's block list as a TZX file. SaveTzx writes the signature and version 1.13,
 * then a TTzxWriter walks the blocks. Each block, or each group of blocks the document joins,
 * becomes one TZX block, and the writer records in a shared TTzxWriteState the version level the
 * output needs and whether anything was dropped. If the level rises above 1.13 after blocks that
 * only 1.13 can carry were written, a second pass leaves those out; the minor version byte is then
 * patched. Meta blocks are read into an inner document and written by a nested writer into the
 * same output.
 */
#include "library/tzxwrite.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/userinterface.h"
#include "library/blocktypes.h"
#include "library/csw.h"
#include "library/metafile.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/tzx.h"

namespace qw {

namespace {

// Meta blocks may hold meta blocks; a file crafted to nest them without end is refused.
constexpr int kMaxMetaDepth = 32;

// Pause in milliseconds used when a record's pause is missing or does not fit its 16-bit field.
constexpr int kDefaultPause = 1000;
// The largest value a three-byte (24-bit) length field can hold; blocks longer than this are
// refused.
constexpr std::int64_t kMaxTriple = 0xFFFFFF;
// The largest value a four-byte length or count field can hold.
constexpr std::int64_t kMaxDWord = 0xFFFFFFFFLL;

// ---------------------------------------------------------------------------------------------
// Texts and numbers of block parameters

// A whole number: an optional "-" and digits, blanks around it allowed. Values far outside
// every field are saturated, so that a range check still sees them as too large.
std::optional<std::int64_t> Number(std::string_view text) {
    // Blanks are trimmed before the sign is seen, so " -12 " parses as -12, while "-" alone or
    // "1a" gives no number.
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The cap of 2^40 is applied after each digit, so value*10+9 never leaves the int64 range;
        // "99999999999999999999" ends at 2^40, which is still above every field limit.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    // A saturated negative value stays at -2^40, below every lower bound a caller checks.
    return negative ? -value : value;
}

// A byte written as hexadecimal digits, either plain or in the "(%2.2x)" form the reader gives
// values that have no name; -1 when the text is neither or the value exceeds a byte.
int HexByte(std::string_view text) {
    text = Trim(text);
    // "(1f)" becomes "1f" and yields 31; plain "1f" yields the same.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = Trim(text.substr(1, text.size() - 2));
    // Eight hex digits at most fit a 32-bit unsigned value, so the accumulation below cannot wrap
    // before the final byte check.
    if (text.empty() || text.size() > 8) return -1;
    unsigned value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // "100" parses to 256 and is refused with -1, just like a text holding a non-hex character.
    return value <= 0xFF ? static_cast<int>(value) : -1;
}

// The values of a block's parameter text.
class TParams {
public:
    // ParamsOrDefaults returns a default-constructed TParams when the block's description cannot
    // be had, so every lookup on it takes the caller's default.
    TParams() = default;
    explicit TParams(std::string params) : params_(std::move(params)) {}

    // Callers number fields from 1; ParamField picks the field out of the whole parameter text.
    std::string Text(int n) const { return ParamField(params_, n); }
    // No value when the field is absent or not a whole number by Number's rules.
    std::optional<std::int64_t> Int(int n) const { return Number(ParamField(params_, n)); }

    // Value n when it is a number in lo..hi, else the default: hand-made blocks may lack
    // values or carry ones their field cannot hold.
    int Value(int n, int defaultValue, std::int64_t lo, std::int64_t hi) const {
        const auto value = Int(n);
        // For example, Word(6, 3223) on a field holding 70000 gives 3223, because 70000 is above
        // 0xFFFF; a field holding "x" also gives 3223.
        return value && *value >= lo && *value <= hi ? static_cast<int>(*value) : defaultValue;
    }
    int Word(int n, int defaultValue) const { return Value(n, defaultValue, 0, 0xFFFF); }
    int Byte(int n, int defaultValue) const { return Value(n, defaultValue, 0, 0xFF); }

private:
    std::string params_;
};

// Used where an out-of-range value is pulled to the nearest limit instead of being replaced by a
// default.
std::int64_t Clamp(std::int64_t value, std::int64_t lo, std::int64_t hi) { return std::clamp(value, lo, hi); }

// A pause in milliseconds as a 16-bit field: the default when there is none or it does not fit.
int PauseWord(int pause, int defaultValue) { return pause >= 0 && pause <= 0xFFFF ? pause : defaultValue; }

// Little-endian 24-bit value: 0x123456 becomes the bytes 56 34 12. Callers check against
// kMaxTriple first.
void AppendTriple(bytestring& out, std::uint32_t value) {
    appendWordLE(out, value & 0xFFFF);
    appendByte(out, value >> 16);
}

// A byte-counted text.
std::uint8_t AppendText(bytestring& out, std::string_view text) {
    // A text over 255 bytes writes nothing here and returns tz_stringlength, which callers pass up
    // so the save fails.
    if (text.size() > 0xFF) return tz_stringlength;
    appendByte(out, static_cast<unsigned>(text.size()));
    out += text;
    return tz_ok;
}

// The tape record writer's codes in TZX terms.
std::uint8_t FromTapeCode(std::uint8_t code) {
    // Tape writer codes map to the TZX code of the same meaning; any code not listed becomes an
    // internal error.
    switch (code) {
        case tr_ok: return tz_ok;
        case tr_invalidblocktype: return tz_invalidblocktype;
        case tr_invalidheaderlength: return tz_invalidheaderlength;
        case tr_writeerror: return tz_writeerror;
        case tr_invalidblocklength: return tz_invalidblocklength;
        default: return tz_internalerror;
    }
}

bool IsHeaderRecord(blocktypes type) {
    // Relies on the order of blocktypes: the header types form one range from program to screens
    // headers, plus two others.
    return (type >= tapeprogramheader && type <= tapescreensheader) || type == tapebrokenheader ||
           type == tapecustomheader;
}

// Data records span romblock..fragmentblock in the enum; IsDataPart below is the leading part of
// that range.
bool IsDataRecord(blocktypes type) { return type >= romblock && type <= fragmentblock; }

bool IsDataPart(blocktypes type) { return type >= romblock && type <= standardblock; }

// The two block types whose parameters carry the timing for a TZX 11h or 14h block.
bool IsDataAddition(blocktypes type) { return type == tzxpuredata || type == tzxturbodata; }

// ---------------------------------------------------------------------------------------------
// Pulse texts

// Pulses of a text like "2168 *3, 667": lengths, each optionally with a repeat count. An
// empty text is a sequence without pulses.
std::uint8_t ParsePulseText(std::string_view text, std::vector<int>& pulses) {
    // Example: "2168 *3, 667" splits at the comma into "2168 *3", giving three pulses of 2168, and
    // " 667", giving one pulse of 667, so four pulses in all.
    pulses.clear();
    if (Trim(text).empty()) return tz_ok;
    std::size_t start = 0;
    while (true) {
        // find gives npos when no comma is left; taking the minimum with the size makes the last
        // item run to the end.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t star = item.find('*');
        const auto length = Number(item.substr(0, star));
        std::optional<std::int64_t> repeats = std::int64_t{1};
        if (star != std::string_view::npos) repeats = Number(item.substr(star + 1));
        // An empty item such as the one in "600,,700" gives no number and fails here.
        if (!length || !repeats) return tz_pulsestring;
        // Each pulse must fit the 16-bit length field of a 13h block.
        if (*length < 0 || *length > 0xFFFF) return tz_pulseduration;
        if (*repeats < 1 || *repeats > 0xFF) return tz_pulserepeats;
        // The 13h block stores its pulse count in one byte, so the expanded total may not exceed
        // 255.
        if (static_cast<std::int64_t>(pulses.size()) + *repeats > 0xFF) return tz_toomanypulses;
        pulses.insert(pulses.end(), static_cast<std::size_t>(*repeats), static_cast<int>(*length));
        if (comma == text.size()) break;
        start = comma + 1;
    }
    return pulses.empty() ? tz_nopulses : tz_ok;
}

// ---------------------------------------------------------------------------------------------
// Generalized data

struct TSymbol {
    // Index into kTzxPolarityTexts, written as the symbol's flags byte.
    int flags = 0;
    // Pulse lengths, padded with zeros to the longest symbol of the same table before writing.
    std::vector<int> pulses;
};

// One pilot/sync stream entry, written as a symbol byte followed by a 16-bit repeat count.
struct TStreamItem {
    int symbol = 0;
    int repeats = 1;
};

// The writer's code for a fault in a generalized group.
std::uint8_t GeneralizedGroupCode(TGeneralizedGroupFault fault) {
    // gf_notgeneralized is an internal error, since WriteGeneralized is only reached for
    // generalized blocks; every other fault has a dedicated writer code.
    switch (fault) {
        case gf_none: return tz_ok;
        case gf_notgeneralized: return tz_internalerror;
        case gf_order: return tz_generalizedblock;
        case gf_syncdefinitions: return tz_toomanysyncdefinitions;
        case gf_syncsymbols: return tz_toomanysyncsymbols;
        case gf_syncstream: return tz_onesyncstream;
        case gf_datadefinitions: return tz_toomanydatadefinitions;
        case gf_datasymbols: return tz_toomanydatasymbols;
        case gf_datastream: return tz_onedatastream;
    }
    return tz_internalerror;
}

// ---------------------------------------------------------------------------------------------
// The writer

// Blocks that only a 1.13 file can carry: emulation info (34h) and snapshot (40h) blocks have
// no length field, so readers of newer files, which no longer define them, would take their
// first bytes as one and lose the rest of the file; an unknown block with an ID that newer
// versions define but a body that does not fit that definition would stop their reading. A file
// that ends up at 1.20 or newer is therefore written again without them.
struct TPass {
    // Set only for the second pass SaveTzx runs; blocks that only 1.13 can carry are then dropped
    // and the save is marked incomplete.
    bool leaveOutOldOnly = false;
    // Set in the first pass whenever such a block is written; SaveTzx checks it to decide on the
    // second pass.
    bool wroteOldOnly = false;
};

// Whether a reader of the version that defines `id` reads the block body (everything after
// the ID byte) as exactly one block.
bool NewerReaderAccepts(int id, std::string_view body) {
    // The body is read into a scratch document that is thrown away; only the outcome matters.
    TSpectrumFile scratch;
    std::size_t position = 0;
    bool mismatch = false;
    // 4Bh is first defined in 1.21, so it is read as a 1.21 reader would; 18h, 19h and 2Bh are
    // read as 1.20.
    const int version = id == 0x4B ? kTzxVersion121 : kTzxVersion120;
    // Acceptance needs a clean read with no mismatch and the whole body consumed; bytes left over
    // would be read as a further block.
    return ReadTzxBlock(id, scratch, body, position, version, mismatch) == tz_ok && !mismatch &&
           position == body.size();
}

// Writes one block list into out_. A nested writer, one level deeper, handles the inner list of
// each meta block, sharing the same output and pass.
class TTzxWriter {
public:
    TTzxWriter(const TSpectrumFile& document, bytestring& out, TTzxWriteState& state, TPass& pass, int depth)
        : document_(document), out_(out), state_(state), pass_(pass), depth_(depth) {}

    // Blocks are taken in order; GetGroupRange tells whether the block at index starts a group
    // first..last, otherwise it is written alone. Writing stops at the first failing code, and the
    // bytes already written stay in out_.
    std::uint8_t Run(TUserInterface* progress) {
        const int count = document_.GetBlockCount();
        // Progress is reported by block index, 0..count-1, so the maximum is count-1 (0 for an
        // empty list).
        if (progress) progress->progressBegin("", std::max(count - 1, 0));
        std::uint8_t code = tz_ok;
        int index = 0;
        while (index < count && code == tz_ok) {
            int first = index;
            int last = index;
            code = document_.GetGroupRange(index, first, last) ? WriteGroup(first, last) : WriteSingle(index);
            // For a single block, last stays equal to index, so the walk moves on by one.
            index = last + 1;
            if (progress) progress->progress(last);
        }
        if (progress) progress->progressEnd();
        return code;
    }

private:
    // Read-only: the writer never changes the document; header corrections go into
    // state_.headerUpdates.
    const TSpectrumFile& document_;
    // Shared with nested writers; every block is appended at the end.
    bytestring& out_;
    TTzxWriteState& state_;
    TPass& pass_;
    // Nesting depth of meta blocks, compared with kMaxMetaDepth.
    int depth_;

    // Whether a block that only a 1.13 file can carry is to be left out in this pass; records
    // that one is written.
    bool LeaveOutOldOnly() {
        // In the second pass the block is dropped and the save is marked incomplete; in the first
        // it is written and noted for SaveTzx.
        if (pass_.leaveOutOldOnly) {
            NotSaved();
            return true;
        }
        pass_.wroteOldOnly = true;
        return false;
    }

    // The level only goes up, so the highest level any block needs decides the file's version.
    void RaiseLevel(int level) { state_.versionLevel = std::max(state_.versionLevel, level); }
    // Sticky: once set, nothing in this writer clears it.
    void NotSaved() { state_.notAllSaved = true; }
    blocktypes TypeOf(int index) const { return document_.GetBlockType(index); }

    // The parameters of a block whose values are required.
    bool Params(int index, TParams& params) const {
        // Fails when the document cannot supply the block's type and parameter text; callers that
        // need values return an internal error.
        blocktypes type;
        std::string text;
        if (!document_.GetBlockParams(index, type, text)) return false;
        params = TParams(std::move(text));
        return true;
    }

    // The parameters of a block whose values all have defaults: a description that does not
    // parse leaves every value at its default.
    TParams ParamsOrDefaults(int index) const {
        TParams params;
        // The result of Params is ignored on purpose: on failure params stays default-constructed.
        Params(index, params);
        return params;
    }

    // ---- Groups ----

    std::uint8_t WriteGroup(int first, int last) {
        // Data parts are pieces of one data record. Example: parts 5..7 as the whole group become
        // one merged 10h block. Parts 5..7 followed by a data addition at 8, with the group ending
        // at 8, become an 11h or 14h block.
        const blocktypes type = TypeOf(first);
        if (IsDataPart(type)) {
            TDataPartRun run;
            document_.GetDataPartRun(first, run);
            if (run.last == last) return WriteMergedStandard(first, run.last);
            // Parts split out of a turbo or pure-data record keep the record's timing.
            if (run.followedByAddition && run.last + 1 == last) return WritePair(first, run.last, last);
            // Any other shape keeps only the part run, as one 10h block, and drops the rest of the
            // group, so the save is marked incomplete.
            NotSaved();
            return run.last > run.first ? WriteMergedStandard(first, run.last) : WriteStandard(first);
        }
        // A header or data record followed by a single data addition: the addition supplies the
        // timing of the 11h or 14h block.
        if (last == first + 1 && IsDataAddition(TypeOf(last))) return WritePair(first, first, last);
        switch (type) {
            case tzxpulsesequence: return WritePulseSequence(first, last);
            case tzxcallblock: return WriteCalls(first, last);
            case tzxselectionblock: return WriteSelections(first, last);
            case tzxarchiveblock: return WriteArchiveInfo(first, last);
            case tzxhardwareblock: return WriteHardwareInfo(first, last);
            case tzxemulationblock: return WriteEmulationInfo(first, last);
            case tzxpoketrainerlist: return WritePokes(first, last);
            case tzxgeneralizedsync:
            case tzxgeneralizeddata: return WriteGeneralized(first, last);
            // Grouped blocks of any other type have no TZX form and are skipped.
            default: NotSaved(); return tz_ok;
        }
    }

    // ---- Single blocks ----

    std::uint8_t WriteSingle(int index) {
        // Header and data records that stand alone become plain 10h blocks.
        const blocktypes type = TypeOf(index);
        if (IsHeaderRecord(type) || IsDataRecord(type)) return WriteStandard(index);
        switch (type) {
            case tzxpauseblock:
            case tzxstopblock:
            case pzxpauseblock: return WritePause(index, type);
            case tzxpuretone: return WritePureTone(index);
            case tzxpulsesequence: return WritePulseSequence(index, index);
            case tzxgenericpulses: return WriteGenericPulses(index);
            case tzxdirectrecording: return WriteDirectRecording(index);
            case tzxc64block: return WriteC64Rom(index);
            case tzxc64turboblock: return WriteC64Turbo(index);
            case tzxgroupstartblock: return WriteTextBlock(index, 0x21);
            // Group end (22h), loop end (25h) and return (27h) carry no body after the ID.
            case tzxgroupendblock: appendByte(out_, 0x22); return tz_ok;
            case tzxjumpblock: return WriteJump(index);
            case tzxloopstartblock: return WriteLoopStart(index);
            case tzxloopendblock: appendByte(out_, 0x25); return tz_ok;
            case tzxcallblock: return WriteCalls(index, index);
            case tzxreturnblock: appendByte(out_, 0x27); return tz_ok;
            case tzxselectionblock: return WriteSelections(index, index);
            case tzxstoptape48kblock:
                appendByte(out_, 0x2A);
                // The 2Ah block has a four-byte length field, which is always zero.
                appendDWordLE(out_, 0);
                return tz_ok;
            case tzxtextblock: return WriteTextBlock(index, 0x30);
            case tzxmessageblock: return WriteMessage(index);
            case tzxarchiveblock: return WriteArchiveInfo(index, index);
            case tzxhardwareblock: return WriteHardwareInfo(index, index);
            case tzxemulationblock: return WriteEmulationInfo(index, index);
            case tzxcustominfoblock: return WriteCustomInfo(index);
            case tzxsnapshotblock: return WriteSnapshot(index);
            case tzxpoketrainerlist: return WritePokes(index, index);
            case tzxasciiblock:
            case tzxquillworkblock:
            case tzxpictureblock:
            case tzxseparatescreensblock: return WriteNamedCustom(index, type);
            case commonversioninfo:
            case commonfiletypeinfo:
            // Version, file type and file information entries write nothing: the version comes
            // from the level reached and the header SaveTzx writes.
            case commonfileinfo: return tz_ok;
            case metablock: return WriteMetaBlock(index);
            case cswrecordingblock: return WriteCswRecording(index);
            case cswsetsignallevel: return WriteSignalLevel(index);
            case tzxmsxheader:
            case tzxmsxdata:
            case tzxkcsdata: return WriteKcs(index, type);
            case tzxexceptionruleblock: return WriteExceptionRule(index);
            default: NotSaved(); return tz_ok;
        }
    }

    // ---- Tape records ----

    // ID 10h: one block as a record.
    std::uint8_t WriteStandard(int index) {
        // The whole data is requested; WriteTapeBlock then writes the record with prefix kind 1,
        // after the ID and the pause word.
        TBlockContent block;
        if (!document_.GetBlock(index, block, static_cast<int>(document_.GetBlockData(index).size())))
            return tz_internalerror;
        appendByte(out_, 0x10);
        appendWordLE(out_, static_cast<unsigned>(PauseWord(block.pause, kDefaultPause)));
        return FromTapeCode(WriteTapeBlock(out_, block.type, block.data, 1, block.params, block.length));
    }

    // ID 10h: the parts split out of one data block as one record again.
    std::uint8_t WriteMergedStandard(int first, int last) {
        // The data of all parts joined again. The pause is taken from the last part, since the
        // pause follows the end of the record.
        const bytestring data = document_.GetMergedData(first);
        appendByte(out_, 0x10);
        appendWordLE(out_, static_cast<unsigned>(PauseWord(document_.GetPause(last), kDefaultPause)));
        return WriteDataRecord(data, 1);
    }

    std::uint8_t WriteDataRecord(std::string_view data, int prefixKind) {
        // The record is written with kTapeDataFlag and a checksum computed over the joined data;
        // prefix kind is 1 after a 10h ID and 2 after an 11h or 14h header.
        return FromTapeCode(WriteTapeRecord(out_, kTapeDataFlag, TapeChecksum(kTapeDataFlag, data), false, prefixKind,
                                            static_cast<std::int64_t>(data.size()), data));
    }

    // IDs 11h and 14h: a record (one block, or a run of parts first..recordLast) with the
    // timing of the data addition that follows it.
    std::uint8_t WritePair(int first, int recordLast, int addition) {
        const blocktypes recordType = TypeOf(first);
        // Several parts make a merged data record, which is never a header; only a single block
        // can be a header record.
        const bool merged = recordLast > first;
        const bool header = !merged && IsHeaderRecord(recordType);
        // A single block that is neither a header nor a data record cannot carry a TZX record and
        // is dropped.
        if (!merged && !header && !IsDataRecord(recordType)) {
            NotSaved();
            return tz_ok;
        }
        const blocktypes additionType = TypeOf(addition);
        // The addition's values all have defaults, so an unreadable description still yields a
        // complete timing header.
        const TParams params = ParamsOrDefaults(addition);
        const int pause = PauseWord(document_.GetPause(addition), kDefaultPause);
        // The 11h fields are written in order from parameters 1..7, each replaced by its default
        // when missing or out of range for its word or byte.
        if (additionType == tzxturbodata) {
            appendByte(out_, 0x11);
            appendWordLE(out_, static_cast<unsigned>(params.Word(1, 2168)));
            appendWordLE(out_, static_cast<unsigned>(params.Word(2, 667)));
            appendWordLE(out_, static_cast<unsigned>(params.Word(3, 735)));
            appendWordLE(out_, static_cast<unsigned>(params.Word(4, 855)));
            appendWordLE(out_, static_cast<unsigned>(params.Word(5, 1710)));
            // The sixth value defaults to 8063 for a header record and 3223 otherwise.
            appendWordLE(out_, static_cast<unsigned>(params.Word(6, header ? 8063 : 3223)));
            appendByte(out_, static_cast<unsigned>(params.Byte(7, 8)));
        } else if (additionType == tzxpuredata) {
            appendByte(out_, 0x14);
            appendWordLE(out_, static_cast<unsigned>(params.Word(1, 855)));
            appendWordLE(out_, static_cast<unsigned>(params.Word(2, 1710)));
            appendByte(out_, static_cast<unsigned>(params.Byte(3, 8)));
        } else {
            // Reached before any byte of this block is written, so nothing partial is left in
            // out_.
            return tz_additionalinfo;
        }
        // The pause word sits between the timing fields and the record length in both 11h and 14h.
        appendWordLE(out_, static_cast<unsigned>(pause));
        // Merged parts are written through WriteDataRecord, a single block through WriteTapeBlock,
        // both with prefix kind 2.
        if (merged) return WriteDataRecord(document_.GetMergedData(first), 2);
        TBlockContent block;
        if (!document_.GetBlock(first, block, static_cast<int>(document_.GetBlockData(first).size())))
            return tz_internalerror;
        return FromTapeCode(WriteTapeBlock(out_, block.type, block.data, 2, block.params, block.length));
    }

    // ---- Pulses ----

    std::uint8_t WritePause(int index, blocktypes type) {
        int pause = 0;
        // A stop block is written as 20h with a zero pause.
        if (type != tzxstopblock) {
            TParams params;
            if (!Params(index, params)) return tz_internalerror;
            // The pause is clamped, not defaulted: "70000" becomes 65535, "-5" becomes 0, and a
            // missing value becomes 0.
            pause = static_cast<int>(Clamp(params.Int(1).value_or(0), 0, 0xFFFF));
            // Flags that a pause from a PZX source was turned into a TZX one.
            if (type == pzxpauseblock) state_.convertedPause = true;
        }
        appendByte(out_, 0x20);
        appendWordLE(out_, static_cast<unsigned>(pause));
        return tz_ok;
    }

    std::uint8_t WritePureTone(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        // The pulse length (parameter 2) must be valid, while the pulse count (parameter 1) is
        // only clamped.
        const auto length = params.Int(2);
        if (!length || *length < 0 || *length > 0xFFFF) return tz_pulseduration;
        appendByte(out_, 0x12);
        // 12h stores the pulse length before the count, the reverse of the parameter order.
        appendWordLE(out_, static_cast<unsigned>(*length));
        appendWordLE(out_, static_cast<unsigned>(Clamp(params.Int(1).value_or(0), 0, 0xFFFF)));
        return tz_ok;
    }

    // ID 13h from blocks of one pulse each.
    std::uint8_t WritePulseSequence(int first, int last) {
        // Each block holds one pulse and 13h counts pulses in a byte, so a group of more than 255
        // blocks is refused.
        if (last - first + 1 > 0xFF) return tz_toomanypulses;
        std::vector<int> pulses;
        for (int i = first; i <= last; ++i) {
            // Any block in the range that is not a pulse block ends the save before anything is
            // written.
            if (TypeOf(i) != tzxpulsesequence) return tz_internalerror;
            TParams params;
            if (!Params(i, params)) return tz_internalerror;
            const auto length = params.Int(1);
            if (!length || *length < 0 || *length > 0xFFFF) return tz_pulseduration;
            pulses.push_back(static_cast<int>(*length));
        }
        WritePulses(pulses);
        return tz_ok;
    }

    std::uint8_t WriteGenericPulses(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        std::vector<int> pulses;
        // ParsePulseText returns tz_ok (zero) on success, so any nonzero code is passed up.
        if (const std::uint8_t code = ParsePulseText(params.Text(1), pulses)) return code;
        WritePulses(pulses);
        return tz_ok;
    }

    // Callers guarantee at most 255 pulses, each fitting a word, matching the count byte and the
    // word fields.
    void WritePulses(const std::vector<int>& pulses) {
        appendByte(out_, 0x13);
        appendByte(out_, static_cast<unsigned>(pulses.size()));
        for (const int pulse : pulses) appendWordLE(out_, static_cast<unsigned>(pulse));
    }

    std::uint8_t WriteDirectRecording(int index) {
        // The 15h fields are parameter 1 as a word (default 79), the pause (default 0), parameter
        // 2 as a byte (default 8), a three-byte length and then the raw data.
        const TParams params = ParamsOrDefaults(index);
        const std::string_view data = document_.GetBlockData(index);
        // The length must fit the three-byte field; a longer block fails the save.
        if (static_cast<std::int64_t>(data.size()) > kMaxTriple) return tz_invalidblocklength;
        appendByte(out_, 0x15);
        appendWordLE(out_, static_cast<unsigned>(params.Word(1, 79)));
        appendWordLE(out_, static_cast<unsigned>(PauseWord(document_.GetPause(index), 0)));
        appendByte(out_, static_cast<unsigned>(params.Byte(2, 8)));
        AppendTriple(out_, static_cast<std::uint32_t>(data.size()));
        out_ += data;
        return tz_ok;
    }

    // ---- C64 blocks (TZX below 1.20) ----

    std::uint8_t WriteC64Rom(int index) {
        // C64 blocks are written but mark the state as old, so a file that later needs 1.20 or
        // newer is reported as not all saved.
        const TParams params = ParamsOrDefaults(index);
        const std::string_view data = document_.GetBlockData(index);
        if (static_cast<std::int64_t>(data.size()) > kMaxTriple) return tz_invalidblocklength;
        state_.oldVersion = true;
        appendByte(out_, 0x16);
        // The length covers the fixed fields after it, 16+1+12+1+1+2+3 = 36 bytes, plus the data.
        appendDWordLE(out_, static_cast<std::uint32_t>(data.size() + 36));
        static constexpr std::array<int, 8> kPulses = {616, 0, 1176, 896, 616, 896, 896, 616};
        // Parameters 1..8 fill the first eight words, each with its own default from kPulses.
        for (std::size_t i = 0; i < kPulses.size(); ++i)
            appendWordLE(out_, static_cast<unsigned>(params.Word(static_cast<int>(i) + 1, kPulses[i])));
        appendByte(out_, static_cast<unsigned>(params.Byte(9, 0xFF)));
        static constexpr std::array<int, 6> kFinish = {1176, 896, 1176, 616, 616, 0};
        // Parameters 10..15 fill the next six words, each with its own default from kFinish.
        for (std::size_t i = 0; i < kFinish.size(); ++i)
            appendWordLE(out_, static_cast<unsigned>(params.Word(static_cast<int>(i) + 10, kFinish[i])));
        appendByte(out_, static_cast<unsigned>(params.Byte(16, 8)));
        // A bit order text not found in kTzxBitOrderTexts gives index -1, which becomes 0.
        appendByte(out_, static_cast<unsigned>(std::max(IndexOfText(kTzxBitOrderTexts, params.Text(17)), 0)));
        appendWordLE(out_, static_cast<unsigned>(PauseWord(document_.GetPause(index), 0)));
        AppendTriple(out_, static_cast<std::uint32_t>(data.size()));
        out_ += data;
        return tz_ok;
    }

    std::uint8_t WriteC64Turbo(int index) {
        // As for 16h, the block is written in full but marks the state as old.
        const TParams params = ParamsOrDefaults(index);
        const std::string_view data = document_.GetBlockData(index);
        if (static_cast<std::int64_t>(data.size()) > kMaxTriple) return tz_invalidblocklength;
        state_.oldVersion = true;
        // A position text that is not found counts as index 0.
        const int position = std::max(IndexOfText(kTzxBitPositionTexts, params.Text(4)), 0);
        // The settings byte takes parameter 3 in bits 0-1, the position index shifted up by 2, and
        // parameter 5's low bit at bit 3.
        const int bits = (params.Byte(3, 0) & 3) | (position << 2) | ((params.Byte(5, 0) & 1) << 3);
        appendByte(out_, 0x17);
        // Fixed fields after the length add up to 2+2+1+2+1+1+1+2+1+2+3 = 18 bytes.
        appendDWordLE(out_, static_cast<std::uint32_t>(data.size() + 18));
        appendWordLE(out_, static_cast<unsigned>(params.Word(1, 0)));
        appendWordLE(out_, static_cast<unsigned>(params.Word(2, 0)));
        appendByte(out_, static_cast<unsigned>(bits));
        appendWordLE(out_, static_cast<unsigned>(params.Word(6, 0)));
        appendByte(out_, static_cast<unsigned>(params.Byte(7, 0)));
        appendByte(out_, static_cast<unsigned>(params.Byte(8, 8)));
        appendByte(out_, static_cast<unsigned>(std::max(IndexOfText(kTzxBitOrderTexts, params.Text(9)), 0)));
        appendWordLE(out_, static_cast<unsigned>(params.Word(10, 0)));
        appendByte(out_, static_cast<unsigned>(params.Byte(11, 0)));
        appendWordLE(out_, static_cast<unsigned>(PauseWord(document_.GetPause(index), 0)));
        AppendTriple(out_, static_cast<std::uint32_t>(data.size()));
        out_ += data;
        return tz_ok;
    }

    // ---- Flow control and texts ----

    // IDs 21h and 30h: one byte-counted text.
    std::uint8_t WriteTextBlock(int index, unsigned id) {
        // Shared by group start (21h) and text description (30h), which both hold one text.
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        // The ID is written before the length check; a text over 255 bytes fails the whole save
        // anyway.
        appendByte(out_, id);
        return AppendText(out_, params.Text(1));
    }

    // The signed distance from a block to the block number its parameter 1 names.
    std::uint8_t Offset(int index, const TParams& params, int& offset) const {
        // Block numbers are the document's shown numbers, not list indices. Example: block number
        // 10 naming target 7 gives -3.
        const auto target = params.Int(1);
        if (!target) return tz_internalerror;
        const std::int64_t value = *target - document_.GetBlockNumber(index);
        // Only offsets that fit a signed 16-bit field are accepted; others, like a missing target,
        // become an internal error.
        if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
            return tz_internalerror;
        offset = static_cast<int>(value);
        return tz_ok;
    }

    std::uint8_t WriteJump(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        int offset = 0;
        if (const std::uint8_t code = Offset(index, params, offset)) return code;
        appendByte(out_, 0x23);
        appendWordLE(out_, static_cast<unsigned>(offset));
        return tz_ok;
    }

    std::uint8_t WriteLoopStart(int index) {
        // The loop count is clamped into a word: a missing value gives 0.
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        appendByte(out_, 0x24);
        appendWordLE(out_, static_cast<unsigned>(Clamp(params.Int(1).value_or(0), 0, 0xFFFF)));
        return tz_ok;
    }

    std::uint8_t WriteCalls(int first, int last) {
        // The call count is a word, so at most 65535 calls fit.
        if (last - first + 1 > 0xFFFF) return tz_toomanycalls;
        // Offsets are collected first, so a bad entry ends the save before the ID is written.
        bytestring body;
        for (int i = first; i <= last; ++i) {
            TParams params;
            // Each block of the group must be a call block with readable parameters.
            if (TypeOf(i) != tzxcallblock || !Params(i, params)) return tz_internalerror;
            int offset = 0;
            if (const std::uint8_t code = Offset(i, params, offset)) return code;
            appendWordLE(body, static_cast<unsigned>(offset));
        }
        appendByte(out_, 0x26);
        appendWordLE(out_, static_cast<unsigned>(last - first + 1));
        out_ += body;
        return tz_ok;
    }

    std::uint8_t WriteSelections(int first, int last) {
        // The 28h entry count is a single byte.
        if (last - first + 1 > 0xFF) return tz_toomanyselections;
        bytestring body;
        // The body holds the count, then for each entry a signed word offset and a byte-counted
        // description; its total length goes in a word before it.
        appendByte(body, static_cast<unsigned>(last - first + 1));
        for (int i = first; i <= last; ++i) {
            TParams params;
            if (TypeOf(i) != tzxselectionblock || !Params(i, params)) return tz_internalerror;
            int offset = 0;
            if (const std::uint8_t code = Offset(i, params, offset)) return code;
            appendWordLE(body, static_cast<unsigned>(offset));
            if (const std::uint8_t code = AppendText(body, params.Text(2))) return code;
        }
        // The whole body, count included, must fit the 16-bit length field.
        if (body.size() > 0xFFFF) return tz_invalidblocklength;
        appendByte(out_, 0x28);
        appendWordLE(out_, static_cast<unsigned>(body.size()));
        out_ += body;
        return tz_ok;
    }

    std::uint8_t WriteMessage(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        appendByte(out_, 0x31);
        // Parameter 2, the time byte, is clamped to 0..255; parameter 1 is the text.
        appendByte(out_, static_cast<unsigned>(Clamp(params.Int(2).value_or(0), 0, 0xFF)));
        return AppendText(out_, params.Text(1));
    }

    // ---- Information blocks ----

    std::uint8_t WriteArchiveInfo(int first, int last) {
        // Count byte, then one (id, text) pair per block; the body length goes in a word before
        // it.
        if (last - first + 1 > 0xFF) return tz_toomanyarchiveitems;
        bytestring body;
        appendByte(body, static_cast<unsigned>(last - first + 1));
        for (int i = first; i <= last; ++i) {
            TParams params;
            if (TypeOf(i) != tzxarchiveblock || !Params(i, params)) return tz_internalerror;
            const std::string name = params.Text(1);
            // A known item name gives its ID; the "(%2.2x)" form keeps an ID with no name;
            // anything else is written as 0xFF.
            int id = FindTzxArchiveId(name);
            if (id < 0) id = HexByte(name);
            appendByte(body, static_cast<unsigned>(id < 0 ? 0xFF : id));
            if (const std::uint8_t code = AppendText(body, params.Text(2))) return code;
        }
        // The body, holding all entries and the count byte, must fit the 16-bit length field.
        if (body.size() > 0xFFFF) return tz_archivetoobig;
        appendByte(out_, 0x32);
        appendWordLE(out_, static_cast<unsigned>(body.size()));
        out_ += body;
        return tz_ok;
    }

    std::uint8_t WriteHardwareInfo(int first, int last) {
        // The 33h entry count is a single byte.
        if (last - first + 1 > 0xFF) return tz_toomanyhardware;
        bytestring body;
        for (int i = first; i <= last; ++i) {
            TParams params;
            if (TypeOf(i) != tzxhardwareblock || !Params(i, params)) return tz_internalerror;
            const std::string typeName = params.Text(1);
            const std::string idName = params.Text(2);
            // The older list is tried first, so a file needs 1.20 only when a name exists just in
            // the newer one.
            int type = FindTzxHardwareType(typeName, false);
            int id = type >= 0 ? FindTzxHardwareId(type, idName, false) : -1;
            if (type < 0 || id < 0) {
                // Names the older list lacks come from the newer one, which needs TZX 1.20.
                const int newType = FindTzxHardwareType(typeName, true);
                const int newId = newType >= 0 ? FindTzxHardwareId(newType, idName, true) : -1;
                // The newer list wins when it knows both names, or when the older one does not
                // know the type at all. Example: a type known to both but an ID only in the newer
                // list switches to the newer list and raises the level.
                if (newType >= 0 && (newId >= 0 || type < 0)) {
                    type = newType;
                    id = newId;
                    RaiseLevel(kTzxLevel120);
                }
                // Names neither list knows may still be hex bytes in the "(%2.2x)" form; failing
                // that, 0xFF is written below.
                if (type < 0) type = HexByte(typeName);
                if (id < 0) id = HexByte(idName);
            }
            int use = IndexOfText(kTzxHardwareUseTexts, params.Text(3));
            // A use text that is neither named nor hex becomes 0.
            if (use < 0) use = std::max(HexByte(params.Text(3)), 0);
            appendByte(body, static_cast<unsigned>(type < 0 ? 0xFF : type));
            appendByte(body, static_cast<unsigned>(id < 0 ? 0xFF : id));
            appendByte(body, static_cast<unsigned>(use));
        }
        appendByte(out_, 0x33);
        // The entry count is written as a byte before three bytes per entry.
        appendByte(out_, static_cast<unsigned>(last - first + 1));
        out_ += body;
        return tz_ok;
    }

    std::uint8_t WriteEmulationInfo(int first, int last) {
        // Flags (2), screen refresh delay (1), interrupt frequency (2), 3 reserved bytes; the
        // entries alone decide them.
        int flags = 0;
        // Each entry names either one flag, the screen refresh delay or the interrupt frequency;
        // any other name fails the save.
        int delay = 0;
        int frequency = 0;
        for (int i = first; i <= last; ++i) {
            TParams params;
            if (TypeOf(i) != tzxemulationblock || !Params(i, params)) return tz_internalerror;
            const std::string name = params.Text(1);
            const std::string value = params.Text(2);
            bool known = false;
            for (const TTzxEmulationFlag& flag : kTzxEmulationFlags) {
                // Flag names compare with SameText; the video sync flag takes its value from its
                // own text list, all others from the yes/no list.
                if (!SameText(flag.name, name)) continue;
                const int number = SameText(flag.name, kTzxVideoSyncFlagName) ? IndexOfText(kTzxVideoSyncTexts, value)
                                                                             : IndexOfText(kTzxYesNoTexts, value);
                // The text's index is masked to the flag's width and shifted to its first bit.
                flags |= (number & flag.mask) << flag.firstBit;
                known = true;
                break;
            }
            // Flags and the two values are all gathered before anything is written, so a later
            // entry overrides an earlier one with the same name.
            if (known) continue;
            if (SameText(name, kTzxScreenRefreshDelayName)) {
                // The value text is read as a parameter text of its own; a missing or out-of-range
                // delay gives 1.
                delay = TParams(value).Byte(1, 1);
            } else if (SameText(name, kTzxInterruptFrequencyName)) {
                // A missing or out-of-range frequency gives 50.
                frequency = TParams(value).Word(1, 50);
            } else {
                return tz_emulationinfo;
            }
        }
        // Checked after parsing, so a group with an unknown name fails in both passes.
        if (LeaveOutOldOnly()) return tz_ok;
        state_.oldVersion = true;
        appendByte(out_, 0x34);
        appendWordLE(out_, static_cast<unsigned>(flags));
        appendByte(out_, static_cast<unsigned>(delay));
        appendWordLE(out_, static_cast<unsigned>(frequency));
        // A byte and a word of zeros make up the three reserved bytes.
        appendByte(out_, 0);
        appendWordLE(out_, 0);
        return tz_ok;
    }

    std::uint8_t WriteSnapshot(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        const std::string text = params.Text(1);
        // The type byte is the index of the type's text.
        int type = IndexOfText(kTzxSnapshotTypeTexts, text);
        // The reader names every other type byte "unknown"; any of them reads back the same.
        if (type < 0 && SameText(text, kTzxUnknownSnapshotText)) type = static_cast<int>(kTzxSnapshotTypeTexts.size());
        // Any other text cannot be mapped to a type byte and fails the save.
        if (type < 0) return tz_snapshottype;
        const std::string_view data = document_.GetBlockData(index);
        if (static_cast<std::int64_t>(data.size()) > kMaxTriple) return tz_invalidblocklength;
        // Length checks come first, so an oversized snapshot fails in both passes rather than just
        // being dropped in the second.
        if (LeaveOutOldOnly()) return tz_ok;
        state_.oldVersion = true;
        appendByte(out_, 0x40);
        appendByte(out_, static_cast<unsigned>(type));
        AppendTriple(out_, static_cast<std::uint32_t>(data.size()));
        out_ += data;
        return tz_ok;
    }

    // ---- Custom info blocks (35h) ----

    std::uint8_t WriteCustom(std::string_view id, std::string_view body) {
        // The ID may be at most kTzxCustomIdLength characters and is padded with blanks to that
        // length.
        if (id.size() > kTzxCustomIdLength) return tz_customid;
        if (static_cast<std::int64_t>(body.size()) > kMaxDWord) return tz_invalidblocklength;
        appendByte(out_, 0x35);
        out_ += id;
        out_.append(kTzxCustomIdLength - id.size(), ' ');
        // A four-byte body length follows the padded ID.
        appendDWordLE(out_, static_cast<std::uint32_t>(body.size()));
        out_ += body;
        return tz_ok;
    }

    std::uint8_t WriteCustomInfo(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        // The ID is written untrimmed; only the comparison below trims it.
        const std::string id = params.Text(1);
        // Files below 1.20 read these ids as structured blocks; a block kept as it came (from
        // a newer file) may not fit that structure, so it goes into a file read generically.
        for (const std::string_view named :
             {kTzxCustomPokes, kTzxCustomInstructions, kTzxCustomScreen, kTzxCustomQuillwork, kTzxCustomPicture})
            if (SameText(Trim(id), named)) RaiseLevel(kTzxLevel120);
        // The block's data is written back unchanged as the body.
        return WriteCustom(id, document_.GetBlockData(index));
    }

    std::uint8_t WriteNamedCustom(int index, blocktypes type) {
        // Each of the four types is written as a custom info block with its own ID and a body
        // built from its parameters and data.
        const std::string_view data = document_.GetBlockData(index);
        bytestring body;
        std::string_view id;
        if (type == tzxasciiblock) {
            id = kTzxCustomInstructions;
            // Instructions keep their data as the body, with no prefix.
            body = data;
        } else if (type == tzxseparatescreensblock) {
            // The reader takes exactly one screen; other lengths would make the file unreadable.
            if (data.size() != static_cast<std::size_t>(kScreenLength)) {
                NotSaved();
                return tz_ok;
            }
            const TParams params = ParamsOrDefaults(index);
            const std::string text = params.Text(1);
            // The default screen text is written as an empty text.
            if (const std::uint8_t code = AppendText(body, SameText(text, kTzxDefaultScreenText) ? "" : text))
                return code;
            // Parameter 2, a byte with default 7, follows the text and comes before the screen
            // bytes.
            appendByte(body, static_cast<unsigned>(params.Byte(2, 7)));
            body += data;
            id = kTzxCustomScreen;
        } else {
            TParams params;
            if (!Params(index, params)) return tz_internalerror;
            const std::string text = params.Text(1);
            // Quillwork needs its description: an unreadable one fails the save, unlike a screen.
            if (type == tzxquillworkblock) {
                id = kTzxCustomQuillwork;
                if (const std::uint8_t code = AppendText(body, SameText(text, kTzxDefaultQuillworkTitle) ? "" : text))
                    return code;
            } else {
                id = kTzxCustomPicture;
                // The format byte comes before the text; a format text not in the list fails the
                // save.
                const int format = IndexOfText(kTzxPictureFormatTexts, params.Text(2));
                if (format < 0) return tz_picturetype;
                appendByte(body, static_cast<unsigned>(format));
                if (const std::uint8_t code = AppendText(body, SameText(text, kTzxDefaultPictureText) ? "" : text))
                    return code;
            }
            body += data;
        }
        // These custom IDs are read as structured blocks only below 1.20, so the block is marked
        // old.
        state_.oldVersion = true;
        return WriteCustom(id, body);
    }

    std::uint8_t WritePokes(int first, int last) {
        // The first block of the group is the list and holds the title; the rest are trainers,
        // each followed by its pokes.
        TParams listParams;
        if (!Params(first, listParams)) return tz_internalerror;
        struct TTrainer {
            int index;
            std::vector<int> pokes;
        };
        std::vector<TTrainer> trainers;
        // Example: list, trainer A, poke, poke, trainer B, poke gives two trainers with two pokes
        // and one poke.
        for (int i = first + 1; i <= last; ++i) {
            const blocktypes type = TypeOf(i);
            if (type == tzxtrainerblock) {
                if (trainers.size() >= 0xFF) return tz_toomanypokes;
                trainers.push_back({i, {}});
            } else if (type == tzxpokeblock) {
                // A poke before any trainer has no trainer to belong to.
                if (trainers.empty()) return tz_missingtrainer;
                // Both the trainer count and each trainer's poke count are single bytes, so 255 is
                // the limit for each.
                if (trainers.back().pokes.size() >= 0xFF) return tz_toomanypokes;
                trainers.back().pokes.push_back(i);
            } else {
                return tz_trainermismatch;
            }
        }
        bytestring body;
        if (const std::uint8_t code = AppendText(body, listParams.Text(1))) return code;
        // The body is the title, the trainer count, then per trainer its name (parameter 2), its
        // poke count and its pokes.
        appendByte(body, static_cast<unsigned>(trainers.size()));
        for (const TTrainer& trainer : trainers) {
            TParams params;
            if (!Params(trainer.index, params)) return tz_internalerror;
            if (const std::uint8_t code = AppendText(body, params.Text(2))) return code;
            appendByte(body, static_cast<unsigned>(trainer.pokes.size()));
            for (const int poke : trainer.pokes) {
                // params is reused for each poke; parameters are 1 address, 2 value, 3 page, 4
                // original value.
                if (!Params(poke, params)) return tz_internalerror;
                const std::string value = params.Text(2);
                const std::string page = params.Text(3);
                const std::string original = params.Text(4);
                int flags = 0;
                // "?" as page sets flag bit 3; otherwise the page number, clamped to 0..7, fills
                // the low bits.
                if (Trim(page) == "?") flags |= 8;
                else flags = static_cast<int>(Clamp(Number(page).value_or(0), 0, 7));
                // "?" as value or original sets bits 4 and 5, and that byte is written as 0.
                // Example: page "3", value "?", original "12" give flags 3|16 = 19, value 0 and
                // original 12.
                if (Trim(value) == "?") flags |= 16;
                if (Trim(original) == "?") flags |= 32;
                appendByte(body, static_cast<unsigned>(flags));
                // The address is clamped into a word, with 0 when missing.
                appendWordLE(body, static_cast<unsigned>(Clamp(params.Int(1).value_or(0), 0, 0xFFFF)));
                appendByte(body, static_cast<unsigned>(flags & 16 ? 0 : Clamp(Number(value).value_or(0), 0, 0xFF)));
                appendByte(body, static_cast<unsigned>(flags & 32 ? 0 : Clamp(Number(original).value_or(0), 0, 0xFF)));
            }
        }
        // Pokes are written as a custom info block that readers below 1.20 parse as structured, so
        // the block is marked old.
        state_.oldVersion = true;
        return WriteCustom(kTzxCustomPokes, body);
    }

    // ---- TZX 1.20 and 1.21 blocks ----

    std::uint8_t WriteCswRecording(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        const std::string_view rle = document_.GetBlockData(index);
        // The packer may change the compression; it starts as RLE.
        int compression = kCswRle;
        std::int64_t pulses = 0;
        bytestring packed;
        // The block's data is turned into the packed bytes, the pulse count and the chosen
        // compression.
        const std::uint8_t packCode = PackCswPulses(rle, compression, pulses, packed);
        if (packCode == cs_missingpulses && rle.empty()) {
            // A recording without pulses is kept as one.
            compression = kCswRle;
            pulses = 0;
            packed.clear();
        } else if (packCode != cs_ok) {
            return tz_cswwrite;
        }
        // Only RLE and Z-RLE can be stored in an 18h block.
        if (compression != kCswRle && compression != kCswZrle) return tz_cswcompression;
        // The block length adds 10 bytes of fields to the packed data, so the packed size must
        // leave room for them in the four-byte field.
        if (pulses > kMaxDWord || static_cast<std::int64_t>(packed.size()) > kMaxDWord - 10)
            return tz_invalidblocklength;
        RaiseLevel(kTzxLevel120);
        appendByte(out_, 0x18);
        // The 10 counted bytes are the pause word, a three-byte value, a compression byte and the
        // four-byte pulse count.
        appendDWordLE(out_, static_cast<std::uint32_t>(packed.size() + 10));
        appendWordLE(out_, static_cast<unsigned>(PauseWord(document_.GetPause(index), 0)));
        // Parameter 1 is clamped into the three-byte field, with 0 when missing.
        AppendTriple(out_, static_cast<std::uint32_t>(Clamp(params.Int(1).value_or(0), 0, kMaxTriple)));
        appendByte(out_, static_cast<unsigned>(compression));
        appendDWordLE(out_, static_cast<std::uint32_t>(pulses));
        out_ += packed;
        return tz_ok;
    }

    std::uint8_t WriteSignalLevel(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        // The level text must match an entry of kTzxSignalLevelTexts; its index is the byte
        // written.
        const int level = IndexOfText(kTzxSignalLevelTexts, Trim(params.Text(1)));
        if (level < 0) return tz_signallevel;
        RaiseLevel(kTzxLevel120);
        appendByte(out_, 0x2B);
        // The block length is always 1: a single level byte follows.
        appendDWordLE(out_, 1);
        appendByte(out_, static_cast<unsigned>(level));
        return tz_ok;
    }

    std::uint8_t WriteKcs(int index, blocktypes type) {
        // All values have defaults, so a 4Bh block is written even without a readable description.
        const TParams params = ParamsOrDefaults(index);
        const std::string_view data = document_.GetBlockData(index);
        // The length field adds 12 bytes of fields to the data.
        if (static_cast<std::int64_t>(data.size()) > kMaxDWord - 12) return tz_invalidblocklength;
        // The MSX types keep the fixed settings bytes 0x24 and 0x54; only the generic type
        // computes them.
        int zero = 0, one = 0, pilot = 0, pilotCount = 0, bitSettings = 0x24, byteSettings = 0x54;
        int pause = 0;
        if (type == tzxmsxheader || type == tzxmsxdata) {
            // For MSX headers the timing starts at parameter 4, for MSX data at parameter 2.
            const int base = type == tzxmsxheader ? 4 : 2;
            zero = params.Word(base, 1458);
            one = params.Word(base + 1, 729);
            pilot = params.Word(base + 2, 729);
            pilotCount = params.Word(base + 3, type == tzxmsxheader ? 30720 : 7680);
            pause = PauseWord(document_.GetPause(index), 1200);
        } else {
            zero = params.Word(1, 1458);
            one = params.Word(2, 729);
            pilot = params.Word(3, 729);
            pilotCount = params.Word(4, 24000);
            const int zeroPulses = params.Value(5, 8, 1, 16);
            const int onePulses = params.Value(6, 16, 1, 16);
            // Pulse counts go in the high and low nibbles, with 16 stored as 0. Example: defaults
            // 8 and 16 give 8*16 + 0 = 0x80.
            bitSettings = (zeroPulses < 16 ? zeroPulses : 0) * 16 + (onePulses < 16 ? onePulses : 0);
            // The byte settings pack parameters 7..10 into bits 6-7, 5, 3-4 and 2, with the bit
            // order index in the low bits; the defaults give 64 + 0 + 16 + 4 + 0 = 0x54.
            byteSettings = params.Value(7, 1, 0, 3) * 64 + params.Value(8, 0, 0, 1) * 32 +
                           params.Value(9, 2, 0, 3) * 8 + params.Value(10, 1, 0, 1) * 4 +
                           std::max(IndexOfText(kTzxBitOrderTexts, params.Text(11)), 0);
            pause = PauseWord(document_.GetPause(index), kDefaultPause);
        }
        RaiseLevel(kTzxLevel121);
        appendByte(out_, 0x4B);
        // 12 bytes of fields follow the length: five words and two settings bytes.
        appendDWordLE(out_, static_cast<std::uint32_t>(data.size() + 12));
        appendWordLE(out_, static_cast<unsigned>(pause));
        appendWordLE(out_, static_cast<unsigned>(pilot));
        appendWordLE(out_, static_cast<unsigned>(pilotCount));
        appendWordLE(out_, static_cast<unsigned>(zero));
        appendWordLE(out_, static_cast<unsigned>(one));
        appendByte(out_, static_cast<unsigned>(bitSettings));
        appendByte(out_, static_cast<unsigned>(byteSettings));
        out_ += data;
        return tz_ok;
    }

    // A block the reader did not know, written back as it came.
    std::uint8_t WriteExceptionRule(int index) {
        TParams params;
        if (!Params(index, params)) return tz_internalerror;
        // The block's ID is stored as a hex byte in parameter 1; a text that does not parse is an
        // internal error.
        const int id = HexByte(params.Text(1));
        if (id < 0) return tz_internalerror;
        const std::string_view data = document_.GetBlockData(index);
        if (static_cast<std::int64_t>(data.size()) > kMaxDWord) return tz_invalidblocklength;
        bytestring body;
        // The body is rebuilt as a four-byte length followed by the data, the general shape of
        // newer block types.
        appendDWordLE(body, static_cast<std::uint32_t>(data.size()));
        body += data;
        // For an ID defined from 1.20 on, a body a newer reader accepts raises the level. A body
        // it refuses is treated as a 1.13-only block, kept in the first pass and dropped in the
        // second.
        if (id == 0x18 || id == 0x19 || id == 0x2B || id == 0x4B) {
            // A block of a newer version becomes readable in a file of that version.
            if (NewerReaderAccepts(id, body))
                RaiseLevel(id == 0x4B ? kTzxLevel121 : kTzxLevel120);
            else if (LeaveOutOldOnly())
                return tz_ok;
        } else if (id == 0x16 || id == 0x17 || id == 0x34 || id == 0x40) {
            // IDs that only older versions define mean something else there (a 34h of 1.13
            // has no length field), so such a block can only stay unknown in a newer file.
            RaiseLevel(kTzxLevel120);
        }
        // Any other ID is written as it came, with no version change.
        appendByte(out_, static_cast<unsigned>(id));
        out_ += body;
        return tz_ok;
    }

    // ---- Generalized data (19h) ----

    // The symbol definitions of blocks first..last, padded to a common pulse count that is at
    // least `declared` (the count the header shows, so an unchanged block keeps its layout).
    std::uint8_t ReadSymbols(int first, int last, int declared, std::vector<TSymbol>& symbols, int& maxPulses) {
        // Example: declared 2 with symbols of one pulse (600) and three pulses (600, 1200, 300)
        // pads both to 3, the first becoming 600, 0, 0.
        symbols.clear();
        // A declared count outside 0..255, including the -1 given when absent, is ignored.
        maxPulses = declared >= 0 && declared <= 0xFF ? declared : 0;
        for (int i = first; i <= last; ++i) {
            TParams params;
            // A symbol block without readable parameters counts as an empty symbol.
            if (!Params(i, params)) return tz_emptysymbol;
            TSymbol symbol;
            symbol.flags = IndexOfText(kTzxPolarityTexts, Trim(params.Text(2)));
            if (symbol.flags < 0) return tz_polarity;
            const std::string pulseText = params.Text(3);
            for (const std::string_view item : ListItems(pulseText)) {
                const auto pulse = Number(item);
                if (!pulse || *pulse < 0 || *pulse > 0xFFFF) return tz_pulsevalue;
                // A symbol's pulse count must fit the byte field npp or npd.
                if (symbol.pulses.size() >= 0xFF) return tz_toomanypulses;
                symbol.pulses.push_back(static_cast<int>(*pulse));
            }
            maxPulses = std::max(maxPulses, static_cast<int>(symbol.pulses.size()));
            symbols.push_back(std::move(symbol));
        }
        // Every symbol must have the same number of pulse words, since the header gives a single
        // count for the table.
        for (TSymbol& symbol : symbols) symbol.pulses.resize(static_cast<std::size_t>(maxPulses), 0);
        return tz_ok;
    }

    // Each symbol is its flags byte followed by exactly maxPulses words; the caller writes that
    // count into the 19h header so a reader knows the width.
    static void AppendSymbols(bytestring& body, const std::vector<TSymbol>& symbols) {
        for (const TSymbol& symbol : symbols) {
            appendByte(body, static_cast<unsigned>(symbol.flags));
            for (const int pulse : symbol.pulses) appendWordLE(body, static_cast<unsigned>(pulse));
        }
    }

    // A pilot/sync stream text like "#0 *3223, #1, #2".
    static std::uint8_t ParseStream(std::string_view text, int alphabet, std::vector<TStreamItem>& items) {
        // Example: "#0 *3223, #1, #2" with an alphabet of 3 gives (0, 3223), (1, 1), (2, 1).
        items.clear();
        for (const std::string_view item : ListItems(text)) {
            if (item.empty() || item.front() != '#') return tz_symbolstring;
            const std::string_view rest = item.substr(1);
            const std::size_t star = rest.find('*');
            const auto symbol = Number(rest.substr(0, star));
            std::optional<std::int64_t> repeats = std::int64_t{1};
            if (star != std::string_view::npos) repeats = Number(rest.substr(star + 1));
            if (!symbol || !repeats) return tz_symbolstring;
            // The symbol must index the alphabet just read; repeats must fit the 16-bit field, and
            // 0 is accepted.
            if (*symbol < 0 || *symbol >= alphabet || *repeats < 0 || *repeats > 0xFFFF) return tz_symbolindex;
            items.push_back({static_cast<int>(*symbol), static_cast<int>(*repeats)});
        }
        // An empty stream text has no items and fails.
        return items.empty() ? tz_missingsymbol : tz_ok;
    }

    // The group is checked first; counts gives, per section, whether its header is present and how
    // many symbol blocks follow. Blocks run in order: sync header, its symbols and the stream
    // block, then data header, its symbols and the data block, with index moving past each.
    std::uint8_t WriteGeneralized(int first, int last) {
        std::array<int, 6> counts{};
        if (const std::uint8_t code = GeneralizedGroupCode(CheckGeneralizedGroup(document_, first, last, counts)))
            return code;
        RaiseLevel(kTzxLevel120);
        bytestring body;
        int index = first;
        int pause = -1;
        std::int64_t totp = 0;
        int npp = 0;
        int asp = 0;
        // The sync section's alphabet size is its symbol count, and totp counts stream entries,
        // not pulses.
        if (counts[0] == 1) {
            const int header = index++;
            TParams headerParams;
            if (!Params(header, headerParams)) return tz_internalerror;
            std::vector<TSymbol> symbols;
            if (const std::uint8_t code =
                    ReadSymbols(index, index + counts[1] - 1, headerParams.Value(2, -1, 0, 0xFF), symbols, npp))
                return code;
            index += counts[1];
            TParams streamParams;
            if (!Params(index, streamParams)) return tz_emptystream;
            std::vector<TStreamItem> stream;
            // Stream entries may only name symbols of this section's table.
            if (const std::uint8_t code = ParseStream(streamParams.Text(1), counts[1], stream)) return code;
            ++index;
            asp = counts[1];
            totp = static_cast<std::int64_t>(stream.size());
            if (totp > kMaxDWord) return tz_invalidblocklength;
            AppendSymbols(body, symbols);
            for (const TStreamItem& item : stream) {
                appendByte(body, static_cast<unsigned>(item.symbol));
                appendWordLE(body, static_cast<unsigned>(item.repeats));
            }
            const int shown = document_.GetPause(header);
            // A pause outside the word range is ignored; when both headers have a valid pause, the
            // data header's wins.
            if (shown >= 0 && shown <= 0xFFFF) pause = shown;
            // The header's shown values are compared with the written totp and npp.
            NoteHeaderValues(header, tzxgeneralizedsync, headerParams, {totp, npp});
        }
        std::int64_t totd = 0;
        int npd = 0;
        int asd = 0;
        if (counts[3] == 1) {
            const int header = index++;
            TParams headerParams;
            if (!Params(header, headerParams)) return tz_internalerror;
            // A data section needs at least two symbols; this also keeps bits at 1 or more for the
            // division below.
            if (counts[4] < 2) return tz_notenoughsymbols;
            std::vector<TSymbol> symbols;
            if (const std::uint8_t code =
                    ReadSymbols(index, index + counts[4] - 1, headerParams.Value(2, -1, 0, 0xFF), symbols, npd))
                return code;
            index += counts[4];
            asd = counts[4];
            int bits = 0;
            while ((1 << bits) < asd) ++bits;
            const std::string_view data = document_.GetBlockData(index);
            // Example: 10 data bytes with 3-bit symbols hold 80 / 3 = 26 symbols.
            const std::int64_t available = static_cast<std::int64_t>(data.size()) * 8 / bits;
            const auto declared = headerParams.Int(1);
            // A declared count caps the symbols read but cannot exceed what the data holds; a
            // negative or missing one takes all.
            totd = declared && *declared >= 0 ? std::min(*declared, available) : available;
            if (totd > kMaxDWord) return tz_invalidblocklength;
            // Rounded up to whole bytes: 26 symbols of 3 bits take 78 bits, so 10 bytes; bytes
            // beyond are not written.
            const std::int64_t dataBytes = (totd * bits + 7) / 8;
            AppendSymbols(body, symbols);
            body += data.substr(0, static_cast<std::size_t>(dataBytes));
            const int shown = document_.GetPause(header);
            if (shown >= 0 && shown <= 0xFFFF) pause = shown;
            // The data header's shown values are total symbols, pulses per symbol, total bits and
            // bits per symbol.
            NoteHeaderValues(header, tzxgeneralizeddata, headerParams, {totd, npd, totd * bits, bits});
        }
        // With neither section present, nothing is written.
        if (body.empty()) return tz_ok;
        if (static_cast<std::int64_t>(body.size()) > kMaxDWord - 14) return tz_invalidblocklength;
        appendByte(out_, 0x19);
        // The 14 bytes of fields counted are the pause word, totp (4), npp, asp, totd (4), npd and
        // asd.
        appendDWordLE(out_, static_cast<std::uint32_t>(body.size() + 14));
        appendWordLE(out_, static_cast<unsigned>(pause < 0 ? 0 : pause));
        appendDWordLE(out_, static_cast<std::uint32_t>(totp));
        appendByte(out_, static_cast<unsigned>(npp));
        // Alphabet sizes go in a byte; a size of 256 is stored as 0.
        appendByte(out_, static_cast<unsigned>(asp & 0xFF));
        appendDWordLE(out_, static_cast<std::uint32_t>(totd));
        appendByte(out_, static_cast<unsigned>(npd));
        appendByte(out_, static_cast<unsigned>(asd & 0xFF));
        out_ += body;
        return tz_ok;
    }

    // Records a new description 2 for a generalized header whose shown values differ from the
    // ones written.
    void NoteHeaderValues(int header, blocktypes type, const TParams& shown, const std::vector<std::int64_t>& values) {
        bool same = true;
        // A value missing from the shown header never equals a written one, so such a header
        // always gets an update.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (shown.Int(static_cast<int>(i) + 1) != values[i]) same = false;
        if (same) return;
        TFormatArgs args;
        for (const std::int64_t value : values) args.emplace_back(value);
        // Only the second string of the formatted description is kept; updates are applied to the
        // document after a successful save.
        state_.headerUpdates.push_back({header, TSpectrumFile::FormatDescription(type, args).second});
    }

    // ---- Meta blocks ----

    std::uint8_t WriteMetaBlock(int index) {
        const std::string_view data = document_.GetBlockData(index);
        // An empty meta block or one nested kMaxMetaDepth deep fails the save.
        if (data.empty() || depth_ >= kMaxMetaDepth) return tz_metablock;
        TSpectrumFile inner;
        // The meta block's data is read as a separate block list.
        if (ReadMetaFile(inner, data, false) != mf_ok) return tz_metablock;
        TTzxWriteState innerState;
        // The inner writer starts from the outer flags and level so the shared pass behaves the
        // same inside.
        innerState.versionLevel = state_.versionLevel;
        innerState.oldVersion = state_.oldVersion;
        innerState.notAllSaved = state_.notAllSaved;
        innerState.convertedPause = state_.convertedPause;
        // Shares out_ and pass_, so inner blocks are written in place and the second pass drops
        // old-only blocks inside meta blocks too; no progress is shown for them.
        const std::uint8_t code = TTzxWriter(inner, out_, innerState, pass_, depth_ + 1).Run(nullptr);
        // Header updates of the inner writer are not carried back: they index blocks of the inner
        // list.
        state_.versionLevel = innerState.versionLevel;
        state_.oldVersion = innerState.oldVersion;
        state_.notAllSaved = innerState.notAllSaved;
        state_.convertedPause = innerState.convertedPause;
        return code;
    }
};

}  // namespace

// Only the blocks, in one pass, with no TZX header and no version patch; state is not reset, so it
// adds to what the caller passes in.
std::uint8_t WriteTzxBlocks(const TSpectrumFile& document, bytestring& out, TTzxWriteState& state,
                            TUserInterface* progress) {
    TPass pass;
    return TTzxWriter(document, out, state, pass, 0).Run(progress);
}

// Writes the whole file, running a second pass when needed, and reports any failure through the
// options' interface.
std::uint8_t SaveTzx(const TSpectrumFile& document, bytestring& out, TTzxWriteState& state,
                     const TSaveOptions& options) {
    // The file is about the blocks' bytes and a few bytes of each block's fields: reserved at
    // once, it is written without growing (and copying) on the way.
    std::size_t estimate = kTzxHeaderSize;
    // 20 bytes per block allow for its ID and fields.
    for (int i = 0; i < document.GetBlockCount(); ++i) estimate += document.GetBlockData(i).size() + 20;
    const auto write = [&](TPass& pass) {
        // Each pass starts afresh, so the second pass's state and output replace the first.
        state = TTzxWriteState{};
        out.clear();
        out.reserve(estimate);
        out += kTzxSignature;
        appendByte(out, kTzxEndOfText);
        // The header is written as version 1.13; the minor byte is corrected after the blocks are
        // known.
        appendByte(out, 1);
        appendByte(out, 13);
        return TTzxWriter(document, out, state, pass, 0).Run(options.ui);
    };
    TPass pass;
    std::uint8_t code = write(pass);
    // A second pass is only worth it when the file must be newer than 1.13 and a 1.13-only block
    // went into it.
    if (code == tz_ok && state.versionLevel > kTzxLevel113 && pass.wroteOldOnly) {
        TPass again;
        again.leaveOutOldOnly = true;
        code = write(again);
    }
    if (code == tz_ok && state.versionLevel > kTzxLevel113) {
        // The minor version byte is the last header byte; level 1.20 writes 20, anything higher
        // writes 21.
        out[kTzxHeaderSize - 1] = static_cast<char>(state.versionLevel == kTzxLevel120 ? 20 : 21);
        // Blocks marked old are read differently by newer readers, so a newer file holding them is
        // reported as not all saved.
        if (state.oldVersion) state.notAllSaved = true;
    }
    // A failing code is reported once, after all passes.
    if (code != tz_ok) ReportError(options.ui, options.showErrors, std::string(TzxErrorMessage(code)));
    return code;
}

// The document is const here, so the header updates collected during the save are discarded.
std::uint8_t SaveTzx(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    TTzxWriteState state;
    const std::uint8_t code = SaveTzx(document, out, state, options);
    notAllSaved = state.notAllSaved;
    return code;
}

// Header updates are applied only after a successful save, so a failed save leaves the document
// unchanged.
std::uint8_t SaveTzx(TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    TTzxWriteState state;
    const std::uint8_t code = SaveTzx(static_cast<const TSpectrumFile&>(document), out, state, options);
    notAllSaved = state.notAllSaved;
    if (code == tz_ok) ApplyHeaderUpdates(document, state.headerUpdates);
    return code;
}

// All descriptions are set within one update bracket; an empty list returns before opening it.
void ApplyHeaderUpdates(TSpectrumFile& document, const std::vector<TTzxHeaderUpdate>& updates) {
    if (updates.empty()) return;
    TUpdateBracket bracket(document);
    for (const TTzxHeaderUpdate& update : updates) document.SetDescription2(update.index, update.description2);
}

}  // namespace qw
