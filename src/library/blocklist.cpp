#include "library/blocklist.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "basic/lineorder.h"
#include "common/format.h"
#include "common/safefile.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/metafile.h"
#include "library/snapshots/memoryimage.h"

namespace qw {

namespace {

// Passes everything on but the errors, which it holds back: a reader that failed after it had
// read blocks reports a damaged file, whose error the caller shows as a warning beside the
// blocks it kept. Counts the messages, so that a reader that failed without saying why can be
// told from one that showed its own message.
class TLoadingUserInterface : public TForwardingUserInterface {
public:
    explicit TLoadingUserInterface(TUserInterface& inner) : TForwardingUserInterface(&inner) {}
    int messages = 0;
    void message(TMessageKind kind, const std::string& text) override {
        ++messages;
        if (kind == TMessageKind::mk_error)
            errors_.push_back(text);
        else
            TForwardingUserInterface::message(kind, text);
    }
    // Shows the held errors with the kind the outcome of the load gives them, each followed by
    // `where` (the file and the block) on the same line.
    void ShowErrors(TMessageKind kind, const std::string& where) {
        for (const std::string& text : errors_) TForwardingUserInterface::message(kind, text + where);
        errors_.clear();
    }

private:
    std::vector<std::string> errors_;
};

bool ReportUnsupported(const std::string& fileName, TUserInterface& ui) {
    if (CanLoadKind(KindFromFileName(fileName))) return false;
    ui.error("File extension " + std::string(FileNameExtension(fileName)) + " not supported. File not loaded!");
    return true;
}

// Where a reader stopped: " (FILE)", or " (FILE, after block NNNN)" when it had read blocks of
// the file before (blocks of facts about the file do not count).
std::string ErrorPlace(const TSpectrumFile& document, const std::string& fileName) {
    for (int index = document.GetBlockCount() - 1; index >= 0; --index)
        if (!IsFileFactBlock(document.GetBlockType(index)))
            return " (" + fileName + ", after block " + document.GetBlockNumberText(index) + ")";
    return " (" + fileName + ")";
}

bool IsDataAdditionType(blocktypes type) { return type == tzxpuredata || type == tzxturbodata; }

// Brings every program header that stands before program data in step with that data, so that
// a header always announces the block after it, however blocks were created, moved, pasted or
// deleted. Headers that already fit are left alone.
void FitProgramHeaders(TSpectrumFile& document) {
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        const blocktypes type = document.GetBlockType(i);
        if ((type == programblock || type == varsblock) && !(i > 0 && document.IsJoinedToPrevious(i)))
            document.UpdateHeaderForData(i, document.GetBlockLength(i));
    }
}

// ---- New program headers ----

constexpr int kNoAutostart = 32768;  // an autostart line of 32768 or more means none

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading a container file

filetypes LoadContainerDocument(TSpectrumFile& document, std::string_view bytes, const std::string& fileName,
                                TUserInterface& ui, const TContainerLoadOptions& options, bool* damaged) {
    if (damaged) *damaged = false;
    if (ReportUnsupported(fileName, ui)) return invalidfile;
    TLoadingUserInterface counting(ui);
    TLoadOptions load;
    load.ui = &counting;
    load.fileName = fileName;
    load.fileSize = static_cast<std::int64_t>(bytes.size());
    load.showErrors = true;
    load.showProgress = options.showProgress;
    load.convertSamples = options.convertSamples;
    load.collapseGroups = options.implodeTzxGroups;
    document.Clear();
    bool cutShort = false;
    const filetypes loaded = LoadFromStream(document, bytes, load, damaged ? &cutShort : nullptr);
    counting.ShowErrors(cutShort ? TMessageKind::mk_warning : TMessageKind::mk_error, ErrorPlace(document, fileName));
    if (loaded == invalidfile) {
        document.Clear();
        if (counting.messages == 0) ui.error("File " + fileName + " could not be loaded");
        return invalidfile;
    }
    if (damaged) *damaged = cutShort;
    document.SplitDataBlocks(!options.implodeTzxGroups);
    return loaded;
}

filetypes LoadContainerPath(TSpectrumFile& document, const std::string& path, TUserInterface& ui,
                            const TContainerLoadOptions& options, bool* damaged) {
    if (damaged) *damaged = false;
    if (ReportUnsupported(path, ui)) return invalidfile;
    bytestring bytes;
    if (!ReadWholeFile(path, bytes, &ui)) return invalidfile;
    return LoadContainerDocument(document, bytes, path, ui, options, damaged);
}

// ---------------------------------------------------------------------------------------------
// The control

TBlockListControl::TBlockListControl(TUserInterface& ui) : ui_(ui) {}

TBlockInfo TBlockListControl::InfoOf(int index) const {
    TBlockInfo info;
    info.loadAddress = document_.GetLoadAddress(index, true);
    return info;
}

void TBlockListControl::Changed() {
    FitProgramHeaders(document_);
    if (OnDocumentChanged) OnDocumentChanged(true);
    Refresh();
}

void TBlockListControl::Refresh() {
    if (OnRefresh) OnRefresh();
}

std::vector<int> TBlockListControl::CleanSelection(const std::vector<int>& selection) const {
    std::vector<int> cleaned;
    cleaned.reserve(selection.size());
    for (int index : selection)
        if (index >= 0 && index < document_.GetBlockCount()) cleaned.push_back(index);
    std::sort(cleaned.begin(), cleaned.end());
    cleaned.erase(std::unique(cleaned.begin(), cleaned.end()), cleaned.end());
    return cleaned;
}

bool TBlockListControl::CurrentInsideSpan(const std::vector<int>& cleaned) const {
    if (current_ < 0 || cleaned.empty()) return false;
    const std::vector<int> extended = document_.ExtendToDataAdditions(cleaned);
    return !extended.empty() && current_ >= extended.front() && current_ <= extended.back();
}

// ---- Loading, saving, the current block ----

bool TBlockListControl::LoadContainerFile(const std::string& path, bool implodeTzxGroups, filetypes* kind) {
    if (kind) *kind = invalidfile;
    if (path.empty()) return false;
    bytestring bytes;
    if (!ReadWholeFile(path, bytes, &ui_)) return false;
    return LoadContainer(bytes, path, implodeTzxGroups, true, kind);
}

bool TBlockListControl::LoadContainer(std::string_view bytes, const std::string& fileName, bool implodeTzxGroups,
                                      bool askToAdd, filetypes* kind) {
    if (kind) *kind = invalidfile;
    damaged_ = false;
    // The open block goes back into the old document (without questions: that document is
    // replaced now); a failure does not stop the load.
    WriteBack(false);
    current_ = -1;

    filetypes loaded = invalidfile;
    bool added = false;
    document_.BeginUpdate();
    document_.Clear();
    TContainerLoadOptions options;
    options.implodeTzxGroups = implodeTzxGroups;
    options.convertSamples = true;
    options.showProgress = true;
    loaded = LoadContainerDocument(document_, bytes, fileName, ui_, options, &damaged_);
    if (loaded != invalidfile && FindEditableBlock(false) < 0 && askToAdd &&
        InBlockArray(allowedTypes, programblock) &&
        ui_.ask(TQuestionKind::qk_yescancel, kNoCompatibleBlocksQuestion) == TAnswer::an_yes)
        added = AddEmptyProgram(TAddMode::am_headerandblock, loaded, false);
    const int first = loaded != invalidfile ? FindEditableBlock(false) : -1;
    if (first < 0) {
        document_.Clear();
        current_ = -1;
    }
    document_.EndUpdate();

    // A new file starts a new history.
    history_.Clear();
    if (first < 0) {
        document_.ClearModified();
        Refresh();
        return false;
    }
    SetCurrentBlock(first);
    // A freshly loaded document holds what the file holds; blocks added on request do not.
    if (!added) document_.ClearModified();
    if (kind) *kind = loaded;
    Refresh();
    return true;
}

void TBlockListControl::ClearContainer() {
    current_ = -1;
    damaged_ = false;
    history_.Clear();
    document_.Clear();
    document_.ClearModified();
    Refresh();
}

bool TBlockListControl::SetCurrentBlock(int index) {
    if (index == current_) return true;
    if (!WriteBackCurrentBlock() && index >= 0) {
        Refresh();
        return false;
    }
    bool ok = true;
    if (index < 0) {
        current_ = -1;
    } else if (OpenBlock(index)) {
        current_ = index;
        if (OnCurrentBlockChanged)
            OnCurrentBlockChanged(index, document_.GetBlockType(index), InfoOf(index), document_.GetBlockLength(index),
                                  document_.GetBlockData(index));
    } else {
        ok = false;
    }
    Refresh();
    return ok;
}

bool TBlockListControl::OpenBlock(int index) {
    if (!IsEditable(index) || !OnLoadContent) return false;
    // The host gets its own copy: the document may change while the block is listed.
    const bytestring data = document_.GetBlockDataString(index);
    return OnLoadContent(document_.GetBlockType(index), data, InfoOf(index));
}

bool TBlockListControl::WriteBackCurrentBlock() { return WriteBack(true); }

bool TBlockListControl::WriteBack(bool askToSort) {
    if (current_ < 0) return true;
    if (current_ >= document_.GetBlockCount()) {
        // Cannot happen while the bookkeeping holds; there is no block to write into.
        current_ = -1;
        return true;
    }
    const int index = current_;
    const blocktypes type = document_.GetBlockType(index);
    const TBlockInfo info = InfoOf(index);
    if (OnAcceptWriteBack && OnAcceptWriteBack(type, info) && IsEditable(index) && OnStoreContent) {
        bytestring content;
        if (OnStoreContent(type, content, info)) {
            const int oldLength = document_.GetBlockLength(index);
            const auto changes = [&] {
                return oldLength != static_cast<int>(content.size()) || document_.GetBlockData(index) != content;
            };
            // A program that changed and holds lines a Spectrum could never hold in that order
            // (typed at the end, repeated, a number alone): sorted only when the user says so,
            // since real programs with odd line orders must save as they are.
            bool sorted = false;
            if (askToSort && type == programblock && changes() && !FindLineOrderProblems(content).empty()) {
                switch (ui_.ask(TQuestionKind::qk_yesnocancel, kSortProgramLinesQuestion)) {
                    case TAnswer::an_yes:
                        content = SortProgramLines(content);
                        sorted = true;
                        break;
                    case TAnswer::an_no: break;
                    case TAnswer::an_cancel: return false;
                }
            }
            if (changes()) {
                // Inside a memory image the areas above the block move with it.
                if (IsBasicInMemoryImage(document_, index)) {
                    if (!StoreBasicInMemoryImage(document_, index, content)) {
                        ui_.error(WriteBackErrorText(index));
                        return false;
                    }
                    if (sorted && OnLoadContent) OnLoadContent(type, document_.GetBlockDataString(index), info);
                    return true;
                }
                TUpdateBracket bracket(document_);
                const bytestring before = document_.GetBlockDataString(index);
                document_.SetBlockData(index, content);
                document_.UpdateHeaderForData(index, oldLength);
                WrittenBack(document_.GetBlockId(index), before, content);
            } else {
                // Unchanged bytes leave the block alone, but the header before them may have
                // been made or moved there after they were written.
                document_.UpdateHeaderForData(index, oldLength);
            }
            // The editor shows the program as it was stored.
            if (sorted && OnLoadContent) OnLoadContent(type, document_.GetBlockDataString(index), info);
            return true;
        }
    }
    ui_.error(WriteBackErrorText(index));
    return false;
}

std::string TBlockListControl::WriteBackErrorText(int index) const {
    std::string text = "The current editor content or size does not match to the data block \r";
    text += "\"[" + document_.GetBlockNumberText(index) + "] " + document_.GetDescription1(index) + "\"";
    const int length = document_.GetBlockLength(index);
    if (length >= 0) text += " (data size=" + std::to_string(length) + ")";
    text += ".\rData block or file could not be saved!";
    return text;
}

bool TBlockListControl::SaveBlockList(const std::string& fileName) {
    const bool written = WriteBackCurrentBlock();
    FitProgramHeaders(document_);
    Refresh();
    if (!written) return false;
    // Written as another kind, the file's headers and disk description become that kind's.
    AdaptToKind(document_, SaveKindOf(document_, fileName));
    if (!qw::SaveBlockList(document_, fileName, ui_)) return false;
    document_.ClearModified();
    return true;
}

bool TBlockListControl::IsEditable(int index) const {
    if (index < 0 || index >= document_.GetBlockCount() || !OnIsEditable) return false;
    return OnIsEditable(document_.GetBlockType(index), document_.GetBlockData(index), InfoOf(index),
                        document_.GetBlockLength(index));
}

int TBlockListControl::FindEditableBlock(bool backward) const {
    const int count = document_.GetBlockCount();
    for (int k = 0; k < count; ++k) {
        const int index = backward ? count - 1 - k : k;
        if (IsEditable(index)) return index;
    }
    return -1;
}

// ---- Creating blocks ----

TBlockArray TBlockListControl::ProgramHeaderTypes(filetypes kind) {
    switch (kind) {
        case dskfile: return {dskprogramheader, dskprogramlineheader};
        case trdfile:
        case sclfile:
        case hobetabasicfile: return {trdprogramheader, trdprogramlineheader};
        case mgtfile:
        case imgfile: return {mgtprogramheader, mgtprogramlineheader};
        default: return {tapeprogramheader, tapeprogramlineheader};
    }
}

bool TBlockListControl::AddEmptyProgram(TAddMode mode, filetypes kind, bool notify) {
    const char* caption = mode == TAddMode::am_headeronly ? "Create program header"
                          : mode == TAddMode::am_blockonly ? "Create program block"
                                                           : "Create program";
    return RecordBlockStep(caption, [&] { return AddEmpty(programblock, mode, kind, notify); });
}

bool TBlockListControl::AddEmptyVariables(TAddMode mode, filetypes kind, bool notify) {
    const char* caption = mode == TAddMode::am_headeronly ? "Create program header"
                          : mode == TAddMode::am_blockonly ? "Create variables block"
                                                           : "Create variables";
    return RecordBlockStep(caption, [&] { return AddEmpty(varsblock, mode, kind, notify); });
}

bool TBlockListControl::AddLoader(TLoaderKind kind, const TLoaderImages& images) {
    if (kind == lk_none) return false;
    if (BuildLoader(document_, kind, images, ui_)) Changed();
    const int index = FindEditableBlock(true);
    return index >= 0 && SetCurrentBlock(index);
}

bool TBlockListControl::AddEmpty(blocktypes blockType, TAddMode mode, filetypes kind, bool notify) {
    if (kind == invalidfile && OnGetFileKind) kind = OnGetFileKind();
    bool added = false;
    if (mode != TAddMode::am_blockonly && OnComposeHeader) {
        const TBlockArray types = ProgramHeaderTypes(kind);
        const std::optional<THeaderChoice> choice = OnComposeHeader(kAddProgramHeaderCaption, types);
        if (choice && InBlockArray(types, choice->type)) {
            // An empty program (Prog 0, Vars 0) in the header bytes of its format, so that the
            // writers can store it and a write-back can bring its lengths in step.
            TFileHeader header;
            header.name = choice->name;
            header.type = 0;
            header.length = 0;
            header.param2 = 0;
            const bool withLine = choice->type == tapeprogramlineheader || choice->type == dskprogramlineheader ||
                                  choice->type == trdprogramlineheader || choice->type == mgtprogramlineheader;
            header.param1 = withLine ? std::clamp(choice->line, 0, kNoAutostart - 1) : kNoAutostart;
            if (AppendFileHeader(document_, HeaderFamilyOf(choice->type), header)) {
                added = true;
                if (notify) Changed();
            }
        }
    }
    if (mode != TAddMode::am_headeronly) {
        // Disk files keep no pauses.
        const bool diskKind = kind >= dskfile && kind <= hobetabasicfile;
        // Variables behind a program form one data block with it.
        const int last = document_.GetBlockCount() - 1;
        const bool join = blockType == varsblock && last >= 0 && document_.GetBlockType(last) == programblock;
        document_.AddBlock(blockType, {}, 0, diskKind ? -1 : 0, join);
        added = true;
        if (notify) Changed();
    }
    if (!added) return false;
    Refresh();
    // A header is not editable and does not become current.
    SetCurrentBlock(document_.GetBlockCount() - 1);
    return true;
}

// ---- Commands on a selection ----

bool TBlockListControl::DeleteBlocks(const std::vector<int>& selection) {
    return RecordBlockStep("Delete blocks", [&] { return DeleteSelection(selection); });
}

bool TBlockListControl::MoveBlocks(const std::vector<int>& selection, bool down, std::vector<int>* moved) {
    return RecordBlockStep(down ? "Move blocks down" : "Move blocks up",
                           [&] { return MoveSelection(selection, down, moved); });
}

bool TBlockListControl::ExplodeBlock(int index) {
    return RecordBlockStep("Explode block", [&] { return ExplodeMetaBlock(index); });
}

std::vector<int> TBlockListControl::PasteBlocks(std::string_view clipboardData, const std::vector<int>& selection) {
    std::vector<int> pasted;
    RecordBlockStep("Paste blocks", [&] {
        pasted = PasteClipboard(clipboardData, selection);
        return !pasted.empty();
    });
    return pasted;
}

bool TBlockListControl::DeleteSelection(const std::vector<int>& selection) {
    const std::vector<int> cleaned = CleanSelection(selection);
    if (cleaned.empty()) return false;
    if (CurrentInsideSpan(cleaned)) {
        ui_.error(kEditedBlockDeleteMessage);
        return false;
    }
    const int deleted = document_.DeleteBlocks(cleaned);
    if (deleted <= 0) return false;
    // The current block lies outside the span: before it nothing moves, after it every
    // deleted block lowers its index.
    if (current_ > cleaned.back()) current_ -= deleted;
    Changed();
    return true;
}

bool TBlockListControl::MoveSelection(const std::vector<int>& selection, bool down, std::vector<int>* moved) {
    if (moved) moved->clear();
    const std::vector<int> cleaned = CleanSelection(selection);
    if (cleaned.empty() || cleaned.back() - cleaned.front() + 1 != static_cast<int>(cleaned.size())) return false;
    const int first = cleaned.front();
    const int count = static_cast<int>(cleaned.size());
    const TMoveResult result = document_.MoveBlocks(first, count, down);
    if (!result.moved) return false;
    const int runStart = result.oldStart;
    const int runEnd = result.oldStart + result.runLength;  // one past the run
    if (current_ >= runStart && current_ < runEnd) {
        current_ += down ? result.neighbourLength : -result.neighbourLength;
    } else if (down && current_ >= runEnd && current_ < runEnd + result.neighbourLength) {
        current_ -= result.runLength;
    } else if (!down && current_ >= runStart - result.neighbourLength && current_ < runStart) {
        current_ += result.runLength;
    }
    if (moved) {
        const int newStart = down ? runStart + result.neighbourLength : runStart - result.neighbourLength;
        for (int k = 0; k < result.runLength; ++k) moved->push_back(newStart + k);
    }
    Changed();
    return true;
}

bool TBlockListControl::ExplodeMetaBlock(int index) {
    if (index == current_ || document_.GetBlockType(index) != metablock) return false;
    RegisterMetaFileCodec();
    const int expanded = document_.ExpandMetaBlock(index);
    if (expanded < 0) return false;
    if (current_ > index) current_ += expanded - 1;
    Changed();
    return true;
}

bool TBlockListControl::CopyBlocks(const std::vector<int>& selection, bytestring& clipboardData) {
    clipboardData.clear();
    const std::vector<int> cleaned = CleanSelection(selection);
    if (cleaned.empty()) return false;
    const std::uint8_t code = CopyBlocksToClipboardData(document_, cleaned, clipboardData);
    if (code != mf_ok) {
        clipboardData.clear();
        ui_.error(MetaFileMessage(code));
        return false;
    }
    return true;
}

bool TBlockListControl::CutBlocks(const std::vector<int>& selection, bytestring& clipboardData) {
    return RecordBlockStep("Cut blocks", [&] { return CutSelection(selection, clipboardData); });
}

bool TBlockListControl::CutSelection(const std::vector<int>& selection, bytestring& clipboardData) {
    clipboardData.clear();
    const std::vector<int> cleaned = CleanSelection(selection);
    if (cleaned.empty()) return false;
    if (CurrentInsideSpan(cleaned)) {
        ui_.error(kEditedBlockDeleteMessage);
        return false;
    }
    if (!CopyBlocks(cleaned, clipboardData)) return false;
    return DeleteSelection(cleaned);
}

std::vector<int> TBlockListControl::PasteClipboard(std::string_view clipboardData, const std::vector<int>& selection) {
    TSpectrumFile pasted;
    const std::uint8_t code = ReadBlockClipboardData(clipboardData, pasted);
    if (code != mf_ok) {
        ui_.error(MetaFileMessage(code));
        return {};
    }
    const int count = pasted.GetBlockCount();
    if (count == 0) return {};

    const std::vector<int> cleaned = CleanSelection(selection);
    int index = document_.GetBlockCount();
    if (!cleaned.empty()) {
        int groupFirst = cleaned.front();
        int groupLast = cleaned.front();
        document_.GetGroupRange(cleaned.front(), groupFirst, groupLast);
        index = groupFirst;
    }
    if (count == 1 && IsDataAdditionType(pasted.GetBlockType(0)) && index > 0) {
        // A data addition on its own belongs to the data block before it: a placeholder joined
        // to that group takes the pasted block's descriptor and bytes.
        TUpdateBracket bracket(document_);
        document_.InsertBlock(index, noblock, {}, -1, {}, -1, true);
        document_.ReplaceBlock(index, pasted.GetDescriptor(0), pasted.GetBlockDataString(0));
    } else {
        document_.InsertDocument(pasted, index);
        // Files pasted from a tape into a disk (or back) take the headers of this file's kind.
        if (OnGetFileKind) ConvertHeaders(document_, OnGetFileKind(), index, index + count - 1);
    }
    if (current_ >= index) current_ += count;
    std::vector<int> indexes;
    indexes.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) indexes.push_back(index + k);
    Changed();
    return indexes;
}

bool TBlockListControl::RenameFile(int headerIndex, std::string_view name) {
    return RecordBlockStep("Rename file", [&] {
        if (!qw::RenameFile(document_, headerIndex, name)) return false;
        Changed();
        return true;
    });
}

TBlockListStates TBlockListControl::States(const std::vector<int>& selection) const {
    TBlockListStates states;
    const std::vector<int> cleaned = CleanSelection(selection);
    if (cleaned.empty()) return states;
    const int first = cleaned.front();
    const int last = cleaned.back();
    const bool contiguous = last - first + 1 == static_cast<int>(cleaned.size());
    states.copy = true;
    states.cut = !CurrentInsideSpan(cleaned);
    states.moveUp = contiguous && first > 0;
    states.moveDown = contiguous && last < document_.GetBlockCount() - 1;
    states.explode = cleaned.size() == 1 && document_.GetBlockType(first) == metablock &&
                     document_.HasBlockData(first) && current_ != first;
    states.headerChanger = contiguous && HeaderOfSelection(document_, cleaned) >= 0;
    const THeaderFamily family = HeaderFamilyOf(document_.GetBlockType(first));
    states.rename = cleaned.size() == 1 && family != hf_none && family != hf_microdrive;
    states.editBytes = cleaned.size() == 1 && document_.HasLengthField(first);
    int pulsesFirst = 0;
    int pulsesLast = 0;
    states.editPulses = PulseBlockRun(document_, cleaned, pulsesFirst, pulsesLast);
    states.attributes = cleaned.size() == 1 && ReadFileAttributes(document_, first).has_value();
    // The command that opens the selection in this editor is offered only by other hosts.
    constexpr int kEditorTool = 4;
    states.modifyWithEditor = hostTool != kEditorTool && std::all_of(cleaned.begin(), cleaned.end(), [&](int i) {
                                  const blocktypes type = document_.GetBlockType(i);
                                  return type == programblock || type == varsblock;
                              });
    return states;
}

// ---- Undo and redo ----

bool TBlockListControl::RecordBlockStep(const std::string& caption, const std::function<bool()>& operation) {
    if (recording_) return operation();
    recording_ = std::make_unique<TSpectrumFile>();
    recording_->CopyBlocksFrom(document_);
    TBlockHistory::TStep step;
    step.caption = caption;
    step.currentBefore = document_.GetBlockId(current_);
    bool done = false;
    try {
        done = operation();
    } catch (...) {
        recording_.reset();
        throw;
    }
    step.blocks = std::move(recording_);
    step.currentAfter = document_.GetBlockId(current_);
    if (done) history_.Push(std::move(step));
    return done;
}

bool TBlockListControl::Undo() { return StepHistory(true); }
bool TBlockListControl::Redo() { return StepHistory(false); }

bool TBlockListControl::StepHistory(bool undo) {
    if (recording_ || !(undo ? history_.CanUndo() : history_.CanRedo())) return false;
    TBlockHistory::TStep& step = undo ? history_.NextUndo() : history_.NextRedo();
    TSpectrumFile& target = *step.blocks;
    // The open block stays open where the step keeps it; otherwise the block that was open on
    // that side of the step opens.
    const std::uint64_t open = document_.GetBlockId(current_);
    int keep = open != 0 ? target.FindBlockById(open) : -1;
    int reopen = -1;
    if (open != 0 && keep < 0) {
        const std::uint64_t other = undo ? step.currentBefore : step.currentAfter;
        reopen = other != 0 ? target.FindBlockById(other) : -1;
        if (reopen < 0) {
            ui_.error(kEditedBlockDeleteMessage);
            return false;
        }
    }
    // A step that changed the open block's own bytes (a tool edited it) lists the block anew.
    const bool relist = keep >= 0 && target.GetBlockData(keep) != document_.GetBlockData(current_);
    if (reopen >= 0 || relist) {
        // The editor's content goes back into its block first, so that it leaves with the step
        // and comes back with the other direction.
        if (!WriteBackCurrentBlock()) return false;
        if (relist) reopen = keep;
    }
    const std::uint64_t before = document_.GetBlockId(current_);
    const std::uint64_t after = reopen >= 0 ? target.GetBlockId(reopen) : open;
    document_.SwapBlocks(target);
    // The step's copy is now the other side: what Redo (Undo) goes back to.
    if (undo) {
        step.currentAfter = before;
        history_.Undone();
    } else {
        step.currentBefore = before;
        history_.Redone();
    }
    if (reopen >= 0) {
        current_ = -1;
        SetCurrentBlock(document_.FindBlockById(after));
    } else {
        current_ = keep;
    }
    Changed();
    return true;
}

void TBlockListControl::WrittenBack(std::uint64_t id, const bytestring& before, const bytestring& data) {
    // The copies that hold the bytes the block had follow; one with other bytes is a state
    // before a step changed the block itself, and undoing that step must bring them back.
    const auto follow = [&](TSpectrumFile& blocks) {
        const int index = blocks.FindBlockById(id);
        if (index < 0 || blocks.GetBlockData(index) != before) return;
        const int oldLength = blocks.GetBlockLength(index);
        blocks.SetBlockData(index, data);
        blocks.UpdateHeaderForData(index, oldLength);
    };
    if (recording_) follow(*recording_);
    history_.ForEachStep(follow);
}

}  // namespace qw
