// The block list's tools: the changes the byte editor, the pulse sequence editor and the data
// block composer make, each recorded as one step of the block history.
#include "library/blocklist.h"

namespace qw {

filetypes TBlockListControl::FileKind() const { return OnGetFileKind ? OnGetFileKind() : invalidfile; }

bool TBlockListControl::RunTool(const std::string& caption, const std::function<bool()>& change) {
    return RecordBlockStep(caption, [&] {
        const std::uint64_t open = document_.GetBlockId(current_);
        // A change that would take the block open in the editor away is taken back.
        TSpectrumFile before;
        if (open != 0) before.CopyBlocksFrom(document_);
        if (!change()) return false;
        if (open != 0 && document_.FindBlockById(open) < 0) {
            document_.CopyBlocksFrom(before);
            ui_.error(kEditedBlockDeleteMessage);
            return false;
        }
        current_ = open != 0 ? document_.FindBlockById(open) : -1;
        Changed();
        return true;
    });
}

bool TBlockListControl::BlockBytesForTool(int index, bytestring& bytes) {
    bytes.clear();
    if (index < 0 || index >= document_.GetBlockCount()) return false;
    if (index == current_ && !WriteBackCurrentBlock()) return false;
    bytes = document_.GetBlockDataString(index);
    return true;
}

bool TBlockListControl::ChangeBlockBytes(int index, bytestring bytes, bool correctChecksum) {
    if (index == current_ && !WriteBackCurrentBlock()) return false;
    const bool changed = RunTool("Edit bytes", [&] {
        return StoreBlockBytes(document_, index, std::move(bytes), correctChecksum, ui_);
    });
    // The editor shows the block's new bytes.
    if (changed && index == current_ && !OpenBlock(index)) current_ = -1;
    if (changed) Refresh();
    return changed;
}

bool TBlockListControl::ChangePulses(int first, int last, const std::vector<TPulsePair>& pairs) {
    const filetypes kind = FileKind();
    if (const std::string problem = CheckPulsePairs(pairs, kind); !problem.empty()) {
        ui_.error(problem);
        return false;
    }
    return RunTool("Edit pulses", [&] { return ReplacePulseBlocks(document_, first, last, pairs, kind) > 0; });
}

bool TBlockListControl::ChangeHeader(int index, const THeaderFields& fields) {
    return RunTool("Change header", [&] { return qw::ChangeHeader(document_, index, fields, ui_); });
}

bool TBlockListControl::ChangeFileAttributes(int index, const TFileAttributes& attributes) {
    if (const std::string refusal = CheckFileAttributes(document_, index, attributes); !refusal.empty()) {
        ui_.error(refusal);
        return false;
    }
    return RunTool("Change attributes", [&] { return qw::ChangeFileAttributes(document_, index, attributes); });
}

std::vector<int> TBlockListControl::ComposeFile(const TComposedFile& file, int index) {
    std::vector<int> added;
    RunTool("Compose blocks", [&] {
        TSpectrumFile blocks;
        if (!ComposeFileBlocks(file, FileKind(), blocks, ui_)) return false;
        const int position = FileInsertPosition(document_, index);
        const int count = document_.InsertDocument(blocks, position);
        for (int k = 0; k < count; ++k) added.push_back(position + k);
        return count > 0;
    });
    return added;
}

}  // namespace qw
