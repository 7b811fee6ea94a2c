// The block list of an open container file and the one block of it that an editor has open.
//
// The control holds the container (tape, disk image, BASIC text, meta file, ...) as a
// TSpectrumFile, keeps the index of the current block (the block open in the editor) in step
// with every insertion, deletion and move, and talks to its host through the events below: the
// host says which blocks it can edit, lists a block into its editor, tokenizes its editor back
// into bytes, and is told about changes. The block list window is a thin Qt layer over this;
// the logic lives here so that it is tested without a display.
//
// Selections are given as block indexes (any order; repeats and indexes out of range are
// ignored).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/userinterface.h"
#include "library/blockhistory.h"
#include "library/blocktools.h"
#include "library/blocktypes.h"
#include "library/disks/fileattributes.h"
#include "library/filekinds.h"
#include "library/loaders.h"
#include "library/pulses.h"
#include "library/spectrumfile.h"

namespace qw {

// How LoadContainerDocument reads a file.
struct TContainerLoadOptions {
    bool implodeTzxGroups = false;  // TZX groups stay collapsed into meta blocks
    bool convertSamples = false;    // Warajevo and PZX: sampled data become pulse blocks
    bool showProgress = true;       // the readers report progress through the interface
};

// Loads a container file's bytes into `document` as the block list shows it: clears the
// document, runs the reader of fileName's kind (its messages shown) and then the analysis pass
// that splits data blocks (meta blocks expanded unless TZX groups stay imploded). Returns the
// kind the reader settled on. Fails with invalidfile, leaving the document untouched, after
// "File extension .xyz not supported. File not loaded!" when the kind has no reader; fails with
// the document empty when the reader fails, after "File <name> could not be loaded" when the
// reader did not say why itself. The reader's messages name the file and, when blocks were read
// before the failure, the last of them: "Invalid block length! (game.tap, after block 0004)".
// With `damaged` given, a reader that failed after it had read blocks of the file (a tape cut
// short) leaves those blocks loaded: its message is shown as a warning, the load succeeds and
// *damaged is set.
filetypes LoadContainerDocument(TSpectrumFile& document, std::string_view bytes, const std::string& fileName,
                                TUserInterface& ui, const TContainerLoadOptions& options = {},
                                bool* damaged = nullptr);

// The same for the file at `path`; a file that cannot be read fails with "Could not read file
// <path>: <the system's reason>", the document untouched.
filetypes LoadContainerPath(TSpectrumFile& document, const std::string& path, TUserInterface& ui,
                            const TContainerLoadOptions& options = {}, bool* damaged = nullptr);

// The question asked when a loaded file holds no block the host can edit.
inline constexpr const char* kNoCompatibleBlocksQuestion =
    "The file does not contain compatible blocks for editing.\r\nDo you want to add an empty compatible datablock?";
inline constexpr const char* kEditedBlockDeleteMessage = "Edited block cannot be deleted!";
inline constexpr const char* kAddProgramHeaderCaption = "Add program header...";

// What the events learn about a block beyond its type and bytes.
struct TBlockInfo {
    int loadAddress = -1;  // GetLoadAddress with inheritance; -1 when none
};

// What AddEmptyProgram / AddEmptyVariables add.
enum class TAddMode { am_headeronly, am_blockonly, am_headerandblock };

// The header the composer dialog settled on.
struct THeaderChoice {
    blocktypes type = noblock;  // one of the offered types
    std::string name;           // the file name in the header (cut to the format's length)
    int line = 0;               // the autostart line, for the LINE types
};

// Which toolbar commands are enabled for a selection (recomputed when the window is idle).
struct TBlockListStates {
    bool copy = false;
    bool cut = false;  // also Delete
    bool moveUp = false;
    bool moveDown = false;
    bool explode = false;
    bool headerChanger = false;
    bool rename = false;  // one header with a file name is selected
    bool editBytes = false;  // one block whose bytes the byte editor shows
    bool editPulses = false;  // a run of pulse blocks
    bool attributes = false;  // one +3DOS or MGT file header
    bool modifyWithEditor = false;  // the selection is program or variables blocks
};

class TBlockListControl {
public:
    explicit TBlockListControl(TUserInterface& ui);
    TBlockListControl(const TBlockListControl&) = delete;
    TBlockListControl& operator=(const TBlockListControl&) = delete;

    TSpectrumFile& Document() { return document_; }
    const TSpectrumFile& Document() const { return document_; }
    TUserInterface& Ui() { return ui_; }

    // ---- Host configuration ----
    TBlockArray allowedTypes{programblock};  // which creation commands a host offers
    int hostTool = 4;                        // the sibling tool that the host itself is

    // ---- Host events (all optional; an unset event answers false / does nothing) ----
    std::function<bool(blocktypes type, const TBlockInfo& info)> OnAcceptWriteBack;
    std::function<bool(blocktypes type, std::string_view data, const TBlockInfo& info, int length)> OnIsEditable;
    // Fills `out` (empty on entry) with the editor's content as the bytes of a block of `type`.
    std::function<bool(blocktypes type, bytestring& out, const TBlockInfo& info)> OnStoreContent;
    // Lists the block's bytes into the editor.
    std::function<bool(blocktypes type, std::string_view data, const TBlockInfo& info)> OnLoadContent;
    std::function<void(bool modified)> OnDocumentChanged;
    std::function<void(int index, blocktypes type, const TBlockInfo& info, int length, std::string_view data)>
        OnCurrentBlockChanged;
    std::function<filetypes()> OnGetFileKind;
    std::function<bool()> OnConfirmDiscard;
    // The block composer for a new header: caption and the header types it may offer; nothing
    // when the user cancelled. Without it no header is added.
    std::function<std::optional<THeaderChoice>(const std::string& caption, const TBlockArray& types)>
        OnComposeHeader;
    // Called after the block list changed in a way the view must show (rows, current block).
    std::function<void()> OnRefresh;

    // ---- Loading, saving, the current block ----
    int CurrentBlock() const { return current_; }
    // Fails when the name is empty or the file cannot be read ("Could not read file <path>: <reason>"),
    // the open container staying as it is; otherwise LoadContainer with ask-to-add set.
    // `kind` receives the kind the reader settled on.
    bool LoadContainerFile(const std::string& path, bool implodeTzxGroups, filetypes* kind = nullptr);
    // Loads the bytes as a file of `fileName`'s kind: writes the open block back (failure
    // ignored), clears the document, reads, splits data blocks (meta blocks expanded unless
    // TZX groups are imploded), offers an empty program when nothing is editable and
    // `askToAdd` is set, and makes the first editable block current. False, with an empty
    // document, when the file does not load or holds nothing editable.
    // A file whose reader failed after it had read blocks (a tape cut short) loads with those
    // blocks and the reader's message as a warning; Damaged() tells so until the next load.
    bool LoadContainer(std::string_view bytes, const std::string& fileName, bool implodeTzxGroups, bool askToAdd,
                       filetypes* kind = nullptr);
    // Whether the open container was loaded from a damaged file: saving it over that file
    // would lose what the reader could not read.
    bool Damaged() const { return damaged_; }
    void ClearContainer();
    // Writes the open block back, then opens `index` (-1: none). Stops, keeping the old block
    // current, when the write-back fails and index is 0 or more.
    bool SetCurrentBlock(int index);
    bool OpenBlock(int index);
    // Tokenizes the editor into the current block and brings its header in step; shows the
    // error box and fails when the host cannot store it. A changed program with lines out of
    // order, repeated or holding only their number asks "Sort the program lines as a Spectrum
    // would?": Yes sorts them (and lists the sorted program into the editor), No stores the
    // program as it stands, Cancel stores nothing and fails without the error box.
    bool WriteBackCurrentBlock();
    // Writes the current block back, then saves the container in the format of fileName's
    // kind. The document's modified flag is cleared on success.
    bool SaveBlockList(const std::string& fileName);
    bool IsEditable(int index) const;
    int FindEditableBlock(bool backward) const;

    // ---- Creating blocks ----
    // The two program header types a file kind offers (plain and with LINE).
    static TBlockArray ProgramHeaderTypes(filetypes kind);
    // kind 0 (invalidfile) asks OnGetFileKind. The header gets the composer's name and line,
    // Prog 0 and Vars 0, and the header bytes of its format. True when a header or a block was
    // added; then the last block is made current (a header is not editable and stays not).
    bool AddEmptyProgram(TAddMode mode, filetypes kind, bool notify);
    bool AddEmptyVariables(TAddMode mode, filetypes kind, bool notify);
    // The new-file path's auto loader: appends the loader's blocks (nothing when it cannot be
    // built, after the message), then opens the last block the host can edit. False for
    // lk_none and when no editable block exists; the caller then adds an empty program.
    bool AddLoader(TLoaderKind kind, const TLoaderImages& images);

    // ---- Commands on a selection ----
    // "Edited block cannot be deleted!" when the current block lies inside the selection's
    // span. The selection is extended to data additions. True when blocks were deleted.
    bool DeleteBlocks(const std::vector<int>& selection);
    // Moves a contiguous selection past its neighbour group; `moved` receives the new
    // indexes of the moved blocks.
    bool MoveBlocks(const std::vector<int>& selection, bool down, std::vector<int>* moved = nullptr);
    // Expands the meta block at index; the current index follows.
    bool ExplodeBlock(int index);
    // The selection as block clipboard data ("Brickmere file": length word, meta file).
    // Shows the message of a failure code and gives false.
    bool CopyBlocks(const std::vector<int>& selection, bytestring& clipboardData);
    // Copy, then delete as DeleteBlocks does (refused the same way: nothing is copied then).
    bool CutBlocks(const std::vector<int>& selection, bytestring& clipboardData);
    // Inserts the blocks of block clipboard data at the first selected block (moved back to
    // its group's first block), or appends with no selection; returns the indexes of the
    // pasted blocks (empty, after a message, on failure).
    std::vector<int> PasteBlocks(std::string_view clipboardData, const std::vector<int>& selection);

    // Gives the file of a header block a new name (fitted to its family's name field); a step
    // of the history.
    bool RenameFile(int headerIndex, std::string_view name);
    // ---- Block tools (blocklist_tools.cpp); each change is one step of the block history ----
    // The kind of the open file as OnGetFileKind tells it; invalidfile without the event.
    filetypes FileKind() const;
    // The bytes a tool starts from: the block open in the editor is written back first (false,
    // after the write-back's error box, when that fails).
    bool BlockBytesForTool(int index, bytestring& bytes);
    // The byte editor's bytes into block `index` (StoreBlockBytes); a block open in the editor is
    // listed again.
    bool ChangeBlockBytes(int index, bytestring bytes, bool correctChecksum);
    // Pulse blocks first..last replaced by the pulses (ReplacePulseBlocks for the file's kind);
    // refused after the message of CheckPulsePairs.
    bool ChangePulses(int first, int last, const std::vector<TPulsePair>& pairs);
    // The header changer's fields into header `index` (qw::ChangeHeader).
    bool ChangeHeader(int index, const THeaderFields& fields);
    // The file attributes dialog's attributes into disk header `index` (qw::ChangeFileAttributes);
    // false after the message of CheckFileAttributes.
    bool ChangeFileAttributes(int index, const TFileAttributes& attributes);
    // A new file's header and data blocks before block `index` (at the first block of its group;
    // -1 or out of range: at the end). The indexes of the new blocks; empty after a message.
    std::vector<int> ComposeFile(const TComposedFile& file, int index);

    TBlockListStates States(const std::vector<int>& selection) const;

    // ---- Undo and redo of block operations ----
    // Runs `operation` as one step of the block history under `caption`: when it returns true,
    // Undo brings the blocks back as they were before it. An operation run inside another
    // belongs to the outer step. The commands above record themselves this way; loading and
    // clearing the container empty the history.
    bool RecordBlockStep(const std::string& caption, const std::function<bool()>& operation);
    TBlockHistory& History() { return history_; }
    // Takes back (does again) the last step. The block open in the editor stays open where the
    // step keeps it; where the step removes it, the editor's content goes back into it and the
    // block that was open before (after) the step opens instead; without such a block nothing
    // happens, after "Edited block cannot be deleted!".
    bool Undo();
    bool Redo();

    // The text of the write-back error box for block `index`.
    std::string WriteBackErrorText(int index) const;

private:
    bool WriteBack(bool askToSort);
    TBlockInfo InfoOf(int index) const;
    void Changed();
    void Refresh();
    // The selection sorted, without repeats and indexes out of range.
    std::vector<int> CleanSelection(const std::vector<int>& selection) const;
    // Whether the current block lies between the first and the last block of the selection
    // extended to its data additions (which Delete and Cut would remove with it).
    bool CurrentInsideSpan(const std::vector<int>& cleaned) const;
    bool AddEmpty(blocktypes blockType, TAddMode mode, filetypes kind, bool notify);
    // The commands' work, recorded by the public commands.
    bool DeleteSelection(const std::vector<int>& selection);
    bool MoveSelection(const std::vector<int>& selection, bool down, std::vector<int>* moved);
    bool ExplodeMetaBlock(int index);
    bool CutSelection(const std::vector<int>& selection, bytestring& clipboardData);
    std::vector<int> PasteClipboard(std::string_view clipboardData, const std::vector<int>& selection);
    bool StepHistory(bool undo);
    // Runs a tool's change as a block step; the current block is found again by its identity. A
    // change that removed it is taken back after "Edited block cannot be deleted!".
    bool RunTool(const std::string& caption, const std::function<bool()>& change);
    // The editor wrote `data` over `before` in the block of that identity: the history's
    // copies of it follow, so that undoing a step does not bring back older bytes.
    void WrittenBack(std::uint64_t id, const bytestring& before, const bytestring& data);

    TUserInterface& ui_;
    TSpectrumFile document_;
    int current_ = -1;
    bool damaged_ = false;
    TBlockHistory history_;
    std::unique_ptr<TSpectrumFile> recording_;  // the blocks before the step being recorded
};

}  // namespace qw
