#include "library/pulses.h"

#include <algorithm>

#include "common/format.h"
#include "library/spectrumfile.h"

namespace qw {
namespace {

// A whole non-negative number of up to 18 digits, blanks around it allowed.
bool ReadCount(std::string_view text, std::int64_t& value) {
    text = Trim(text);
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::string PairText(const TPulsePair& pair) {
    std::string item = std::to_string(pair.length);
    if (pair.count != 1) item += " *" + std::to_string(pair.count);
    return item;
}

std::string PairName(std::size_t index) { return "Pulse entry " + std::to_string(index + 1); }

}  // namespace

bool IsPulseBlock(blocktypes type) {
    return type == tzxpuretone || type == tzxpulsesequence || type == tzxgenericpulses;
}

bool PulseBlockRun(const TSpectrumFile& document, const std::vector<int>& selection, int& first, int& last) {
    if (selection.empty()) return false;
    std::vector<int> sorted = selection;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.front() < 0 || sorted.back() >= document.GetBlockCount()) return false;
    if (sorted.back() - sorted.front() + 1 != static_cast<int>(sorted.size())) return false;
    int groupFirst = 0;
    int groupLast = 0;
    document.GetGroupRange(sorted.front(), groupFirst, groupLast);
    first = groupFirst;
    document.GetGroupRange(sorted.back(), groupFirst, groupLast);
    last = groupLast;
    for (int i = first; i <= last; ++i)
        if (!IsPulseBlock(document.GetBlockType(i))) return false;
    return true;
}

bool ParsePulsePairs(std::string_view text, std::vector<TPulsePair>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    if (Trim(text).empty()) return true;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t star = item.find('*');
        TPulsePair pair;
        const bool ok = ReadCount(item.substr(0, star), pair.length) &&
                        (star == std::string_view::npos || ReadCount(item.substr(star + 1), pair.count));
        if (!ok) {
            error = "\"" + std::string(Trim(item)) + "\" is no pulse length or length *count";
            pairs.clear();
            return false;
        }
        pairs.push_back(pair);
        start = comma + 1;
    }
    return true;
}

std::string PulsePairsText(const std::vector<TPulsePair>& pairs) {
    std::string text;
    for (const TPulsePair& pair : pairs) {
        if (!text.empty()) text += ", ";
        text += PairText(pair);
    }
    return text;
}

bool ReadPulseBlocks(const TSpectrumFile& document, int first, int last, std::vector<TPulsePair>& pairs,
                     std::string& error) {
    pairs.clear();
    error.clear();
    for (int i = first; i <= last; ++i) {
        blocktypes type = noblock;
        std::string params;
        const std::string where = "Block " + document.GetBlockNumberText(i);
        if (!document.GetBlockParams(i, type, params) || !IsPulseBlock(type)) {
            error = where + " holds no pulses";
            return false;
        }
        if (type == tzxpuretone) {
            // Pulses count, then the length.
            TPulsePair pair;
            if (!ReadCount(ParamField(params, 2), pair.length) || !ReadCount(ParamField(params, 1), pair.count)) {
                error = where + ": unreadable pure tone";
                return false;
            }
            pairs.push_back(pair);
        } else if (type == tzxpulsesequence) {
            TPulsePair pair;
            if (!ReadCount(ParamField(params, 1), pair.length)) {
                error = where + ": unreadable pulse";
                return false;
            }
            pairs.push_back(pair);
        } else {
            std::vector<TPulsePair> items;
            std::string itemError;
            if (!ParsePulsePairs(ParamField(params, 1), items, itemError)) {
                error = where + ": " + itemError;
                return false;
            }
            pairs.insert(pairs.end(), items.begin(), items.end());
        }
    }
    return true;
}

std::vector<TPulsePair> JoinedPulses(const std::vector<TPulsePair>& pairs) {
    std::vector<TPulsePair> joined;
    for (const TPulsePair& pair : pairs) {
        if (pair.count <= 0) continue;
        if (!joined.empty() && joined.back().length == pair.length)
            joined.back().count += pair.count;
        else
            joined.push_back(pair);
    }
    return joined;
}

TPulseTotals PulseTotals(const std::vector<TPulsePair>& pairs) {
    TPulseTotals totals;
    for (const TPulsePair& pair : pairs) {
        totals.pulses += pair.count;
        totals.tstates += pair.length * pair.count;
    }
    return totals;
}

std::int64_t MaxPulseLength(filetypes kind) { return kind == pzxfile ? kMaxPzxPulseLength : kMaxTzxPulseLength; }

std::string CheckPulsePairs(const std::vector<TPulsePair>& pairs, filetypes kind) {
    if (pairs.empty()) return "The pulse sequence holds no pulses";
    const std::int64_t maxLength = MaxPulseLength(kind);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].length < 0 || pairs[i].length > maxLength)
            return PairName(i) + ": the pulse length must lie in 0.." + std::to_string(maxLength);
        if (pairs[i].count < 1 || pairs[i].count > kMaxPulseCount)
            return PairName(i) + ": the count must lie in 1.." + std::to_string(kMaxPulseCount);
    }
    return {};
}

int ReplacePulseBlocks(TSpectrumFile& document, int first, int last, const std::vector<TPulsePair>& pairs,
                       filetypes kind) {
    if (first < 0 || last < first || last >= document.GetBlockCount()) return 0;
    for (int i = first; i <= last; ++i)
        if (!IsPulseBlock(document.GetBlockType(i))) return 0;
    if (!CheckPulsePairs(pairs, kind).empty()) return 0;

    // The blocks in the order the readers make them.
    struct TNewBlock {
        blocktypes type;
        TFormatArgs args;
    };
    std::vector<TNewBlock> blocks;
    const bool keepTone = first == last && pairs.size() == 1 && document.GetBlockType(first) == tzxpuretone;
    std::vector<TPulsePair> sequence;
    std::int64_t sequencePulses = 0;
    const auto closeSequence = [&] {
        if (sequence.empty()) return;
        blocks.push_back({tzxgenericpulses, {PulsePairsText(sequence)}});
        sequence.clear();
        sequencePulses = 0;
    };
    for (const TPulsePair& pair : pairs) {
        if (keepTone || pair.count >= kMaxSequencePulses) {
            closeSequence();
            blocks.push_back({tzxpuretone, {pair.count, pair.length}});
            continue;
        }
        if (sequencePulses + pair.count > kMaxSequencePulses) closeSequence();
        sequence.push_back(pair);
        sequencePulses += pair.count;
    }
    closeSequence();

    TUpdateBracket bracket(document);
    for (int i = last; i >= first; --i) document.DeleteBlock(i);
    int index = first;
    for (const TNewBlock& block : blocks) document.InsertBlock(index++, block.type, block.args, -1, {}, -1);
    return static_cast<int>(blocks.size());
}

}  // namespace qw
