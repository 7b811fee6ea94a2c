/*
 * Turns PZX bytes into the blocks of a TSpectrumFile and turns those blocks back into PZX bytes.
 * LoadPzx cuts the file into tagged chunks and hands them in order to TPzxReader. The reader
 * either keeps the PZX shapes as they are or, when converting, makes TZX-style blocks (tape
 * records, turbo and pure-data additions, direct recordings, generalized data, pulse blocks) and
 * adds signal-level blocks wherever the level a PZX block starts at differs from the level
 * TPzxWriter would reach. TPzxWriter walks the document's block groups and single blocks, collects
 * pulses in a TPulseList, and turns them into a PULS block before it writes any other block. The
 * reader produces only shapes the writer plays back as the same signal.
 */
#include "library/pzx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/userinterface.h"
#include "library/blocktypes.h"
#include "library/csw.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/tzx.h"

namespace qw {

namespace {

// Indexed by the pz_ result codes through PzxErrorMessage, so each entry must stay at its code's
// position. LoadPzx and SavePzx show the text only for codes from pz_readerror upward.
constexpr std::array<std::string_view, 46> kPzxMessages = {
    "",
    "",
    "File read error!",
    "Unexpected end of file!",
    "Missing version number in PZXT header!",
    "Unsupported PZX version!",
    "Bad pause block!",
    "Bad stop block!",
    "Bad pulse block!",
    "Internal error!",
    "Bad data header!",
    "Pulse symbol not found!",
    "Too many pulse symbols!",
    "Invalid block type!",
    "Invalid header length!",
    "Invalid block length!",
    "File write error!",
    "Invalid additional block info!",
    "Invalid signal level!",
    "Too many archive info entries!",
    "Data block too large!",
    "Last bits value does not match to data block!",
    "Bad tail pulses!",
    "Bad pulse count!",
    "Bad pulse value (max. 65535)!",
    "Browse point too big!",
    "Illegal polarity value!",
    "Too many pulses (max. 255)!",
    "Illegal pulse value (0..65535)!",
    "Not enough pulse symbols!",
    "Empty pilot/sync symbol!",
    "Invalid or incomplete generalized block!",
    "Too many pilot sync symbols (max. 256)!",
    "Too many generalized sync definitions!",
    "Needs only one data stream!",
    "Too many data symbols (max. 256)!",
    "Too many generalized data definitions!",
    "Needs only one sync data stream!",
    "Bad generalized symbol index!",
    "Illegal generalized symbol string!",
    "Missing generalized symbol!",
    "Empty pilot/sync data stream!",
    "Bad or incomplete CSW pulses!",
    "Bad CSW sampling rate!",
    "Number of CSW pulses do not match!",
    "No PZXT header: not a PZX file!",
};

// The top bit of a DATA block's bit count and of a PAUS duration gives the level the block starts
// at. The low 31 bits hold the value.
constexpr std::uint32_t kLevelBit = 0x80000000u;
// The longest duration one PULS entry or one PAUS block can hold. Longer pulses and pauses are
// split into parts of this size.
constexpr std::int64_t kMaxDuration = 0x7FFFFFFF;
// The largest repeat count of one PULS entry, which has 15 bits for it. Longer runs are split into
// several entries.
constexpr int kMaxRun = 0x7FFF;
// Every PZX block starts with a 4-byte tag and a 4-byte little-endian body size.
constexpr std::size_t kBlockHeaderSize = 8;

// Standard ROM timing.
constexpr int kPilotPulse = 2168;
constexpr int kSync1 = 667;
constexpr int kSync2 = 735;
constexpr int kZeroPulse = 855;
constexpr int kOnePulse = 1710;
constexpr int kHeaderPilotCount = 8063;
constexpr int kDataPilotCount = 3223;
// IsStandardPilot accepts a 2168 T-state pilot only when its pulse count is in this range, which
// holds both the header count and the data count.
constexpr int kMinStandardPilot = 3000;
constexpr int kMaxStandardPilot = 9000;
// A pilot shorter than this is not taken as the pilot of a turbo record, so its pulses stay a
// pulse block.
constexpr int kMinTurboPilot = 256;
// The tail pulse the writer adds after a record's DATA block when a pause follows. The reader
// folds a PAUS into a record only after a DATA block with this tail.
constexpr int kRecordTail = 945;
// The tail pulse the writer adds after direct recordings and generalized data when a pause
// follows.
constexpr int kLongTail = 3500;
constexpr int kDefaultPause = 1000;
constexpr int kDefaultSampleTStates = 79;
constexpr std::int64_t kCswClock = 3500000;
// Pulses of one TZX pulse block.
constexpr std::int64_t kMaxBlockPulses = 255;

constexpr std::string_view kTagInfo = "PZXT";
constexpr std::string_view kTagPulses = "PULS";
constexpr std::string_view kTagData = "DATA";
constexpr std::string_view kTagPause = "PAUS";
constexpr std::string_view kTagBrowse = "BRWS";
constexpr std::string_view kTagStop = "STOP";

// Formats a symbol's pulse lengths as "855, 855". WritePzxData and the generalized-data reader
// split this text again with ListItems.
std::string JoinNumbers(const std::vector<int>& values) {
    std::string text;
    for (const int value : values) {
        if (!text.empty()) text += ", ";
        text += std::to_string(value);
    }
    return text;
}

// Writes "2168 *3" for three pulses of 2168 T-states and "667" for a single pulse. This is the
// item form that WritePulses parses back.
std::string PulseItem(std::uint32_t duration, std::uint32_t count) {
    std::string item = std::to_string(duration);
    if (count != 1) item += " *" + std::to_string(count);
    return item;
}

// ---------------------------------------------------------------------------------------------
// Reading

struct TChunk {
    // Both fields are views into the bytes given to LoadPzx, so those bytes must outlive the
    // reader.
    std::string_view tag;
    std::string_view body;
};

// One PULS entry: `count` pulses of `duration` T-states each. A pulse of duration 0 toggles the
// level with no time passing.
struct TPulsePair {
    std::uint32_t count = 1;
    std::uint32_t duration = 0;
};

// The entries of a PULS body; false when an entry lacks a word.
bool DecodePulses(std::string_view body, std::vector<TPulsePair>& pairs) {
    // Each entry is one to three little-endian words. A first word above 0x8000 carries a count in
    // its low 15 bits. A word of 0x8000 or more (the first word or the one after the count) is the
    // high half of a 31-bit duration, and the next word is the low half. For example, 0x8003,
    // 0x0878 gives 3 pulses of 2168. 0x8000, 0x9C40 gives one pulse of 40000. A first word of
    // exactly 0x8000 is therefore a duration, not a count.
    pairs.clear();
    std::size_t position = 0;
    const auto word = [&](std::uint32_t& value) {
        // Checked before reading, so a body that stops partway through an entry fails instead of
        // reading past its end.
        if (body.size() - position < 2) return false;
        value = getWordLE(body, position);
        position += 2;
        return true;
    };
    while (position < body.size()) {
        TPulsePair pair;
        std::uint32_t value = 0;
        if (!word(value)) return false;
        if (value > 0x8000) {
            pair.count = value & 0x7FFF;
            if (!word(value)) return false;
        }
        if (value >= 0x8000) {
            std::uint32_t low = 0;
            if (!word(low)) return false;
            value = ((value & 0x7FFF) << 16) | low;
        }
        pair.duration = value;
        pairs.push_back(pair);
    }
    return true;
}

// A decoded DATA block. `data` views the block's body. `lastBits` (1..8) is the number of bits
// played from the last byte.
struct TDataBlock {
    bool high = false;
    std::uint32_t bits = 0;
    int tail = 0;
    std::vector<int> zero;
    std::vector<int> one;
    std::string_view data;
    int lastBits = 8;
};

// A DATA body; false when its header is incomplete or the data length does not match the bits.
bool DecodeData(std::string_view body, TDataBlock& block) {
    // Layout: a dword of bit count and level, a word of tail pulse, the two symbol sizes as bytes,
    // then that many 16-bit pulses for each symbol, then the data bytes.
    if (body.size() < 8) return false;
    const std::uint32_t count = getDWordLE(body, 0);
    block.high = (count & kLevelBit) != 0;
    block.bits = count & ~kLevelBit;
    block.tail = getWordLE(body, 4);
    const std::size_t p0 = byteAt(body, 6);
    const std::size_t p1 = byteAt(body, 7);
    // For example, two pulses per symbol give a header of 8 + 2 * 4 = 16 bytes.
    const std::size_t header = 8 + 2 * (p0 + p1);
    if (body.size() < header) return false;
    block.zero.clear();
    block.one.clear();
    for (std::size_t i = 0; i < p0; ++i) block.zero.push_back(getWordLE(body, 8 + 2 * i));
    for (std::size_t i = 0; i < p1; ++i) block.one.push_back(getWordLE(body, 8 + 2 * (p0 + i)));
    // Computed in 64 bits so a bit count close to 2^31 cannot overflow. For example, 19 bits need
    // 3 bytes, and the last byte plays 3 of its bits.
    const std::uint64_t dataBytes = (std::uint64_t{block.bits} + 7) / 8;
    if (body.size() - header != dataBytes) return false;
    block.data = body.substr(header);
    block.lastBits = (block.bits & 7) != 0 ? static_cast<int>(block.bits & 7) : 8;
    return true;
}

// The shape of a standard or turbo bit: two equal pulses, as the ROM loader plays them.
bool TwoEqualPulses(const std::vector<int>& symbol) { return symbol.size() == 2 && symbol[0] == symbol[1]; }

// The pulses that `bits` bits of `data` play (each bit its symbol's pulses) and the tail, if
// any: each toggles the level, so their count tells the level after a DATA block.
std::uint64_t PlayedPulses(std::string_view data, std::uint64_t bits, std::size_t zeroPulses, std::size_t onePulses,
                           std::int64_t tail) {
    // Counts one bits in whole bytes, then in the top bits%8 bits of the partial byte. For
    // example, with 12 bits over the bytes 0xFF and 0xF0, this counts 8 ones, then 0xF0 >> 4 gives
    // 4 more. With two pulses per symbol, 16 bits and a tail, the result is 32 + 1 = 33, an odd
    // number, so the level ends opposite to where it started.
    std::uint64_t ones = 0;
    const std::uint64_t whole = bits / 8;
    for (std::uint64_t k = 0; k < whole; ++k) ones += static_cast<unsigned>(std::popcount(byteAt(data, k)));
    if (bits % 8 != 0)
        ones += static_cast<unsigned>(std::popcount(static_cast<std::uint8_t>(byteAt(data, whole) >> (8 - bits % 8))));
    return ones * onePulses + (bits - ones) * zeroPulses + (tail > 0 ? 1 : 0);
}

// The level of the last sample of a direct recording, where the signal stays after it.
bool LastSampleHigh(std::string_view data, int lastBits) {
    // The last played bit is bit 8 - lastBits of the final byte, counted from the least
    // significant bit. An empty recording counts as low.
    return !data.empty() && ((byteAt(data, data.size() - 1) >> (8 - lastBits)) & 1) != 0;
}

// The level after a DATA block.
bool LevelAfter(const TDataBlock& block) {
    // The starting level, flipped when an odd number of edges are played.
    return block.high != ((PlayedPulses(block.data, block.bits, block.zero.size(), block.one.size(), block.tail) & 1) != 0);
}

// Accepts the pilot 2168 *N, 667, 735 with N in 3000..9000. It may begin with one leading
// zero-length entry, which a PULS block uses to start high. An empty list wraps the size
// difference and is refused by the count check.
bool IsStandardPilot(const std::vector<TPulsePair>& pairs) {
    std::size_t s = 0;
    if (pairs.size() == 4 && pairs[0].duration == 0) s = 1;
    if (pairs.size() - s != 3) return false;
    return pairs[s].duration == kPilotPulse && pairs[s].count >= kMinStandardPilot &&
           pairs[s].count <= kMaxStandardPilot && pairs[s + 1].count == 1 && pairs[s + 1].duration == kSync1 &&
           pairs[s + 2].count == 1 && pairs[s + 2].duration == kSync2;
}

bool IsStandardData(const TDataBlock& data) {
    return data.lastBits == 8 && data.zero == std::vector<int>{kZeroPulse, kZeroPulse} &&
           data.one == std::vector<int>{kOnePulse, kOnePulse};
}

struct TTurboPilot {
    std::uint32_t pulse = 0;
    std::uint32_t count = 0;
    std::uint32_t sync1 = 0;
    std::uint32_t sync2 = 0;
};

// A pilot tone of at least 256 pulses followed by two sync pulses (one pair of two, or two
// single pulses), optionally after a zero pulse that starts the block at the high level.
bool IsTurboPilot(const std::vector<TPulsePair>& pairs, TTurboPilot& pilot) {
    // `s` skips a leading zero-length entry. That entry's count parity decides the starting level,
    // which Pulses checks when calling StartAt.
    const std::size_t s = !pairs.empty() && pairs[0].duration == 0 ? 1 : 0;
    const std::size_t n = pairs.size() - s;
    if (n != 2 && n != 3) return false;
    const TPulsePair& tone = pairs[s];
    // Pulse lengths must fit the 16-bit parameters of a turbo data block.
    if (tone.count < kMinTurboPilot || tone.duration > 0xFFFF) return false;
    pilot.pulse = tone.duration;
    pilot.count = tone.count;
    if (n == 2) {
        if (pairs[s + 1].count != 2) return false;
        pilot.sync1 = pilot.sync2 = pairs[s + 1].duration;
    } else {
        if (pairs[s + 1].count != 1 || pairs[s + 2].count != 1) return false;
        pilot.sync1 = pairs[s + 1].duration;
        pilot.sync2 = pairs[s + 2].duration;
    }
    return pilot.sync1 <= 0xFFFF && pilot.sync2 <= 0xFFFF;
}

class TPzxReader {
public:
    // `chunks` is kept by reference and must stay alive and unchanged while the reader is used.
    // `convert` chooses TZX-style blocks over the PZX-style ones.
    TPzxReader(TSpectrumFile& document, bool convert, const std::vector<TChunk>& chunks)
        : doc_(document), convert_(convert), chunks_(chunks) {}

    // Reads the block at `index` (and the blocks it consumes), moving `index` past them.
    std::uint8_t Read(std::size_t& index) {
        // Each handler may consume later chunks by advancing next_. A PULS block can take the DATA
        // block after it, and a DATA block can take the PAUS after it. The caller's index jumps
        // past all of them.
        const TChunk& chunk = chunks_[index];
        next_ = index + 1;
        std::uint8_t code = pz_ok;
        if (chunk.tag == kTagInfo) code = Info(chunk.body);
        else if (chunk.tag == kTagPulses) code = Pulses(chunk.body);
        else if (chunk.tag == kTagData) code = Data(chunk.body);
        else if (chunk.tag == kTagPause) code = Pause(chunk.body);
        else if (chunk.tag == kTagStop) code = Stop(chunk.body);
        else if (chunk.tag == kTagBrowse) doc_.AddInfoBlock(browsepoint, {std::string(chunk.body)});
        else Unknown(chunk);
        index = next_;
        return code;
    }

private:
    TSpectrumFile& doc_;
    bool convert_;
    const std::vector<TChunk>& chunks_;
    // Index of the next chunk not yet consumed. Read sets it, and handlers move it forward.
    std::size_t next_ = 0;
    // Converting, the level the writer will stand at after the blocks read so far. A PZX block
    // starts at a level of its own (PULS low, DATA and PAUS as they say), where the writer goes
    // on from the level before; where the two differ, a signal level block says so.
    bool high_ = false;

    bool NextIs(std::string_view tag) const { return next_ < chunks_.size() && chunks_[next_].tag == tag; }

    // The milliseconds of a sound PAUS block after `data`, which is consumed; else 0. Only what
    // the writer gives back the same way becomes the block's pause: after the tail pulse the
    // writer plays before a pause (`writerTail`), and at most 65535 ms (what a block's pause
    // holds); anything else stays a pause block of its own.
    int TakePause(const TDataBlock& data, int writerTail) {
        // Only a PAUS of exactly 4 bytes that comes directly after the DATA block qualifies. Its
        // level bit is ignored here.
        if (!NextIs(kTagPause) || chunks_[next_].body.size() != 4) return 0;
        const int ms = PauseMs(chunks_[next_].body);
        // A PAUS shorter than one millisecond gives 0 here. It is still consumed below, so it adds
        // no block at all.
        if (ms > 0xFFFF || (ms > 0 && data.tail != writerTail)) return 0;
        ++next_;
        if (ms > 0) high_ = false;  // the writer plays a pause at the low level
        return ms;
    }

    // Makes the writer stand at `high` before the next block.
    void StartAt(bool high) {
        if (high == high_) return;
        // kTzxSignalLevelTexts holds the level texts, with index 1 for high. WriteSignalLevel
        // reads the same text back into the writer's level.
        doc_.AddInfoBlock(cswsetsignallevel, {kTzxSignalLevelTexts[high ? 1 : 0]});
        high_ = high;
    }

    // The pause after a record's DATA block; `tail` tells that its tail pulse needs a pulse
    // block of its own, as the writer plays a tail only before a pause.
    int RecordPause(const TDataBlock& data, bool& tail) {
        // Set before TakePause, which lowers the level again when a sound pause is taken.
        high_ = LevelAfter(data);
        const int pause = TakePause(data, kRecordTail);
        // With no pause to follow, the writer would play the DATA block without its tail. AddTail
        // then keeps the tail as a one-pulse sequence block, which FoldTail puts back into the
        // DATA block on saving.
        tail = pause == 0 && data.tail > 0;
        return pause;
    }

    void AddTail(const TDataBlock& data) { doc_.AddInfoBlock(tzxpulsesequence, {data.tail}); }

    static int PauseMs(std::string_view body) {
        // Drops the level bit and converts T-states to whole milliseconds, rounding down.
        return static_cast<int>((getDWordLE(body, 0) & ~kLevelBit) / kPzxTStatesPerMs);
    }

    std::uint8_t Info(std::string_view body) {
        if (body.size() < 2) return pz_missingversion;
        const int major = byteAt(body, 0);
        const int minor = byteAt(body, 1);
        // Accepts version 1.0 and any 0.x. A larger version such as 1.1 gives 101 and is refused.
        if (major * 100 + minor > 100) return pz_version;
        if (body.size() == 2) return pz_ok;
        // The first text is the title; key and value pairs follow.
        std::vector<std::string_view> texts = {"Title"};
        std::string_view rest = body.substr(2);
        while (true) {
            const std::size_t zero = rest.find('\0');
            texts.push_back(rest.substr(0, zero));
            if (zero == std::string_view::npos) break;
            rest.remove_prefix(zero + 1);
        }
        bool first = true;
        for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
            for (const TTzxArchiveInfo& row : kTzxArchiveInfo) {
                if (!SameText(row.name, texts[i])) continue;
                // Keys not found in kTzxArchiveInfo are dropped, with no error. The first block
                // added passes false and each later one passes true, the same flag the
                // generalized-data blocks use for the blocks after their header.
                doc_.AddInfoBlock(tzxarchiveblock, {row.name, std::string(texts[i + 1])}, !first);
                first = false;
                break;
            }
        }
        return pz_ok;
    }

    std::uint8_t Pulses(std::string_view body) {
        std::vector<TPulsePair> pairs;
        if (!DecodePulses(body, pairs)) return pz_badpulses;
        // Not converting keeps the whole PULS block as one generic pulse block, listing the
        // entries as stored, including zero-length ones.
        if (!convert_) {
            std::string text;
            for (const TPulsePair& pair : pairs) {
                if (!text.empty()) text += ", ";
                text += PulseItem(pair.duration, pair.count);
            }
            doc_.AddInfoBlock(tzxgenericpulses, {text});
            return pz_ok;
        }
        std::uint64_t count = 0;
        for (const TPulsePair& pair : pairs) count += pair.count;
        // A PULS block starts low, so an odd total number of pulses leaves the level high.
        const bool highAfter = (count & 1) != 0;
        TDataBlock data;
        // A record only where the data goes on at the level the pulses leave: a DATA block that
        // starts at the other level is no continuation of them.
        if (NextIs(kTagData) && DecodeData(chunks_[next_].body, data) && data.high == highAfter) {
            TTurboPilot turbo;
            const bool standard = IsStandardPilot(pairs) && IsStandardData(data);
            if (standard || (IsTurboPilot(pairs, turbo) && TwoEqualPulses(data.zero) && TwoEqualPulses(data.one))) {
                // Consumes the DATA chunk, so Read does not decode it a second time.
                ++next_;
                // A pilot after a zero pulse starts high.
                StartAt(pairs[0].duration == 0 && (pairs[0].count & 1) != 0);
                bool tail = false;
                const int pause = RecordPause(data, tail);
                AddRecord(data.data, pause);
                // A standard record carries its pause itself. A turbo record is followed by a
                // turbo data block that holds the timing and the pause, which WritePair reads back
                // in the same parameter order.
                if (!standard)
                    doc_.AddInfoBlockWithPause(tzxturbodata,
                                               {turbo.pulse, turbo.sync1, turbo.sync2, data.zero[0], data.one[0],
                                                turbo.count, data.lastBits},
                                               pause, true);
                if (tail) AddTail(data);
                return pz_ok;
            }
        }
        // Plain pulses: the writer must stand low first, just as the PULS block starts.
        StartAt(false);
        AddPulseBlocks(pairs);
        high_ = highAfter;
        return pz_ok;
    }

    // Pulses as TZX blocks of at most 255 pulses: long runs as pure tones, the rest as pulse
    // sequences.
    void AddPulseBlocks(const std::vector<TPulsePair>& pairs) {
        // Fills pulse-sequence texts of at most 255 pulses. For example, 667, 735 *2, 2168 *300
        // becomes the text "667, 735 *2" (3 pulses) and then a pure tone of 300 pulses of 2168.
        std::string text;
        std::int64_t count = 0;
        const auto close = [&] {
            if (count == 0) return;
            doc_.AddInfoBlock(tzxgenericpulses, {text});
            text.clear();
            count = 0;
        };
        for (const TPulsePair& pair : pairs) {
            // Entry counts can reach 32767 here, so a pure tone made from one entry may hold far
            // more than 255 pulses.
            if (pair.count >= kMaxBlockPulses) {
                close();
                doc_.AddInfoBlock(tzxpuretone, {pair.count, pair.duration});
                continue;
            }
            if (count + pair.count > kMaxBlockPulses) close();
            if (!text.empty()) text += ", ";
            text += PulseItem(pair.duration, pair.count);
            count += pair.count;
        }
        close();
    }

    // The bytes of a DATA block as one tape record.
    void AddRecord(std::string_view bytes, int pause) {
        // SplitRecordString decides between a fragment and a record with flag and checksum. A
        // fragment keeps its data and length as one fragment block.
        TTapeRecord record = SplitRecordString(bytes);
        if (record.fragment) {
            doc_.AddBlock(fragmentblock, std::move(record.data), record.length, pause);
        } else {
            const bool sound = record.Sound();
            AddTapeRecord(doc_, sound, std::move(record.data), record.flag, record.checksum, pause);
        }
    }

    std::uint8_t Data(std::string_view body) {
        TDataBlock data;
        if (!DecodeData(body, data)) return pz_baddataheader;
        // Taken as int: DecodeData has matched the size to a bit count below 2^31, so the byte
        // count stays below 2^28.
        const int length = static_cast<int>(data.data.size());
        if (!convert_) {
            // The parameter order (last bits, tail, zero pulses, one pulses, level) is the order
            // WritePzxData reads back. A pause of -1 marks the block as having none.
            doc_.AddFormattedBlock(pzxdatablock,
                                   {data.lastBits, data.tail, JoinNumbers(data.zero), JoinNumbers(data.one),
                                    kTzxSignalLevelTexts[data.high ? 1 : 0]},
                                   bytestring(data.data), length, -1);
            return pz_ok;
        }
        // Any two-pulse bits become a record with a pure data block holding their lengths and last
        // bits. No pilot is involved, and WritePair plays the pair without one.
        if (TwoEqualPulses(data.zero) && TwoEqualPulses(data.one)) {
            StartAt(data.high);
            bool tail = false;
            const int pause = RecordPause(data, tail);
            AddRecord(data.data, pause);
            doc_.AddInfoBlockWithPause(tzxpuredata, {data.zero[0], data.one[0], data.lastBits}, pause, true);
            if (tail) AddTail(data);
            return pz_ok;
        }
        // Exactly the symbol form WriteDirectRecording writes, {s, 0} for zero and {0, s} for one.
        // Reading it back gives a direct recording with a sample length of s.
        if (data.zero.size() == 2 && data.one.size() == 2 && data.zero[1] == 0 && data.one[0] == 0 &&
            data.zero[0] == data.one[1]) {
            // The writer plays samples from the low level and stays at the last one's level.
            high_ = LastSampleHigh(data.data, data.lastBits);
            // A pause is taken only after the tail the writer uses before a direct recording's
            // pause.
            const int pause = TakePause(data, kLongTail);
            doc_.AddFormattedBlock(tzxdirectrecording, {data.zero[0], data.lastBits}, bytestring(data.data), length,
                                   pause);
            if (pause == 0 && data.tail > 0) {
                AddTail(data);
                // The tail pulse itself toggles the level once more after the last sample.
                high_ = !high_;
            }
            return pz_ok;
        }
        // Anything else: generalized data with two symbols of one bit each. The group stands on
        // its own; joined to the block before it, a writer would take it for part of that one.
        StartAt(data.high);
        high_ = LevelAfter(data);
        const int pause = TakePause(data, kLongTail);
        // For example, 3 bytes with last bits 5 give 2 * 8 + 5 = 21 symbols. Each symbol is one
        // bit, so the header's own bit count is also 21, and it shows one bit per symbol.
        const std::int64_t totd = length == 0 ? 0 : (std::int64_t{length} - 1) * 8 + data.lastBits;
        // Shorter symbols are padded with zero pulses. The writer's ReadSymbols ends a symbol at
        // its first zero, so the padding plays nothing.
        const std::size_t npd = std::max(data.zero.size(), data.one.size());
        doc_.AddInfoBlockWithPause(tzxgeneralizeddata, {totd, npd, totd, 1}, pause, false);
        for (int symbol = 0; symbol < 2; ++symbol) {
            std::vector<int> pulses = symbol == 0 ? data.zero : data.one;
            pulses.resize(npd, 0);
            doc_.AddInfoBlock(tzxdatasymbols, {symbol, kTzxPolarityTexts[0], JoinNumbers(pulses)}, true);
        }
        doc_.AddBlock(tzxdatastream, bytestring(data.data), length, -1, true);
        if (pause == 0 && data.tail > 0) AddTail(data);
        return pz_ok;
    }

    std::uint8_t Pause(std::string_view body) {
        if (body.size() != 4) return pz_badpause;
        // Not converting keeps the level as a parameter. Converting drops it and lowers the
        // writer's level only when the PAUS is low.
        const int ms = PauseMs(body);
        // A pause at the low level starts low: the writer would hold a high level a millisecond
        // longer first.
        if (convert_ && (getDWordLE(body, 0) & kLevelBit) == 0) StartAt(false);
        // In both modes the reader then treats the level as low.
        high_ = false;
        if (convert_)
            doc_.AddInfoBlock(tzxpauseblock, {ms});
        else
            doc_.AddInfoBlock(pzxpauseblock, {ms, kTzxSignalLevelTexts[(getDWordLE(body, 0) & kLevelBit) ? 1 : 0]});
        return pz_ok;
    }

    std::uint8_t Stop(std::string_view body) {
        if (body.size() != 2) return pz_badstop;
        // A nonzero word marks a stop meant only for the 48K machine.
        doc_.AddInfoBlock(getWordLE(body, 0) != 0 ? tzxstoptape48kblock : tzxstopblock, {});
        return pz_ok;
    }

    void Unknown(const TChunk& chunk) {
        // Spaces are dropped from the four-character tag, and the body is kept unchanged as a
        // custom info block.
        std::string name;
        for (const char c : chunk.tag)
            if (c != ' ') name += c;
        doc_.AddFormattedBlock(tzxcustominfoblock, {name}, bytestring(chunk.body),
                               static_cast<int>(chunk.body.size()), -1);
    }
};

// ---------------------------------------------------------------------------------------------
// Writing

// The values of a block's parameter text.
class TParams {
public:
    TParams() = default;
    explicit TParams(std::string params) : params_(std::move(params)) {}

    std::string Text(int n) const { return ParamField(params_, n); }
    // Fields are counted from 1, as the writer's calls use them, and are read with ParamField. Any
    // text that does not parse gives an empty optional.
    std::optional<int> Int(int n) const { return ParseInteger(ParamField(params_, n)); }
    // Value n when it is a number in lo..hi, else the default.
    int Value(int n, int defaultValue, int lo, int hi) const {
        const auto value = Int(n);
        // Out-of-range values fall back to the default instead of failing. For example, Word(1,
        // 2168) on "70000" gives 2168.
        return value && *value >= lo && *value <= hi ? *value : defaultValue;
    }
    int Word(int n, int defaultValue) const { return Value(n, defaultValue, 0, 0xFFFF); }

private:
    std::string params_;
};

bool IsRecordType(blocktypes type) {
    // Both ranges depend on the order of the blocktypes enumerators.
    return (type >= tapeprogramheader && type <= tapescreensheader) ||
           (type >= tapebrokenheader && type <= fragmentblock) || type == tapecustomheader;
}

// Records played with the long header pilot tone.
bool IsHeaderRecord(blocktypes type) {
    return (type >= tapeprogramheader && type <= tapescreensheader) || type == tapebrokenheader ||
           type == tapecustomheader;
}

// Blocks split out of one record, which GetDataPartRun gathers into a run.
bool IsDataPart(blocktypes type) { return type >= romblock && type <= standardblock; }

// Blocks that hold the timing of the record before them. WritePair plays the two together.
bool IsDataAddition(blocktypes type) { return type == tzxpuredata || type == tzxturbodata; }

// The tape record writer's codes in PZX terms.
std::uint8_t FromTapeCode(std::uint8_t code) {
    switch (code) {
        case tr_ok: return pz_ok;
        case tr_invalidblocktype: return pz_invalidblocktype;
        case tr_invalidheaderlength: return pz_invalidheaderlength;
        case tr_writeerror: return pz_writeerror;
        case tr_invalidblocklength: return pz_invalidblocklength;
        // Any code of the tape record writer not listed here becomes an internal error.
        default: return pz_internalerror;
    }
}

// The writer's code for a fault in a generalized group.
std::uint8_t GeneralizedGroupCode(TGeneralizedGroupFault fault) {
    switch (fault) {
        case gf_none: return pz_ok;
        case gf_notgeneralized: return pz_internalerror;
        case gf_order: return pz_generalizedblock;
        case gf_syncdefinitions: return pz_toomanysyncdefinitions;
        case gf_syncsymbols: return pz_toomanysyncsymbols;
        case gf_syncstream: return pz_onesyncstream;
        case gf_datadefinitions: return pz_toomanydatadefinitions;
        case gf_datasymbols: return pz_toomanydatasymbols;
        case gf_datastream: return pz_onedatastream;
    }
    return pz_internalerror;
}

struct TSymbol {
    int polarity = 0;
    // Pulses listed after the first zero are still counted against the symbol's limit of 255.
    std::vector<int> pulses;  // up to the first zero-length pulse, which ends a symbol
};

struct TStreamItem {
    int symbol = 0;
    int repeats = 1;
};

// Timing of a played tape record.
struct TRecordTiming {
    // Defaults are the ROM timing of a data record. WriteRecord raises the pilot count for
    // headers, and WritePair takes values from a turbo or pure data block.
    bool pilot = true;
    int pilotPulse = kPilotPulse;
    int pilotCount = kDataPilotCount;
    int sync1 = kSync1;
    int sync2 = kSync2;
    int zero = kZeroPulse;
    int one = kOnePulse;
    int lastBits = 8;
};

class TPzxWriter {
public:
    TPzxWriter(const TSpectrumFile& document, TPzxWriteState& state, const TSaveOptions& options)
        : doc_(document), state_(state), options_(options) {
        // Every file starts with a version 1.0 information block that holds no texts. WriteInfo
        // replaces it when it is still the only block.
        bytestring info;
        appendByte(info, 1);
        appendByte(info, 0);
        AppendBlock(kTagInfo, info);
    }

    std::uint8_t Run() {
        const int count = doc_.GetBlockCount();
        // Steps are counted in block indexes, so the progress bar runs up to the last block.
        TProgressScope progress(options_.ui, options_.ui != nullptr, std::max(count - 1, 0));
        std::uint8_t code = pz_ok;
        int index = 0;
        // Stops at the first failing group or block. The pulses collected so far are then never
        // flushed.
        while (index < count && code == pz_ok) {
            int first = index;
            int last = index;
            // GetGroupRange sets first..last for a group. A single block leaves them at `index`.
            code = doc_.GetGroupRange(index, first, last) ? WriteGroup(first, last) : WriteSingle(index);
            index = last + 1;
            progress.Step(last);
        }
        if (code == pz_ok) code = FlushPulses();
        return code;
    }

    bytestring Output() const {
        bytestring out;
        std::size_t size = 0;
        for (const bytestring& block : blocks_) size += block.size();
        out.reserve(size);
        for (const bytestring& block : blocks_) out += block;
        return out;
    }

private:
    // The writer holds references only, so the document, state and options must outlive it.
    const TSpectrumFile& doc_;
    TPzxWriteState& state_;
    const TSaveOptions& options_;
    std::vector<bytestring> blocks_;
    // Pulses waiting for the next PULS block. Every other block calls FlushPulses first so that
    // the order is kept.
    TPulseList pulses_;
    // The pulse lists are built from this level: each pulse toggles it, and a zero-length pulse
    // toggles it without adding time.
    bool high_ = false;  // the level the next pulse is played at
    // The DATA block of a record played without a tail, while nothing has followed it: a
    // single pulse next becomes its tail (the tail of a DATA block followed directly by pulses,
    // which the reader keeps as a pulse block).
    std::size_t tailSlot_ = kNoSlot;
    // Slot value meaning no DATA block is waiting for a tail.
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    void NotSaved() { state_.notAllSaved = true; }
    blocktypes TypeOf(int index) const { return doc_.GetBlockType(index); }

    bool Params(int index, TParams& params) const {
        blocktypes type;
        std::string text;
        if (!doc_.GetBlockParams(index, type, text)) return false;
        params = TParams(std::move(text));
        return true;
    }

    TParams ParamsOrDefaults(int index) const {
        TParams params;
        if (!Params(index, params)) params = TParams();
        return params;
    }

    // ---- Output blocks and pulses ----

    void AppendBlock(std::string_view tag, std::string_view body) {
        // Any new block means the DATA block before it is no longer directly followed by a pulse,
        // so a tail can no longer be folded in.
        tailSlot_ = kNoSlot;
        bytestring block(tag);
        appendDWordLE(block, static_cast<std::uint32_t>(body.size()));
        block += body;
        blocks_.push_back(std::move(block));
    }

    void Pulse(std::int64_t duration) {
        tailSlot_ = kNoSlot;
        pulses_.Add(duration, high_);
        high_ = !high_;
    }

    void Pulses(std::int64_t duration, std::int64_t count) {
        if (count <= 0) return;
        tailSlot_ = kNoSlot;
        pulses_.AddAlternating(duration, count, high_);
        // An odd count leaves the level flipped. For example, 3 pulses starting low play low,
        // high, low, so the next pulse is high.
        if (count & 1) high_ = !high_;
    }

    std::uint8_t FlushPulses() {
        if (pulses_.Empty()) return pz_ok;
        const bytestring body = pulses_.Flush();
        // Refused before it is written, so an oversized PULS block never reaches the output.
        if (static_cast<std::int64_t>(body.size()) > kPzxMaxBody) return pz_toomanypulsesymbols;
        AppendBlock(kTagPulses, body);
        return pz_ok;
    }

    // PAUS blocks of `tstates` in all at one level.
    std::uint8_t AddPause(std::int64_t tstates, bool high) {
        if (const std::uint8_t code = FlushPulses()) return code;
        while (tstates > 0) {
            // For example, 3,000,000,000 T-states become PAUS blocks of 2,147,483,647 and
            // 852,516,353 T-states.
            const std::int64_t part = std::min(tstates, kMaxDuration);
            bytestring body;
            appendDWordLE(body, static_cast<std::uint32_t>(part) | (high ? kLevelBit : 0));
            AppendBlock(kTagPause, body);
            tstates -= part;
        }
        return pz_ok;
    }

    // The pause after a played record or data block: low, and the level stays low.
    std::uint8_t PauseAfter(std::int64_t ms) {
        // Zero or negative means no pause, and the level is left as it is.
        if (ms <= 0) return pz_ok;
        high_ = false;
        return AddPause(ms * kPzxTStatesPerMs, false);
    }

    // One DATA block; the level afterwards follows the pulses played.
    std::uint8_t AddData(std::string_view data, int lastBits, const std::vector<int>& zero,
                         const std::vector<int>& one, std::int64_t tail, bool high) {
        if (const std::uint8_t code = FlushPulses()) return code;
        // The symbol sizes are stored as single bytes, so each symbol holds 1..255 pulses.
        if (zero.empty() || zero.size() > 255 || one.empty() || one.size() > 255) return pz_pulsecount;
        for (const std::vector<int>* symbol : {&zero, &one})
            for (const int pulse : *symbol)
                if (pulse < 0 || pulse > 0xFFFF) return pz_pulsevalue;
        if (tail < 0 || tail > 0xFFFF) return pz_tailpulse;
        if (data.size() > 0xFFFFFFF) return pz_datatoolarge;
        std::uint32_t bits = 0;
        if (!data.empty()) {
            // An empty block plays no bits whatever its last bits say.
            if (lastBits < 1 || lastBits > 8) return pz_lastbits;
            // Only full bytes count, minus the unplayed low bits of the last byte. For example, 3
            // bytes with last bits 5 give 24 - 3 = 21 bits.
            bits = static_cast<std::uint32_t>(data.size() * 8 - static_cast<std::size_t>(8 - lastBits));
        }
        const std::size_t size = 8 + 2 * (zero.size() + one.size()) + data.size();
        // Checked against the 31-bit limit used for block bodies, and before anything is appended.
        if (size >= static_cast<std::size_t>(kMaxDuration)) return pz_datatoolarge;
        bytestring body;
        body.reserve(size);
        appendDWordLE(body, bits | (high ? kLevelBit : 0));
        appendWordLE(body, static_cast<unsigned>(tail));
        appendByte(body, static_cast<unsigned>(zero.size()));
        appendByte(body, static_cast<unsigned>(one.size()));
        for (const int pulse : zero) appendWordLE(body, static_cast<unsigned>(pulse));
        for (const int pulse : one) appendWordLE(body, static_cast<unsigned>(pulse));
        body += data;
        AppendBlock(kTagData, body);
        // Each bit plays its symbol's pulses, each pulse toggling the level.
        high_ = high != ((PlayedPulses(data, bits, zero.size(), one.size(), tail) & 1) != 0);
        return pz_ok;
    }

    // ---- Records ----

    std::uint8_t PlayRecord(std::string_view record, const TRecordTiming& timing, int pause) {
        if (timing.pilot) {
            // The pilot is added as one run, and the two sync pulses follow at the alternating
            // levels.
            Pulses(timing.pilotPulse, timing.pilotCount);
            Pulse(timing.sync1);
            Pulse(timing.sync2);
        }
        // Both symbols are two equal pulses. The tail pulse is played only when a pause follows,
        // the shape TakePause accepts on reading.
        if (const std::uint8_t code = AddData(record, timing.lastBits, {timing.zero, timing.zero},
                                              {timing.one, timing.one}, pause > 0 ? kRecordTail : 0, high_))
            return code;
        // Set after AddData, whose AppendBlock clears the slot. A one-pulse sequence block that
        // comes next can then become this DATA block's tail.
        if (pause <= 0) tailSlot_ = blocks_.size() - 1;
        return PauseAfter(pause);
    }

    // The record bytes (flag, data, checksum; or a fragment's data) of one block.
    std::uint8_t RecordOf(int index, bytestring& record, int& pause) const {
        TBlockContent block;
        // The full data length is asked for, so the record bytes include all of the block's data.
        if (!doc_.GetBlock(index, block, static_cast<int>(doc_.GetBlockData(index).size())))
            return pz_internalerror;
        pause = block.pause;
        return FromTapeCode(WriteTapeBlock(record, block.type, block.data, 0, block.params, block.length));
    }

    static bytestring MergedRecord(std::string_view data) {
        bytestring record;
        // A run of data parts plays as one data record whose checksum covers all the parts.
        appendByte(record, kTapeDataFlag);
        record += data;
        appendByte(record, TapeChecksum(kTapeDataFlag, data));
        return record;
    }

    std::uint8_t WriteRecord(int index) {
        bytestring record;
        int pause = -1;
        if (const std::uint8_t code = RecordOf(index, record, pause)) return code;
        TRecordTiming timing;
        timing.pilotCount = IsHeaderRecord(TypeOf(index)) ? kHeaderPilotCount : kDataPilotCount;
        // A negative pause means the block shows none, and the default of 1000 ms is used.
        return PlayRecord(record, timing, pause < 0 ? kDefaultPause : pause);
    }

    std::uint8_t WriteMergedRecord(int first, int last) {
        // A merged run takes its pause from its last part.
        const int pause = doc_.GetPause(last);
        return PlayRecord(MergedRecord(doc_.GetMergedData(first)), TRecordTiming{},
                          pause < 0 ? kDefaultPause : pause);
    }

    // A record (one block, or a run of parts first..recordLast) with the timing of the turbo
    // or pure-data addition that follows it.
    std::uint8_t WritePair(int first, int recordLast, int addition) {
        const bool merged = recordLast > first;
        bytestring record;
        int pause = -1;
        if (merged) {
            record = MergedRecord(doc_.GetMergedData(first));
        } else if (const std::uint8_t code = RecordOf(first, record, pause)) {
            return code;
        }
        const bool header = !merged && IsHeaderRecord(TypeOf(first));
        const TParams params = ParamsOrDefaults(addition);
        const int shown = doc_.GetPause(addition);
        // The addition's pause overrides the record's, within 0..65535 ms, matching what the
        // reader stores there.
        pause = shown >= 0 && shown <= 0xFFFF ? shown : kDefaultPause;
        TRecordTiming timing;
        if (TypeOf(addition) == tzxturbodata) {
            timing.pilotPulse = params.Word(1, kPilotPulse);
            timing.sync1 = params.Word(2, kSync1);
            timing.sync2 = params.Word(3, kSync2);
            timing.zero = params.Word(4, kZeroPulse);
            timing.one = params.Word(5, kOnePulse);
            timing.pilotCount = params.Word(6, header ? kHeaderPilotCount : kDataPilotCount);
            // Last bits accept 0..255 here. AddData refuses anything outside 1..8 when data is
            // present.
            timing.lastBits = params.Value(7, 8, 0, 0xFF);
        } else {
            // Pure data plays its bits with no pilot or sync pulses.
            timing.pilot = false;
            timing.zero = params.Word(1, kZeroPulse);
            timing.one = params.Word(2, kOnePulse);
            timing.lastBits = params.Value(3, 8, 0, 0xFF);
        }
        return PlayRecord(record, timing, pause);
    }

    // ---- Groups ----

    std::uint8_t WriteGroup(int first, int last) {
        const blocktypes type = TypeOf(first);
        if (IsDataPart(type)) {
            TDataPartRun run;
            doc_.GetDataPartRun(first, run);
            // Only a run that fills the whole group saves fully. A run followed by its addition
            // keeps the addition's timing. Anything else plays with the standard timing and marks
            // the file as not fully saved.
            if (run.last == last) return WriteMergedRecord(first, run.last);
            // Parts split out of a turbo or pure-data record keep the record's timing.
            if (run.followedByAddition && run.last + 1 == last) return WritePair(first, run.last, last);
            NotSaved();
            return run.last > run.first ? WriteMergedRecord(first, run.last) : WriteRecord(first);
        }
        if (IsRecordType(type)) {
            // A record group must be a record followed by one turbo or pure data addition. Any
            // other shape fails the save.
            if (last == first + 1 && IsDataAddition(TypeOf(last))) return WritePair(first, first, last);
            return pz_additionalinfo;
        }
        switch (type) {
            case tzxpulsesequence:
            case tzxgenericpulses: return WritePulseGroup(first, last);
            case tzxarchiveblock: return WriteInfo(first, last);
            case tzxgeneralizedsync:
            case tzxgeneralizeddata: return WriteGeneralized(first, last);
            default: NotSaved(); return pz_ok;
        }
    }

    std::uint8_t WritePulseGroup(int first, int last) {
        for (int i = first; i <= last; ++i) {
            const blocktypes type = TypeOf(i);
            if (type == tzxpulsesequence || type == tzxgenericpulses) {
                if (const std::uint8_t code = WritePulses(i)) return code;
            } else {
                // Blocks in a pulse group other than pulses are skipped and marked as not saved.
                NotSaved();
            }
        }
        return pz_ok;
    }

    // ---- Single blocks ----

    std::uint8_t WriteSingle(int index) {
        const blocktypes type = TypeOf(index);
        if (IsRecordType(type)) return WriteRecord(index);
        switch (type) {
            case tzxpauseblock: return WriteTzxPause(index);
            case tzxstopblock:
            case tzxstoptape48kblock: return WriteStop(type == tzxstoptape48kblock ? 1 : 0);
            case tzxpuretone: return WritePureTone(index);
            // A one-pulse sequence just after a tail-less record DATA block goes into that block's
            // tail field, since this is how the reader's AddTail would have produced it.
            case tzxpulsesequence: return FoldTail(index) ? pz_ok : WritePulses(index);
            case tzxgenericpulses: return WritePulses(index);
            case tzxdirectrecording: return WriteDirectRecording(index);
            case tzxgroupstartblock:
            case tzxtextblock:
            // Group starts and text blocks keep their text as browse points.
            case browsepoint: return WriteBrowsePoint(index);
            case tzxgroupendblock:
            case commonversioninfo:
            case commonfiletypeinfo:
            // These blocks describe the file and produce no output.
            case commonfileinfo: return pz_ok;
            case tzxarchiveblock: return WriteInfo(index, index);
            case cswrecordingblock: return WriteCsw(index);
            case cswsetsignallevel: return WriteSignalLevel(index);
            case pzxpauseblock: return WritePzxPause(index);
            case pzxdatablock: return WritePzxData(index);
            default: NotSaved(); return pz_ok;
        }
    }

    std::uint8_t WriteTzxPause(int index) {
        TParams params;
        if (!Params(index, params)) return pz_internalerror;
        const int ms = params.Value(1, 0, 0, 0x7FFFFFFF);
        if (ms <= 0) return pz_ok;
        // The last edge is held for a millisecond before the signal goes low.
        if (high_) Pulse(kPzxTStatesPerMs);
        return AddPause(std::int64_t{ms} * kPzxTStatesPerMs, high_);
    }

    // A single pulse right after a record's DATA block played without a tail becomes that
    // tail: the same signal, and the DATA block as a PZX file that had it holds it.
    bool FoldTail(int index) {
        if (tailSlot_ == kNoSlot) return false;
        TParams params;
        if (!Params(index, params)) return false;
        const auto length = params.Int(1);
        if (!length || *length <= 0 || *length > 0xFFFF) return false;
        // The tail word comes after the block header and the 4-byte bit count of the DATA body.
        putWordLE(blocks_[tailSlot_], kBlockHeaderSize + 4, static_cast<unsigned>(*length));
        tailSlot_ = kNoSlot;
        // The folded tail is one more edge after the DATA block, so it flips the level that
        // AddData computed.
        high_ = !high_;
        return true;
    }

    std::uint8_t WriteStop(int flags) {
        if (const std::uint8_t code = FlushPulses()) return code;
        bytestring body;
        appendWordLE(body, static_cast<unsigned>(flags));
        AppendBlock(kTagStop, body);
        return pz_ok;
    }

    std::uint8_t WritePureTone(int index) {
        TParams params;
        if (!Params(index, params)) return pz_internalerror;
        const auto count = params.Int(1);
        const auto length = params.Int(2);
        // A zero length plays no pulse through TPulseList. A count of zero or less plays nothing.
        if (!count || !length || *length < 0) return pz_illegalpulse;
        Pulses(*length, *count);
        return pz_ok;
    }

    // A pulse sequence block: one pulse, or the pulses of a text like "2168 *3, 667". Items of
    // another shape are left out.
    std::uint8_t WritePulses(int index) {
        TParams params;
        if (!Params(index, params)) return pz_internalerror;
        const std::string text = params.Text(1);
        // A pulse sequence block holds one length. A generic pulse block holds a list of items.
        if (TypeOf(index) == tzxpulsesequence) {
            const auto length = ParseInteger(text);
            if (!length || *length < 0) return pz_illegalpulse;
            Pulse(*length);
            return pz_ok;
        }
        for (const std::string_view item : ListItems(text)) {
            const std::size_t star = item.find('*');
            const auto length = ParseInteger(item.substr(0, star));
            std::optional<int> repeats = 1;
            if (star != std::string_view::npos) repeats = ParseInteger(item.substr(star + 1));
            if (!length || *length < 0 || !repeats || *repeats < 1) continue;
            Pulses(*length, *repeats);
        }
        return pz_ok;
    }

    std::uint8_t WriteDirectRecording(int index) {
        const TParams params = ParamsOrDefaults(index);
        const int sample = params.Value(1, kDefaultSampleTStates, 0, 0x7FFFFFFF);
        // A sample of 0 T-states is allowed by the range, and its pulses then add no time.
        const int lastBits = params.Int(2).value_or(8);
        const std::string_view data = doc_.GetBlockData(index);
        // A negative pause counts as none, so no tail is added.
        const int pause = std::max(doc_.GetPause(index), 0);
        if (const std::uint8_t code =
                AddData(data, lastBits, {sample, 0}, {0, sample}, pause > 0 ? kLongTail : 0, false))
            return code;
        // The signal stays at the level of the last sample.
        high_ = LastSampleHigh(data, lastBits);
        return PauseAfter(pause);
    }

    std::uint8_t WriteBrowsePoint(int index) {
        TParams params;
        if (!Params(index, params)) return pz_internalerror;
        const std::string text = params.Text(1);
        if (static_cast<std::int64_t>(text.size()) > kPzxMaxBody) return pz_browsepoint;
        if (const std::uint8_t code = FlushPulses()) return code;
        AppendBlock(kTagBrowse, text);
        return pz_ok;
    }

    std::uint8_t WriteSignalLevel(int index) {
        // A level change comes between the DATA block and any pulse that follows, so a tail can no
        // longer be folded in.
        tailSlot_ = kNoSlot;
        TParams params;
        if (!Params(index, params)) return pz_signallevel;
        const int level = IndexOfText(kTzxSignalLevelTexts, Trim(params.Text(1)));
        if (level < 0) return pz_signallevel;
        high_ = level == 1;
        return pz_ok;
    }

    std::uint8_t WritePzxPause(int index) {
        TParams params;
        if (!Params(index, params)) return pz_internalerror;
        const int level = IndexOfText(kTzxSignalLevelTexts, Trim(params.Text(2)));
        if (level < 0) return pz_signallevel;
        const int ms = params.Value(1, 0, 0, 0x7FFFFFFF);
        if (ms <= 0) return pz_ok;
        // The level stays at the pause's level after it, since AddPause does not change high_.
        high_ = level == 1;
        return AddPause(std::int64_t{ms} * kPzxTStatesPerMs, high_);
    }

    static bool PulseList(std::string_view text, std::vector<int>& pulses) {
        pulses.clear();
        for (const std::string_view item : ListItems(text)) {
            const auto pulse = ParseInteger(item);
            // A single item that does not parse fails the whole list. Compare WritePulses, which
            // skips such items.
            if (!pulse) return false;
            pulses.push_back(*pulse);
        }
        return true;
    }

    std::uint8_t WritePzxData(int index) {
        const TParams params = ParamsOrDefaults(index);
        std::vector<int> zero;
        std::vector<int> one;
        if (!PulseList(params.Text(3), zero) || !PulseList(params.Text(4), one)) return pz_pulsevalue;
        if (zero.empty() || one.empty()) return pz_pulsecount;
        const int level = IndexOfText(kTzxSignalLevelTexts, Trim(params.Text(5)));
        if (level < 0) return pz_signallevel;
        const auto tail = params.Int(2);
        // A missing last-bits value becomes 8, and a missing tail becomes 0.
        return AddData(doc_.GetBlockData(index), params.Int(1).value_or(8), zero, one,
                       tail ? *tail : 0, level == 1);
    }

    // ---- CSW recordings ----

    std::uint8_t WriteCsw(int index) {
        TParams params;
        int pause = -1;
        {
            blocktypes type;
            std::string text;
            // The pause comes with the parameters. A block without parameters is reported as a bad
            // sampling rate.
            if (!doc_.GetBlockParams(index, type, text, pause)) return pz_cswrate;
            params = TParams(std::move(text));
        }
        const auto rate = params.Int(1);
        if (!rate || *rate <= 0) return pz_cswrate;
        const std::string_view rle = doc_.GetBlockData(index);
        std::int64_t found = 0;
        if (CountCswPulses(rle, found) != cs_ok) return pz_cswpulses;
        const auto expected = params.Int(2);
        if (!expected || *expected != found) {
            // Without a way to ask, a mismatch between the stated pulse count and the counted one
            // fails. With one, only a yes answer goes on.
            if (!options_.showErrors || !options_.ui) return pz_cswcount;
            const std::string question =
                Format(kPzxCswPulsesQuestion, {found, expected ? std::int64_t{*expected} : std::int64_t{0}});
            if (options_.ui->ask(TQuestionKind::qk_yesnocancel, question) != TAnswer::an_yes) return pz_declined;
        }
        std::size_t position = 0;
        std::uint32_t samples = 0;
        while (NextCswPulse(rle, position, samples)) Pulse(std::int64_t{samples} * kCswClock / *rate);
        // The level is flipped once after the last pulse. With a pause, a 1 ms pulse is added
        // first when the level before that flip was low.
        const bool before = high_;
        high_ = !high_;
        if (pause > 0) {
            if (!before) Pulse(kPzxTStatesPerMs);
            return AddPause(std::int64_t{pause} * kPzxTStatesPerMs, high_);
        }
        return pz_ok;
    }

    // ---- Information ----

    std::uint8_t WriteInfo(int first, int last) {
        std::string title;
        int titleIndex = -1;
        for (int i = first; i <= last; ++i) {
            if (TypeOf(i) != tzxarchiveblock) return pz_internalerror;
            TParams params;
            if (!Params(i, params)) return pz_internalerror;
            // Only the first entry keyed "Title" (spaces trimmed, case as SameText compares)
            // becomes the title text. Later ones are written as ordinary pairs if their key is
            // known.
            if (titleIndex < 0 && SameText(Trim(params.Text(1)), "Title")) {
                titleIndex = i;
                title = params.Text(2);
            }
        }
        // Without any title entry, the text "Some tape" stands in as the title, since the block's
        // first text is always the title.
        bytestring texts = titleIndex < 0 ? std::string("Some tape") : title;
        for (int i = first; i <= last; ++i) {
            if (i == titleIndex) continue;
            TParams params;
            Params(i, params);
            // Keys FindTzxArchiveId does not know are dropped. Each kept entry adds a NUL, its
            // key, a NUL and its value.
            const int id = FindTzxArchiveId(Trim(params.Text(1)));
            if (id < 0) continue;
            texts += '\0';
            texts += TzxArchiveName(id);
            texts += '\0';
            texts += params.Text(2);
            if (static_cast<std::int64_t>(texts.size()) > kPzxMaxBody) return pz_toomanyarchiveinfo;
        }
        // An empty title alone keeps its end mark: a block of the version alone holds no title.
        if (texts.empty()) texts += '\0';
        if (const std::uint8_t code = FlushPulses()) return code;
        bytestring body;
        appendByte(body, 1);
        appendByte(body, 0);
        body += texts;
        // The block the constructor wrote is the only output so far, and its body holds just the
        // version. It is replaced, so the file does not start with two information blocks.
        if (blocks_.size() == 1 && blocks_.back().size() == kBlockHeaderSize + 2)
            blocks_.pop_back();  // the file's empty information block takes these texts
        AppendBlock(kTagInfo, body);
        return pz_ok;
    }

    // ---- Generalized data ----

    // Symbol definitions of blocks first..last; `maxPulses` is the largest pulse count, at
    // least the count the header shows.
    std::uint8_t ReadSymbols(int first, int last, int declared, std::vector<TSymbol>& symbols, int& maxPulses) const {
        symbols.clear();
        // A header count outside 0..255 is ignored, so only the counted pulses decide the result.
        maxPulses = declared >= 0 && declared <= 0xFF ? declared : 0;
        for (int i = first; i <= last; ++i) {
            TParams params;
            if (!Params(i, params)) return pz_emptysymbol;
            TSymbol symbol;
            symbol.polarity = IndexOfText(kTzxPolarityTexts, Trim(params.Text(2)));
            if (symbol.polarity < 0) return pz_polarity;
            int count = 0;
            bool ended = false;
            const std::string pulseText = params.Text(3);
            for (const std::string_view item : ListItems(pulseText)) {
                const auto pulse = ParseInteger(item);
                if (!pulse || *pulse < 0 || *pulse > 0xFFFF) return pz_illegalpulse;
                if (++count > 0xFF) return pz_toomanypulses;
                if (*pulse == 0) ended = true;
                if (!ended) symbol.pulses.push_back(*pulse);
            }
            // Counts every listed pulse, including those after a zero, so the header shows the
            // widest definition.
            maxPulses = std::max(maxPulses, count);
            symbols.push_back(std::move(symbol));
        }
        return pz_ok;
    }

    // Items look like "#0*3, #1": symbol 0 three times, then symbol 1 once. A repeat count of 0 is
    // allowed and plays nothing.
    static std::uint8_t ParseStream(std::string_view text, int alphabet, std::vector<TStreamItem>& items) {
        items.clear();
        for (const std::string_view item : ListItems(text)) {
            if (item.empty() || item.front() != '#') return pz_symbolstring;
            const std::string_view rest = item.substr(1);
            const std::size_t star = rest.find('*');
            const auto symbol = ParseInteger(rest.substr(0, star));
            std::optional<int> repeats = 1;
            if (star != std::string_view::npos) repeats = ParseInteger(rest.substr(star + 1));
            if (!symbol || !repeats) return pz_symbolstring;
            // `alphabet` is the number of symbol definitions, so every index can be looked up.
            if (*symbol < 0 || *symbol >= alphabet || *repeats < 0 || *repeats > 0xFFFF) return pz_symbolindex;
            items.push_back({*symbol, *repeats});
        }
        return items.empty() ? pz_missingsymbol : pz_ok;
    }

    // Pulse(0) adds no time and only flips high_. For example, after a pending low pulse of 100,
    // high_ is high. Pulse(0) sets it low again, and a following Pulse(50) joins the pending pulse
    // as 150, so no edge is played.
    void Polarity(int polarity) {
        switch (polarity) {
            case 1: Pulse(0); break;             // same as current: no edge
            case 2: if (high_) Pulse(0); break;  // force low
            case 3: if (!high_) Pulse(0); break; // force high
            default: break;                      // opposite: the usual edge
        }
    }

    void PlaySymbol(const TSymbol& symbol, std::int64_t repeats) {
        // A plain single-pulse symbol plays all its repeats as one run instead of pulse by pulse.
        if (symbol.polarity == 0 && symbol.pulses.size() == 1) {
            Pulses(symbol.pulses[0], repeats);
            return;
        }
        for (std::int64_t r = 0; r < repeats; ++r) {
            Polarity(symbol.polarity);
            for (const int pulse : symbol.pulses) Pulse(pulse);
        }
    }

    void NoteHeaderValues(int header, blocktypes type, const TParams& shown, const std::vector<std::int64_t>& values) {
        bool same = true;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto value = shown.Int(static_cast<int>(i) + 1);
            // A header field that is missing or does not parse counts as differing.
            if (!value || *value != values[i]) same = false;
        }
        if (same) return;
        TFormatArgs args;
        for (const std::int64_t value : values) args.emplace_back(value);
        // Header corrections are collected here. Only the SavePzx that takes a changeable document
        // applies them, and only after a successful save.
        state_.headerUpdates.push_back({header, TSpectrumFile::FormatDescription(type, args).second});
    }

    std::uint8_t WriteGeneralized(int first, int last) {
        // CheckGeneralizedGroup fills these counts. Index 0 tells whether there is a sync header,
        // 1 the number of sync symbol blocks, 3 whether there is a data header, and 4 the number
        // of data symbol blocks.
        std::array<int, 6> counts{};
        if (const std::uint8_t code = GeneralizedGroupCode(CheckGeneralizedGroup(doc_, first, last, counts)))
            return code;
        // The group's pause: the data header's, else the sync header's.
        int pause = 0;
        // The data header comes after the sync header, so its pause wins when both hold one in
        // 0..65535.
        for (int i = first; i <= last; ++i) {
            const blocktypes type = TypeOf(i);
            const int shown = doc_.GetPause(i);
            if ((type == tzxgeneralizedsync || type == tzxgeneralizeddata) && shown >= 0 && shown <= 0xFFFF)
                pause = shown;
        }
        int index = first;
        if (counts[0] == 1) {
            const int header = index++;
            TParams headerParams;
            if (!Params(header, headerParams)) return pz_internalerror;
            std::vector<TSymbol> symbols;
            int npp = 0;
            if (const std::uint8_t code =
                    ReadSymbols(index, index + counts[1] - 1, headerParams.Value(2, -1, 0, 0xFF), symbols, npp))
                return code;
            index += counts[1];
            TParams streamParams;
            if (!Params(index, streamParams)) return pz_emptystream;
            std::vector<TStreamItem> stream;
            // The stream block follows the sync symbols directly.
            if (const std::uint8_t code = ParseStream(streamParams.Text(1), counts[1], stream)) return code;
            ++index;
            for (const TStreamItem& item : stream)
                PlaySymbol(symbols[static_cast<std::size_t>(item.symbol)], item.repeats);
            NoteHeaderValues(header, tzxgeneralizedsync, headerParams,
                             {static_cast<std::int64_t>(stream.size()), npp});
        }
        if (counts[3] == 1) {
            const int header = index++;
            TParams headerParams;
            if (!Params(header, headerParams)) return pz_internalerror;
            if (counts[4] < 2) return pz_notenoughsymbols;
            std::vector<TSymbol> symbols;
            int npd = 0;
            if (const std::uint8_t code =
                    ReadSymbols(index, index + counts[4] - 1, headerParams.Value(2, -1, 0, 0xFF), symbols, npd))
                return code;
            index += counts[4];
            const int asd = counts[4];
            int bits = 0;
            while ((1 << bits) < asd) ++bits;
            const std::string_view data = doc_.GetBlockData(index);
            // Only whole symbols that fit in the data count. For example, 3 bytes at 3 bits each
            // give 8 symbols.
            const std::int64_t available = static_cast<std::int64_t>(data.size()) * 8 / bits;
            const auto declared = headerParams.Int(1);
            // A negative or missing count in the header falls back to what the data holds. A
            // larger count is cut down to it.
            const std::int64_t totd = declared && *declared >= 0 ? std::min<std::int64_t>(*declared, available)
                                                                 : available;
            if (const std::uint8_t code = PlayData(symbols, bits, data, totd, pause)) return code;
            // The header's values are corrected to what was played: symbols, pulses per symbol,
            // bits and bits per symbol.
            NoteHeaderValues(header, tzxgeneralizeddata, headerParams, {totd, npd, totd * bits, bits});
        }
        // Sync-only groups also end with the pause.
        return PauseAfter(pause);
    }

    // The data symbols: one DATA block when two symbols fit its form, else every symbol played.
    std::uint8_t PlayData(const std::vector<TSymbol>& symbols, int bits, std::string_view data, std::int64_t totd,
                          int pause) {
        // No symbols means no output, not even a tail.
        if (totd <= 0) return pz_ok;
        if (symbols.size() == 2) {
            std::vector<int> form[2];
            bool fits = true;
            for (std::size_t s = 0; s < 2; ++s) {
                const TSymbol& symbol = symbols[s];
                // Only polarity 0 (the usual edge) and 1 (no edge, done by a leading zero pulse)
                // can be written as DATA symbols.
                if (symbol.polarity > 1) fits = false;
                if (symbol.polarity == 1) form[s].push_back(0);
                form[s].insert(form[s].end(), symbol.pulses.begin(), symbol.pulses.end());
                if (form[s].empty() || form[s].size() > 255) fits = false;
            }
            if (fits) {
                const int lastBits = totd % 8 != 0 ? static_cast<int>(totd % 8) : 8;
                // The data is cut to the bytes that hold totd one-bit symbols. For example, totd
                // 21 takes 3 bytes with last bits 5.
                return AddData(data.substr(0, static_cast<std::size_t>((totd + 7) / 8)), lastBits, form[0], form[1],
                               pause > 0 ? kLongTail : 0, high_);
            }
        }
        for (std::int64_t k = 0; k < totd; ++k) {
            std::size_t symbol = 0;
            for (int b = 0; b < bits; ++b) {
                const std::int64_t bit = k * bits + b;
                // Symbol bits are read most significant first, continuing across bytes. For
                // example, with 2 bits per symbol, symbol 1 is bits 5 and 4 of the first byte.
                symbol = (symbol << 1) | ((byteAt(data, static_cast<std::size_t>(bit / 8)) >> (7 - bit % 8)) & 1);
            }
            if (symbol >= symbols.size()) return pz_symbolindex;
            PlaySymbol(symbols[symbol], 1);
        }
        // With a pause to follow, the long tail pulse ends the data, as in the DATA form.
        if (pause > 0) Pulse(kLongTail);
        return pz_ok;
    }
};

}  // namespace

std::string_view PzxErrorMessage(int code) {
    // Codes outside the table give an empty text.
    if (code < 0 || code >= static_cast<int>(kPzxMessages.size())) return {};
    return kPzxMessages[static_cast<std::size_t>(code)];
}

// ---------------------------------------------------------------------------------------------
// TPulseList

void TPulseList::Add(std::int64_t duration, bool high) {
    // Zero and negative durations add nothing. Pulse(0) relies on this to change the level without
    // an edge.
    if (duration <= 0) return;
    if (pending_ && high == pendingHigh_) {
        // A pulse at the level of the pending one continues it, since no edge lies between them.
        pendingDuration_ += duration;
        // A pulse longer than a PULS entry holds is split by a zero pulse, which keeps the level.
        while (pendingDuration_ > kMaxDuration) {
            PushPulse(kMaxDuration);
            PushPulse(0);
            pendingDuration_ -= kMaxDuration;
        }
        return;
    }
    if (pending_) PushPulse(pendingDuration_);
    else if (entries_.empty() && runCount_ == 0 && high) PushPulse(0);  // a PULS block starts low
    pending_ = true;
    pendingHigh_ = high;
    pendingDuration_ = 0;
    // The recursive call takes the merge branch, which also splits the new pulse if it is too
    // long.
    Add(duration, high);
}

void TPulseList::AddAlternating(std::int64_t duration, std::int64_t count, bool high) {
    if (count <= 0 || duration <= 0) return;
    // Joins the first pulse to a pending pulse at its level, if there is one.
    Add(duration, high);
    if (count == 1) return;
    if (duration > kMaxDuration) {
        for (std::int64_t i = 1; i < count; ++i) Add(duration, ((i & 1) != 0) != high);
        return;
    }
    // The pulse added last becomes a run entry with all but the last of the others, which stays
    // pending (a pulse at its level that follows is added to it).
    PushPulse(pendingDuration_);
    PushPulses(duration, count - 2);
    pendingDuration_ = duration;
    pendingHigh_ = ((count - 1) & 1) != 0 ? !high : high;
}

void TPulseList::PushPulse(std::int64_t duration) { PushPulses(duration, 1); }

void TPulseList::PushPulses(std::int64_t duration, std::int64_t count) {
    while (count > 0) {
        // A new entry starts when the length changes or the run is full. For example, 70000 pulses
        // of 2168 become runs of 32767, 32767 and 4466.
        if (runCount_ == 0 || runDuration_ != duration || runCount_ >= kMaxRun) {
            FlushRun();
            runDuration_ = duration;
        }
        const std::int64_t take = std::min<std::int64_t>(count, kMaxRun - runCount_);
        runCount_ += static_cast<int>(take);
        count -= take;
    }
}

void TPulseList::FlushRun() {
    if (runCount_ == 0) return;
    const std::uint32_t duration = static_cast<std::uint32_t>(runDuration_);
    // A count word is written for repeats, and also for any duration of 0x10000 or more, whose
    // high word would otherwise read as a count.
    if (runCount_ > 1 || duration > 0xFFFF) appendWordLE(entries_, static_cast<unsigned>(runCount_) | 0x8000);
    // A duration of 0x8000..0xFFFF with count 1 gets the high word 0x8000, which DecodePulses
    // reads as a duration.
    if (duration > 0x7FFF) {
        appendWordLE(entries_, (duration >> 16) | 0x8000);
        appendWordLE(entries_, duration & 0xFFFF);
    } else {
        appendWordLE(entries_, duration);
    }
    runCount_ = 0;
}

bytestring TPulseList::Flush() {
    if (pending_) PushPulse(pendingDuration_);
    pending_ = false;
    pendingDuration_ = 0;
    FlushRun();
    bytestring body;
    // Swapping empties the list, so the next pulse starts a new PULS block, and a high first pulse
    // again gets its leading zero.
    body.swap(entries_);
    return body;
}

// ---------------------------------------------------------------------------------------------
// Reader and writer

std::uint8_t LoadPzx(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    // A size given by the caller takes precedence over the size of the given bytes.
    const std::int64_t fileSize = options.fileSize > 0 ? options.fileSize : static_cast<std::int64_t>(bytes.size());
    document.BeginUpdate();
    // The file's own blocks are added first, even for a file that is then refused.
    document.AddFileKindBlocks(pzxfile, options.crcText, true, fileSize);
    // Every PZX file begins with its PZXT block; anything else (an empty file, one cut inside
    // its first block header, another kind of file) is no tape at all.
    if (bytes.size() < kBlockHeaderSize || bytes.substr(0, 4) != kTagInfo) {
        document.EndUpdate();
        ReportError(options.ui, options.showErrors, std::string(PzxErrorMessage(pz_notpzx)));
        return pz_notpzx;
    }
    std::vector<TChunk> chunks;
    std::size_t position = 0;
    bool truncated = false;
    while (bytes.size() - position >= kBlockHeaderSize) {
        const std::uint32_t size = getDWordLE(bytes, position + 4);
        // A stated size larger than the bytes left stops the split there. The complete chunks
        // before it are still read.
        if (size > bytes.size() - position - kBlockHeaderSize) {
            truncated = true;
            break;
        }
        chunks.push_back({bytes.substr(position, 4), bytes.substr(position + kBlockHeaderSize, size)});
        position += kBlockHeaderSize + size;
    }
    std::uint8_t code = pz_ok;
    {
        TProgressScope progress(options.ui, options.showProgress, static_cast<std::int64_t>(chunks.size()));
        TPzxReader reader(document, options.convertSamples, chunks);
        std::size_t index = 0;
        // Reading stops at the first failing chunk. Blocks added up to then stay in the document.
        while (index < chunks.size() && code == pz_ok) {
            code = reader.Read(index);
            progress.Step(static_cast<std::int64_t>(index));
        }
    }
    // A cut file reports its end only when everything before the cut was read without error.
    if (code == pz_ok && truncated) code = pz_unexpectedend;
    document.EndUpdate();
    document.SetModified();
    // Codes below pz_readerror are returned without being reported.
    if (code >= pz_readerror) ReportError(options.ui, options.showErrors, std::string(PzxErrorMessage(code)));
    return code;
}

std::uint8_t SavePzx(const TSpectrumFile& document, bytestring& out, TPzxWriteState& state,
                     const TSaveOptions& options) {
    // The state is cleared, so notAllSaved and the header updates come only from this save.
    state = TPzxWriteState{};
    TPzxWriter writer(document, state, options);
    const std::uint8_t code = writer.Run();
    // The blocks written up to a failure are still returned, without any pulses left unflushed.
    out = writer.Output();
    if (code >= pz_readerror) ReportError(options.ui, options.showErrors, std::string(PzxErrorMessage(code)));
    return code;
}

std::uint8_t SavePzx(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    TPzxWriteState state;
    const std::uint8_t code = SavePzx(document, out, state, options);
    notAllSaved = state.notAllSaved;
    return code;
}

std::uint8_t SavePzx(TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    TPzxWriteState state;
    // Writes through the const overload, then applies the collected header corrections to the
    // document only when the save succeeded.
    const std::uint8_t code = SavePzx(static_cast<const TSpectrumFile&>(document), out, state, options);
    notAllSaved = state.notAllSaved;
    if (code == pz_ok) ApplyHeaderUpdates(document, state.headerUpdates);
    return code;
}

}  // namespace qw
