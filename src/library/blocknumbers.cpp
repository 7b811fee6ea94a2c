#include "library/blocknumbers.h"

#include <string>

#include "common/format.h"

namespace qw {

namespace {

// As the block list shows a number.
std::string NumberText(int number) { return Format("%4.4d", {number}); }

// The group of `number`; false, after the message, when no block has it.
bool FindGroup(const TSpectrumFile& document, int number, int& first, int& last, TUserInterface& ui) {
    const int index = document.FindBlockByNumber(number);
    if (index < 0) {
        std::string text = "No block " + NumberText(number);
        if (document.GetBlockCount() > 0)
            text += ": the blocks are numbered " + NumberText(document.GetBlockNumber(0)) + " to " +
                    NumberText(document.HighestBlockNumber());
        else
            text += ": the file holds no blocks";
        ui.error(text);
        return false;
    }
    document.GetGroupRange(index, first, last);
    return true;
}

}  // namespace

int BlockOfNumber(const TSpectrumFile& document, int number, const TBlockArray& types, const std::string& what,
                  TUserInterface& ui) {
    int first = -1, last = -1;
    if (!FindGroup(document, number, first, last, ui)) return -1;
    for (int index = first; index <= last; ++index)
        if (types.empty() || InBlockArray(types, document.GetBlockType(index))) return index;
    ui.error("Block " + NumberText(number) + " holds no " + what);
    return -1;
}

bool BlockNumberData(const TSpectrumFile& document, int number, bytestring& data, TUserInterface& ui) {
    int first = -1, last = -1;
    if (!FindGroup(document, number, first, last, ui)) return false;
    // An information block (file type, archive info, a pause) has no length: it holds no bytes,
    // where a data block of length 0 holds none.
    if (!document.HasLengthField(first)) {
        ui.error("Block " + NumberText(number) + " holds no data");
        return false;
    }
    // The parts the analysis cut a data block into go back together; a group without such
    // parts gives its first block's bytes.
    data = document.IsDataPartRun(first) ? document.GetMergedData(first) : document.GetBlockDataString(first);
    return true;
}

}  // namespace qw
