// The pulse blocks of a tape as one list of (length, count) pairs: TZX pure tones and pulse
// sequences, which the pulses of PZX "PULS" blocks also become. The pulse sequence editor shows
// and changes them through these functions, and writes them back as the readers would make
// them, so that a saved file reads back with the same pulses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/blocktypes.h"
#include "library/filekinds.h"

namespace qw {

class TSpectrumFile;

// `count` pulses of `length` T-states each.
struct TPulsePair {
    std::int64_t length = 0;
    std::int64_t count = 1;
    friend bool operator==(const TPulsePair&, const TPulsePair&) = default;
};

// Pulses of one TZX pulse sequence block; runs of at least this many pulses become pure tones.
inline constexpr std::int64_t kMaxSequencePulses = 255;
// A pure tone counts its pulses in 16 bits.
inline constexpr std::int64_t kMaxPulseCount = 65535;
// Pulse lengths: 16 bits in TZX blocks, 31 bits in PZX files.
inline constexpr std::int64_t kMaxTzxPulseLength = 65535;
inline constexpr std::int64_t kMaxPzxPulseLength = 0x7FFFFFFF;
inline constexpr std::int64_t kTStatesPerSecond = 3500000;

// Whether the type holds pulses: tzxpuretone, tzxpulsesequence, tzxgenericpulses.
bool IsPulseBlock(blocktypes type);

// The blocks a pulse editor opens for a selection: the selected blocks when they are one
// contiguous run of pulse blocks, widened to whole block groups (a group of one-pulse
// sequence blocks). False when the selection is empty, has gaps or holds other blocks.
bool PulseBlockRun(const TSpectrumFile& document, const std::vector<int>& selection, int& first, int& last);

// The pulses of blocks first..last in order, each block's runs as it lists them. False, with
// `error` naming the block, when a block is no pulse block or its pulses cannot be read.
bool ReadPulseBlocks(const TSpectrumFile& document, int first, int last, std::vector<TPulsePair>& pairs,
                     std::string& error);

// Pairs of a text like "2168 *3, 667" (items separated by ","; a length, or a length, "*" and
// a count). False, with `error` saying which item, for any other shape.
bool ParsePulsePairs(std::string_view text, std::vector<TPulsePair>& pairs, std::string& error);
// The text of pairs in that form.
std::string PulsePairsText(const std::vector<TPulsePair>& pairs);

// The pairs with neighbours of one length joined: the pulses as a player hears them.
std::vector<TPulsePair> JoinedPulses(const std::vector<TPulsePair>& pairs);

struct TPulseTotals {
    std::int64_t pulses = 0;
    std::int64_t tstates = 0;
    double Seconds() const { return static_cast<double>(tstates) / kTStatesPerSecond; }
};
TPulseTotals PulseTotals(const std::vector<TPulsePair>& pairs);

// The longest pulse a file of the kind keeps (31 bits in PZX files, 16 bits elsewhere).
std::int64_t MaxPulseLength(filetypes kind);

// Why the pairs cannot be written into a file of the kind (no pulses, a length outside
// 0..MaxPulseLength, a count outside 1..65535), naming the pair; empty when they can.
std::string CheckPulsePairs(const std::vector<TPulsePair>& pairs, filetypes kind);

// Replaces blocks first..last by pulse blocks holding the pairs, made as the readers make
// them: a run of 255 or more pulses becomes a pure tone, the others join into pulse sequences
// of at most 255 pulses; one pair that replaces one pure tone stays a pure tone. The new blocks
// take the place (and the number) of the old ones. Returns how many blocks the pairs became; 0,
// changing nothing, when CheckPulsePairs refuses them or first..last are no pulse blocks.
int ReplacePulseBlocks(TSpectrumFile& document, int first, int last, const std::vector<TPulsePair>& pairs,
                       filetypes kind);

}  // namespace qw
