/*
 * Tests the block list control by driving it through the callbacks of a recording host. THost
 * stands in for the editor: it holds the listed bytes, hands them back on each store and logs
 * every notification. TRecordingUserInterface collects messages and questions and gives queued
 * answers. Most tests build TAP bytes with the helpers below, load them with LoadContainer and
 * then call the block commands (writing back, adding, deleting, moving, pasting, undoing). They
 * check the document, the current block and what the host and interface saw.
 */
#include "library/blocklist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/metafile.h"
#include "library/tap.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "support/tape_fixtures.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

// ---- Fixtures ----

// A program saved to tape: header and data (program bytes followed by variables bytes).
bytestring TapeProgram(std::string_view name, std::string_view program, std::string_view variables) {
    // The header gets the program length as its last argument and the combined length as its
    // length. For example, "PROGRAM" plus "VARS" gives prog 7 and total 11.
    const int prog = static_cast<int>(program.size());
    const int total = prog + static_cast<int>(variables.size());
    // Flag 0x00 marks the header record and 0xFF the data record, so one call yields a header
    // block followed by one data block holding program and variables together.
    return test::TapRecord(0x00, test::TapeHeader(0, name, total, 32768, prog)) +
           test::TapRecord(0xFF, std::string(program) + std::string(variables));
}

// A bytes file: header type 3 with the data length and the start address, then one data record
// holding the data.
bytestring TapeBytes(std::string_view name, std::string_view data, int start) {
    return test::TapRecord(0x00, test::TapeHeader(3, name, static_cast<int>(data.size()), start, 32768)) + test::TapRecord(0xFF, data);
}

// The editor side of the block list: programs and variables are editable, the editor holds the
// bytes of the block listed last, and storing gives back whatever `editor` holds then.
struct THost {
    // Stands for the editor's content: OnLoadContent overwrites it, and OnStoreContent copies it
    // out when storing is allowed. Tests assign it to act as typed edits.
    bytestring editor;
    // When false, OnStoreContent fails, so write-backs, block changes and saves that need the
    // editor's bytes must fail.
    bool canStore = true;
    // Returned as is by OnAcceptWriteBack; false refuses a write-back even though the store
    // succeeded.
    bool acceptWriteBack = true;
    // Counts every OnStoreContent call, failed ones included, so tests can prove a call made no
    // store at all.
    int stores = 0;
    int loads = 0;
    // One entry per OnDocumentChanged call, holding the modified flag passed; tests compare the
    // whole list to check that a command reports exactly once.
    std::vector<bool> documentChanges;
    // Index passed with each OnCurrentBlockChanged call, in order.
    std::vector<int> currentChanges;
    int refreshes = 0;
    // Returned by OnGetFileKind; it is consulted when a command is given invalidfile as its kind,
    // as the pause test shows.
    filetypes fileKind = luntertapefile;
    // The composer's answer: an empty optional stands for a cancelled header dialog, which makes a
    // header-only add fail.
    std::optional<THeaderChoice> headerChoice;
    // Caption and offered header types of each composer call, recorded so tests can check which
    // header types a file kind offers.
    std::vector<std::string> composerCaptions;
    std::vector<TBlockArray> composerTypes;

    // Wires every callback of the control to this host; the lambdas capture this host, so it has
    // to be attached before any command runs.
    void Attach(TBlockListControl& control) {
        control.OnAcceptWriteBack = [this](blocktypes, const TBlockInfo&) { return acceptWriteBack; };
        // Only program and variables blocks are editable, so loading makes the first of them
        // current and headers are never opened.
        control.OnIsEditable = [](blocktypes type, std::string_view, const TBlockInfo&, int) {
            return type == programblock || type == varsblock;
        };
        // The type is checked after counting, so a store of any other block type counts as a call
        // but fails.
        control.OnStoreContent = [this](blocktypes type, bytestring& out, const TBlockInfo&) {
            ++stores;
            // When storing is allowed, the stored bytes are whatever the test last put into the
            // editor, not what was loaded.
            if (!canStore || (type != programblock && type != varsblock)) return false;
            out = editor;
            return true;
        };
        // Each load counts, and the editor takes the block's bytes, so tests see what the control
        // opened.
        control.OnLoadContent = [this](blocktypes, std::string_view data, const TBlockInfo&) {
            ++loads;
            editor = bytestring(data);
            return true;
        };
        // Only the flag is kept; the tests count these entries to prove a command told the host
        // exactly once.
        control.OnDocumentChanged = [this](bool modified) { documentChanges.push_back(modified); };
        control.OnCurrentBlockChanged = [this](int index, blocktypes, const TBlockInfo&, int, std::string_view) {
            currentChanges.push_back(index);
        };
        control.OnGetFileKind = [this] { return fileKind; };
        // Both arguments are recorded before the preset choice is returned, so a cancelled
        // composer still shows up in composerCaptions.
        control.OnComposeHeader = [this](const std::string& caption, const TBlockArray& types) {
            composerCaptions.push_back(caption);
            composerTypes.push_back(types);
            return headerChoice;
        };
        control.OnRefresh = [this] { ++refreshes; };
    }
};

class BlockListTest : public testing::Test {
protected:
    // The control is built with ui and the host is attached in the body. This works because
    // members are constructed in declaration order: ui, then control, then host.
    BlockListTest() : control(ui) { host.Attach(control); }

    // Loads TAP bytes as "test.tap" with ask-to-add set.
    bool LoadTap(const bytestring& bytes) { return control.LoadContainer(bytes, "test.tap", false, true); }

    // The control's own document; changes made through it bypass the control's commands, history
    // and callbacks.
    TSpectrumFile& Doc() { return control.Document(); }

    // Must stay declared before control, which is constructed with a reference to it.
    test::TRecordingUserInterface ui;
    TBlockListControl control;
    THost host;
};

// Blocks of a TAP load: 0 FILE TYPE, 1 FILE INFO, then the file's blocks.
constexpr int kFirstTapBlock = 2;

// ---- Loading ----

TEST_F(BlockListTest, LoadMakesTheFirstProgramBlockCurrentAndListsIt) {
    // The bytes file comes first, so the program block is not the first data block; the control
    // must skip blocks 2 and 3.
    const bytestring tap = TapeBytes("code", "xyz", 32768) + TapeProgram("prog", "PROGRAM", "VARS");
    filetypes kind = invalidfile;
    // The optional last argument receives the detected container kind.
    ASSERT_TRUE(control.LoadContainer(tap, "test.tap", false, true, &kind));
    EXPECT_EQ(kind, luntertapefile);
    // 2 bytes header, 3 its data, 4 program header, 5 program, 6 variables.
    ASSERT_EQ(Doc().GetBlockType(5), programblock);
    // The program block, not its header or the variables after it, becomes current.
    EXPECT_EQ(control.CurrentBlock(), 5);
    EXPECT_EQ(host.editor, "PROGRAM");
    // Exactly one current-block notification, for block 5; loading does not report an intermediate
    // block.
    EXPECT_EQ(host.currentChanges, std::vector<int>{5});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());
    // Loading on its own is no document change: no callback fires and the document is unmodified.
    EXPECT_TRUE(host.documentChanges.empty());
    EXPECT_FALSE(Doc().Modified());
}

// A document is loaded first so the test can show that the failed load empties it rather than
// keeping the old blocks.
TEST_F(BlockListTest, BytesOnlyTapeCancelledLeavesAnEmptyDocumentAndFails) {
    // The earlier load has ask-to-add set and holds a program, so it asks nothing and consumes no
    // queued answer.
    ASSERT_TRUE(LoadTap(TapeProgram("old", "P", "")));
    ui.answers = {TAnswer::an_cancel};
    // The queued Cancel answers the single question about adding a block; the load then returns
    // false.
    EXPECT_FALSE(LoadTap(TapeBytes("code", "12345", 40000)));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"The file does not contain compatible blocks for editing.\r\n"
                                                     "Do you want to add an empty compatible datablock?"});
    // After the failure nothing remains, not even the FILE TYPE and FILE INFO blocks, and no block
    // is current.
    EXPECT_EQ(Doc().GetBlockCount(), 0);
    EXPECT_EQ(control.CurrentBlock(), -1);
    // Cancel ends the load before the header composer is reached.
    EXPECT_TRUE(host.composerCaptions.empty());
}

// With Yes, the composer is asked for a program header and its choice is built into a new header
// block followed by an empty program block.
TEST_F(BlockListTest, BytesOnlyTapeWithYesAddsAComposedHeaderAndACurrentEmptyProgram) {
    ui.answers = {TAnswer::an_yes};
    host.headerChoice = THeaderChoice{tapeprogramlineheader, "hello", 10};
    ASSERT_TRUE(LoadTap(TapeBytes("code", "12345", 40000)));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(host.composerCaptions, std::vector<std::string>{"Add program header..."});
    // A tape load offers exactly the two tape program header types, in this order.
    EXPECT_EQ(host.composerTypes, (std::vector<TBlockArray>{{tapeprogramheader, tapeprogramlineheader}}));

    // 2 bytes header, 3 its data, 4 the new header, 5 the new program block.
    ASSERT_EQ(Doc().GetBlockCount(), 6);
    // Index 4 is the new header, placed after the bytes file's two blocks.
    EXPECT_EQ(Doc().GetBlockType(4), tapeprogramlineheader);
    EXPECT_EQ(Doc().GetDescription1(4), "PROGR \"hello\" LINE 10");
    EXPECT_EQ(Doc().GetDescription2(4), "Prog:0;  Vars:0");
    EXPECT_EQ(Doc().GetBlockData(4), test::TapeHeader(0, "hello", 0, 10, 0));
    EXPECT_EQ(Doc().GetBlockType(5), programblock);
    EXPECT_EQ(Doc().GetBlockLength(5), 0);
    // The new program block takes the tape pause text "0", as NewBlocksTakeThePauseOfTheFileKind
    // shows for tape kinds.
    EXPECT_EQ(Doc().GetPauseText(5), "0");
    EXPECT_EQ(control.CurrentBlock(), 5);
    EXPECT_EQ(host.editor, "");
    // Added while loading: the host is not told, but the document holds more than the file.
    EXPECT_TRUE(host.documentChanges.empty());
    // The document counts as modified because it no longer matches the file, even though
    // OnDocumentChanged was never called.
    EXPECT_TRUE(Doc().Modified());
}

// Each case opens a good tape first, so a failed load must replace that document with an empty one
// and show exactly one message.
TEST_F(BlockListTest, LoadFailuresShowOneMessageAndLeaveAnEmptyDocument) {
    struct Case {
        const char* name;
        bytestring bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"broken.tap", bytestring("\x05\x00\xFF", 3), "Invalid block length! (broken.tap)"},
        {"picture.xyz", TapeProgram("p", "P", ""), "File extension .xyz not supported. File not loaded!"},
    };
    // The second case holds valid TAP bytes; only its extension makes it fail, so the message
    // depends on the name alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading the good tape before every case resets the document and the current block the
        // previous case emptied.
        ASSERT_TRUE(LoadTap(TapeProgram("old", "P", "")));
        ui.messages.clear();
        EXPECT_FALSE(control.LoadContainer(c.bytes, c.name, false, true));
        // Exactly one message per failure, with the texts given in the cases.
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Doc().GetBlockCount(), 0);
        EXPECT_EQ(control.CurrentBlock(), -1);
    }
}

// A tape cut short in each tape format: the blocks read before the cut stay and their program
// opens; the reader's message comes as a warning and the control says the file was damaged.
TEST_F(BlockListTest, DamagedTapeKeepsTheBlocksReadBeforeTheDamage) {
    // The 300 filler bytes at the end make sure that cutting 150 bytes falls inside the bytes
    // file, leaving the program before it whole in every format.
    const bytestring tap = TapeProgram("prog", "PROGRAM", "") + TapeBytes("code", bytestring(300, 'c'), 32768);
    TSpectrumFile source;
    test::TRecordingUserInterface silent;
    // A separate silent interface keeps the set-up's messages out of ui, which is checked in the
    // loop.
    ASSERT_NE(LoadContainerDocument(source, tap, "source.tap", silent), invalidfile);
    // Each format is produced from the same document, then truncated, so the same cut is tried on
    // four different writers and readers.
    for (const std::string extension : {"tap", "tzx", "pzx", "thm"}) {
        SCOPED_TRACE(extension);
        bytestring whole;
        bool notAllSaved = false;
        ASSERT_TRUE(SaveToBytes(source, "whole." + extension, whole, notAllSaved, silent));
        // Drops the last 150 bytes of the saved image, which for every format lies past the intact
        // program.
        const bytestring cut = whole.substr(0, whole.size() - 150);
        ui.messages.clear();
        // A damaged file still loads (true) but sets Damaged and reports its message as a warning,
        // not an error.
        ASSERT_TRUE(control.LoadContainer(cut, "cut." + extension, false, true));
        EXPECT_TRUE(control.Damaged());
        ASSERT_FALSE(ui.messages.empty());
        for (const auto& message : ui.messages) {
            EXPECT_EQ(message.kind, TMessageKind::mk_warning) << message.text;
            // Every message must name the loaded file and carry the text ", after block 0".
            EXPECT_NE(message.text.find(" (cut." + extension + ", after block 0"), std::string::npos) << message.text;
        }
        ASSERT_GE(control.CurrentBlock(), 0);
        EXPECT_EQ(Doc().GetBlockType(control.CurrentBlock()), programblock);
        EXPECT_EQ(host.editor, "PROGRAM");
        // Keeping what could be read does not mark the document modified.
        EXPECT_FALSE(Doc().Modified());
    }
    // The next whole file is no damaged one.
    ASSERT_TRUE(LoadTap(tap));
    // Damaged is reset by the next load, so it reflects only the last file.
    EXPECT_FALSE(control.Damaged());
}

// LoadContainerFile reads the file first; a read failure must leave the open container untouched,
// unlike a parse failure, which empties it.
TEST_F(BlockListTest, LoadContainerFileNeedsAReadableFile) {
    ASSERT_TRUE(LoadTap(TapeProgram("old", "P", "")));
    const int count = Doc().GetBlockCount();
    // An empty path fails without any message.
    EXPECT_FALSE(control.LoadContainerFile("", false));
    EXPECT_TRUE(ui.messages.empty());
    test::TTempFolder folder;
    const std::string missing = (folder.Path() / "missing.tap").string();
    // A missing file shows one message combining the path and the system's error text.
    EXPECT_FALSE(control.LoadContainerFile(missing, false));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Could not read file " + missing + ": No such file or directory"});
    // Nothing was loaded: the open container stays.
    EXPECT_EQ(Doc().GetBlockCount(), count);

    // Write returns the full path of the created file, which is then loaded as any other TAP file.
    const std::string path = folder.Write("good.tap", TapeProgram("new", "NEWPROG", ""));
    filetypes kind = invalidfile;
    ASSERT_TRUE(control.LoadContainerFile(path, false, &kind));
    EXPECT_EQ(kind, luntertapefile);
    EXPECT_EQ(host.editor, "NEWPROG");
}

// Runs only where the test corpus is present; it checks the loading rules on a real tape rather
// than a built one.
TEST(BlockListCorpus, RealTapeOpensItsProgramBlock) {
    QW_REQUIRE_CORPUS();
    const auto path = test::corpusDir() / "tapes" / "beep.tap";
    // The corpus may lack this particular tape, in which case the test is skipped rather than
    // failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "beep.tap absent";
    test::TRecordingUserInterface ui;
    TBlockListControl control(ui);
    THost host;
    host.Attach(control);
    ASSERT_TRUE(control.LoadContainerFile(path.string(), false));
    const int current = control.CurrentBlock();
    ASSERT_GE(current, 0);
    EXPECT_EQ(control.Document().GetBlockType(current), programblock);
    // The current block is the first program block found searching from index 0.
    EXPECT_EQ(current, control.Document().FindBlockOfType(0, programblock));
    EXPECT_FALSE(host.editor.empty());
    EXPECT_EQ(host.editor, control.Document().GetBlockData(current));
    // The program header before it announces exactly that many program bytes.
    const THeaderRef header = control.Document().FindHeaderBefore(current);
    int prog = -1;
    int vars = -1;
    ASSERT_TRUE(control.Document().ReadProgramLengths(header.index, prog, vars));
    // The announced program length must equal the number of bytes the editor received.
    EXPECT_EQ(prog, static_cast<int>(host.editor.size()));
    EXPECT_TRUE(ui.messages.empty());
}

// ---- The current block ----

TEST_F(BlockListTest, ActivatingTheCurrentBlockDoesNothing) {
    // The editor is changed without a write-back, so a store during reactivation would show up in
    // the block data.
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROGRAM", "VARS")));
    const int current = control.CurrentBlock();
    host.editor = "EDITED";
    const int stores = host.stores;
    const int loads = host.loads;
    // Selecting the already-current block returns true but neither stores the edited text nor
    // reloads the block.
    EXPECT_TRUE(control.SetCurrentBlock(current));
    EXPECT_EQ(host.stores, stores);
    EXPECT_EQ(host.loads, loads);
    EXPECT_EQ(Doc().GetBlockData(current), "PROGRAM");
    EXPECT_EQ(host.editor, "EDITED");
}

// Moving to another block first stores the editor into the old block, then loads the new one into
// the editor.
TEST_F(BlockListTest, ChangingBlocksWritesTheOldOneBackFirst) {
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROGRAM", "VARS")));
    const int program = control.CurrentBlock();
    host.editor = "NEWPROGRAM";
    // Program + 1 is the variables block of the same tape file, the only other editable block.
    ASSERT_TRUE(control.SetCurrentBlock(program + 1));
    EXPECT_EQ(control.CurrentBlock(), program + 1);
    // The old block now holds what the editor held at the moment of the change.
    EXPECT_EQ(Doc().GetBlockData(program), "NEWPROGRAM");
    EXPECT_EQ(host.editor, "VARS");
    EXPECT_EQ(host.currentChanges.back(), program + 1);
}

// Both cases stop the change: a store that fails and a write-back the host refuses.
TEST_F(BlockListTest, ChangingBlocksWhenTheEditorCannotBeStoredKeepsTheOldBlock) {
    struct Case {
        const char* what;
        bool canStore;
        bool accept;
    };
    // The flags are reset at the end of each iteration so that the next LoadTap runs with storing
    // allowed.
    for (const Case c : {Case{"store fails", false, true}, Case{"write-back refused", true, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROG1", "VAR")));
        const int program = control.CurrentBlock();
        // 0 FILE TYPE, 1 FILE INFO, 2 header, 3 program.
        ASSERT_EQ(program, 3);
        host.canStore = c.canStore;
        host.acceptWriteBack = c.accept;
        host.editor = "EDITED";
        ui.messages.clear();
        // The change fails, the current block stays, the block keeps "PROG1" and the editor keeps
        // its unsaved text.
        EXPECT_FALSE(control.SetCurrentBlock(program + 1));
        EXPECT_EQ(control.CurrentBlock(), program);
        EXPECT_EQ(Doc().GetBlockData(program), "PROG1");
        // The editor is not reloaded, so the user's edits survive the refused change.
        EXPECT_EQ(host.editor, "EDITED");
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, TMessageKind::mk_error);
        // Block numbers: FILE TYPE 1, FILE INFO 2, header 3, program and variables 4.
        EXPECT_EQ(ui.messages[0].text,
                  "The current editor content or size does not match to the data block \r"
                  "\"[0004]   Program data\" (data size=5).\rData block or file could not be saved!");
        host.canStore = true;
        host.acceptWriteBack = true;
    }
}

// The size part " (data size=n)" appears only for blocks that have a length, as the program case
// above shows with size 5.
TEST_F(BlockListTest, WriteBackErrorTextLeavesOutTheSizeOfABlockWithoutLength) {
    // A text info block added straight to the document becomes index 0 and is numbered [0001] in
    // the message.
    Doc().AddInfoBlock(tzxtextblock, {"hello"});
    EXPECT_EQ(control.WriteBackErrorText(0),
              "The current editor content or size does not match to the data block \r\"[0001] " +
                  Doc().GetDescription1(0) + "\".\rData block or file could not be saved!");
}

// The write-back replaces the program bytes and rewrites the header before it so that its lengths
// match.
TEST_F(BlockListTest, WriteBackReplacesTheDataAndBringsTheHeaderInStep) {
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROG1", "VAR")));
    const int program = control.CurrentBlock();
    // 14 bytes where the block held 5, so the header must change from 5 to 14.
    host.editor = "LONGER PROGRAM";
    ASSERT_TRUE(control.WriteBackCurrentBlock());
    EXPECT_EQ(Doc().GetBlockData(program), "LONGER PROGRAM");
    // The block length follows the new data.
    EXPECT_EQ(Doc().GetBlockLength(program), 14);
    const THeaderRef header = Doc().FindHeaderBefore(program);
    int prog = -1;
    int vars = -1;
    ASSERT_TRUE(Doc().ReadProgramLengths(header.index, prog, vars));
    EXPECT_EQ(prog, 14);
    EXPECT_EQ(vars, 3);
    // Total 17 is the new 14 program bytes plus the 3 variables bytes, which stay as they were.
    EXPECT_EQ(Doc().GetBlockData(header.index), test::TapeHeader(0, "prog", 17, 32768, 14));

    // An emptied editor leaves a block with length 0 and no data.
    host.editor.clear();
    // Writing back an empty editor is allowed and yields an empty block.
    ASSERT_TRUE(control.WriteBackCurrentBlock());
    EXPECT_EQ(Doc().GetBlockLength(program), 0);
    // A zero-length block holds no data at all, rather than empty data.
    EXPECT_FALSE(Doc().HasBlockData(program));
    ASSERT_TRUE(Doc().ReadProgramLengths(header.index, prog, vars));
    EXPECT_EQ(prog, 0);
}

// Modified follows the content: storing bytes equal to the block's does not set it.
TEST_F(BlockListTest, UnchangedWriteBackLeavesTheDocumentUnmodified) {
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROG1", "VAR")));
    ASSERT_FALSE(Doc().Modified());
    // The editor still holds "PROG1" from the load, so nothing changes.
    ASSERT_TRUE(control.WriteBackCurrentBlock());
    EXPECT_FALSE(Doc().Modified());
    // One differing byte is enough to set the modified flag.
    host.editor = "PROG2";
    ASSERT_TRUE(control.WriteBackCurrentBlock());
    EXPECT_TRUE(Doc().Modified());
}

// SaveBlockList writes the editor back before it writes the file, and clears the modified flag
// after a successful save.
TEST_F(BlockListTest, SaveWritesTheEditorBackAndClearsModified) {
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROG1", "VAR")));
    host.editor = "PROGRAM TWO";
    test::TTempFolder folder;
    const std::string path = (folder.Path() / "saved.tap").string();
    // A successful save writes the file, including the editor's unsaved text, and clears the
    // modified flag.
    ASSERT_TRUE(control.SaveBlockList(path));
    EXPECT_FALSE(Doc().Modified());
    // The file holds the program with the editor's bytes and the header's lengths updated to
    // match.
    EXPECT_EQ(test::readFileBytes(path), TapeProgram("prog", "PROGRAM TWO", "VAR"));

    // A failed write-back saves nothing.
    host.canStore = false;
    const std::string other = (folder.Path() / "other.tap").string();
    // With storing disabled the write-back fails, so saving stops before any file is created.
    EXPECT_FALSE(control.SaveBlockList(other));
    EXPECT_FALSE(std::filesystem::exists(other));
}

// Saving over a read-only file asks first; without Yes the file stays as it was and stays
// modified in the window.
TEST_F(BlockListTest, SavingOverAReadOnlyFileAsksFirst) {
    // The editor's change keeps the document modified until a save succeeds.
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROG1", "")));
    host.editor = "PROGRAM TWO";
    test::TTempFolder folder;
    const std::string path = folder.Write("locked.tap", "old");
    // Leaves only read permission for the owner, so the save has to ask before replacing the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    ui.messages.clear();
    // No answer is queued, so the question is not answered Yes and the save fails without touching
    // the file.
    EXPECT_FALSE(control.SaveBlockList(path));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"The file " + path + " is read-only. Replace it?"});
    EXPECT_EQ(test::readFileBytes(path), "old");
    EXPECT_TRUE(Doc().Modified());
    // With Yes queued, the same save replaces the file's content.
    ui.answers = {TAnswer::an_yes};
    ASSERT_TRUE(control.SaveBlockList(path));
    EXPECT_EQ(test::readFileBytes(path), TapeProgram("prog", "PROGRAM TWO", ""));
    // Masking with perms::all compares only the permission bits: the file keeps its read-only
    // permission after being replaced.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read);
}

// The path of a new program in the file window: the program block first, then its header,
// which is moved above it; saved, edited and saved again. The header must announce the
// program every time, so that the file opens with an editable program again.
TEST_F(BlockListTest, HeaderMadeAfterItsProgramAnnouncesItOnceMovedAboveIt) {
    // A program block on its own in an empty document becomes block 0 and current.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_blockonly, luntertapefile, true));
    ASSERT_EQ(control.CurrentBlock(), 0);
    host.editor = bytesOf({0, 10, 9, 0, 0xF5, '"', 'h', 'e', 'l', 'l', 'o', '"', 13});  // 10 PRINT "hello"
    host.headerChoice = THeaderChoice{tapeprogramheader, "hello", 0};
    // The header is appended after the program, at index 1.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_headeronly, luntertapefile, true));
    // Moving the header up puts it above the program; the current index follows the program from 0
    // to 1.
    ASSERT_TRUE(control.MoveBlocks({1}, false));
    ASSERT_EQ(Doc().GetBlockType(0), tapeprogramheader);
    ASSERT_EQ(control.CurrentBlock(), 1);

    test::TTempFolder folder;
    const std::string path = (folder.Path() / "new.tap").string();
    // Reads the lengths the header at block 0 announces and checks that its length word at byte
    // offset 11 equals their sum.
    const auto announced = [&] {
        int prog = -1, vars = -1;
        EXPECT_TRUE(Doc().ReadProgramLengths(0, prog, vars));
        // A header whose stored length disagreed with prog + vars would fail this check even if
        // the lengths alone were right.
        EXPECT_EQ(getWordLE(Doc().GetBlockData(0), 11), prog + vars);
        return std::pair(prog, vars);
    };
    // The 13-byte line in the editor must be announced as Prog 13, Vars 0 after the first save.
    ASSERT_TRUE(control.SaveBlockList(path));
    EXPECT_EQ(announced(), std::pair(static_cast<int>(host.editor.size()), 0));

    // Appending a 6-byte line makes the program 19 bytes, so the second save must bring the header
    // from 13 to 19.
    host.editor += bytesOf({0, 20, 2, 0, 0xFB, 13});  // 20 CLS
    ASSERT_TRUE(control.SaveBlockList(path));
    EXPECT_EQ(announced(), std::pair(static_cast<int>(host.editor.size()), 0));

    test::TRecordingUserInterface otherUi;
    TBlockListControl reopened(otherUi);
    THost other;
    other.Attach(reopened);
    // A separate control and host reopen the saved file, as a new window would.
    ASSERT_TRUE(reopened.LoadContainerFile(path, false));
    // FILE TYPE, FILE INFO, the header, the program.
    EXPECT_EQ(reopened.Document().GetBlockType(kFirstTapBlock + 1), programblock);
    EXPECT_EQ(reopened.CurrentBlock(), kFirstTapBlock + 1);
    EXPECT_EQ(other.editor, host.editor);
    EXPECT_TRUE(otherUi.questions.empty());
}

// One program line: number, length, text and ENTER.
bytestring Line(int number, std::string_view text) {
    // The line number is stored high byte first, then the length as a little-endian word. Line(10,
    // "") is 00 0A 01 00 0D: five bytes, length 1 for the lone ENTER.
    bytestring line = bytesOf({static_cast<unsigned>(number) >> 8, static_cast<unsigned>(number) & 255});
    // The length counts the text and the closing ENTER.
    appendWordLE(line, static_cast<unsigned>(text.size() + 1));
    return line + std::string(text) + "\r";
}

// Lines typed at the end, repeated or left with their number alone: the write-back of a changed
// program asks once whether to sort them as a Spectrum would.
TEST_F(BlockListTest, ChangedProgramWithLinesOutOfOrderAsksToSortThem) {
    const bytestring ordered = Line(10, "\xFB") + Line(20, "\xF5\"a\"");
    const bytestring typed = ordered + Line(5, "\xEAhi") + Line(20, "\xEC") + Line(10, "");
    const bytestring sorted = Line(5, "\xEAhi") + Line(20, "\xEC");
    struct Case {
        TAnswer answer;
        bool written;
        bytestring block;
    };
    const std::vector<Case> cases = {
        {TAnswer::an_yes, true, sorted},
        {TAnswer::an_no, true, typed},
        {TAnswer::an_cancel, false, ordered},
    };
    // Each answer gets a fresh load, so the block starts as ordered every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The block is loaded already in order, so loading raises no question; only the changed
        // write-back does.
        ASSERT_TRUE(LoadTap(TapeProgram("prog", ordered, "")));
        const int program = control.CurrentBlock();
        ui.messages.clear();
        ui.questions.clear();
        ui.answers = {c.answer};
        host.editor = typed;
        const int loads = host.loads;
        // Yes stores the sorted bytes, No stores the lines as typed, and Cancel stores nothing and
        // fails.
        EXPECT_EQ(control.WriteBackCurrentBlock(), c.written);
        EXPECT_EQ(ui.questions, std::vector<std::string>{"Sort the program lines as a Spectrum would?"});
        EXPECT_TRUE(ui.messages.empty()) << "no error box after Cancel";
        EXPECT_EQ(Doc().GetBlockData(program), c.block);
        // The editor shows what the block holds after a sort.
        EXPECT_EQ(host.loads, loads + (c.answer == TAnswer::an_yes ? 1 : 0));
        // After Yes the editor is reloaded with the sorted program, which is the one extra load
        // counted above.
        if (c.answer == TAnswer::an_yes) {
            EXPECT_EQ(host.editor, sorted);
        }
    }

    // A program that keeps its odd order unchanged saves without a question.
    ASSERT_TRUE(LoadTap(TapeProgram("prog", typed, "")));
    ui.questions.clear();
    // The block already holds the typed order, so the write-back changes nothing and raises no
    // question.
    EXPECT_TRUE(control.WriteBackCurrentBlock());
    EXPECT_TRUE(ui.questions.empty());
}

// ---- Creating blocks ----

TEST(BlockListHeaders, FileKindsOfferTheirProgramHeaders) {
    // ProgramHeaderTypes is static and needs no control; each file kind maps to a pair of plain
    // and line header types.
    struct Case {
        filetypes kind;
        TBlockArray types;
    };
    const std::vector<Case> cases = {
        {dskfile, {dskprogramheader, dskprogramlineheader}},
        {trdfile, {trdprogramheader, trdprogramlineheader}},
        {sclfile, {trdprogramheader, trdprogramlineheader}},
        {hobetabasicfile, {trdprogramheader, trdprogramlineheader}},
        {mgtfile, {mgtprogramheader, mgtprogramlineheader}},
        {imgfile, {mgtprogramheader, mgtprogramlineheader}},
        {luntertapefile, {tapeprogramheader, tapeprogramlineheader}},
        {tzxfile, {tapeprogramheader, tapeprogramlineheader}},
        {hobetacodefile, {tapeprogramheader, tapeprogramlineheader}},
        {invalidfile, {tapeprogramheader, tapeprogramlineheader}},
    };
    // Kinds without a disk format of their own, invalidfile included, get the tape pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The order matters: the plain header type comes before the line header type.
        EXPECT_EQ(TBlockListControl::ProgramHeaderTypes(c.kind), c.types);
    }
}

// Every program header the composer offers is stored with header bytes that a write-back can
// bring in step with the program.
TEST_F(BlockListTest, NewHeadersOfEveryFormatFollowTheWrittenBackProgram) {
    // For each format, a header and an empty program are added, then 6 bytes are written back; the
    // header's second description must then show Prog 6.
    struct Case {
        filetypes kind;
        blocktypes type;
        std::string description1;
        std::string description2;  // after the write-back of 6 program bytes
    };
    const std::vector<Case> cases = {
        {luntertapefile, tapeprogramheader, "PROGR \"game\"", "Prog:6;  Vars:0"},
        {tzxfile, tapeprogramlineheader, "PROGR \"game\" LINE 20", "Prog:6;  Vars:0"},
        {dskfile, dskprogramheader, "PROGR \"game.bas\"", "Prog:6;  Vars:0;  Attr:\"...\""},
        {dskfile, dskprogramlineheader, "PROGR \"game.bas\" LINE 20", "Prog:6;  Vars:0;  Attr:\"...\""},
        {trdfile, trdprogramheader, "PROGR \"game\"", "Prog:6;  Vars:0"},
        {sclfile, trdprogramlineheader, "PROGR \"game\" LINE 20", "Prog:6;  Vars:0"},
        {mgtfile, mgtprogramheader, "PROGR \"game\"", "Prog:6;  Vars:0;  Attr:\"..\";  Memory addr:23755"},
        {imgfile, mgtprogramlineheader, "PROGR \"game\" LINE 20",
         "Prog:6;  Vars:0;  Attr:\"..\";  Memory addr:23755"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BlockTypeName(c.type)));
        control.ClearContainer();
        // The disk case takes a name with an extension, which the disk headers show in full.
        host.headerChoice = THeaderChoice{c.type, c.kind == dskfile ? "game.bas" : "game", 20};
        // With header and block, the header is index 0, the program index 1, and the program
        // becomes current.
        ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_headerandblock, c.kind, true));
        ASSERT_EQ(Doc().GetBlockCount(), 2);
        EXPECT_EQ(Doc().GetBlockType(0), c.type);
        EXPECT_EQ(control.CurrentBlock(), 1);
        // Six bytes, matching "Prog:6" in every expected description.
        host.editor = "123456";
        ASSERT_TRUE(control.WriteBackCurrentBlock());
        EXPECT_EQ(Doc().GetDescription1(0), c.description1);
        EXPECT_EQ(Doc().GetDescription2(0), c.description2);
    }
}

TEST_F(BlockListTest, NewDiskHeaderHoldsAValidPlus3DosHeader) {
    host.headerChoice = THeaderChoice{dskprogramlineheader, "longname.basic", 9999};
    // Header only: no program block follows, so the +3DOS header describes a file of the header
    // alone.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_headeronly, dskfile, false));
    const std::string_view data = Doc().GetBlockData(0);
    // 12 bytes of name followed by a 128-byte +3DOS header.
    ASSERT_EQ(data.size(), 140u);
    EXPECT_EQ(data.substr(0, 12), "longname.bas");
    EXPECT_EQ(Doc().GetDescription1(0), "PROGR \"longname.bas\" LINE 9999");
    const std::string_view plus3 = data.substr(12);
    EXPECT_EQ(plus3.substr(0, 9), "PLUS3DOS\x1A");
    // The +3DOS header's file length, stored from offset 11 as a little-endian dword.
    EXPECT_EQ(getDWordLE(plus3, 11), 128u);  // the file is the header alone
    EXPECT_EQ(byteAt(plus3, 15), 0);         // a program
    EXPECT_EQ(getWordLE(plus3, 18), 9999);
    // The last header byte must be the low byte of the sum of the 127 bytes before it.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += byteAt(plus3, i);
    EXPECT_EQ(byteAt(plus3, 127), sum & 0xFF);
}

// A program and variables made in an empty document must save as the same bytes TapeProgram builds
// by hand.
TEST_F(BlockListTest, NewTapeProgramSavesAsATapeFile) {
    host.headerChoice = THeaderChoice{tapeprogramheader, "newprog", 0};
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_headerandblock, luntertapefile, true));
    // The variables are added after the program block and become current, so the editor's "VV" is
    // their content.
    ASSERT_TRUE(control.AddEmptyVariables(TAddMode::am_blockonly, luntertapefile, true));
    host.editor = "VV";
    // Changing to block 1 writes "VV" into the variables block and loads the program.
    ASSERT_TRUE(control.SetCurrentBlock(1));
    host.editor = "PPP";
    bytestring bytes;
    bool notAllSaved = false;
    // Writes "PPP" into the program block, so both parts are stored before saving.
    ASSERT_TRUE(control.WriteBackCurrentBlock());
    ASSERT_TRUE(SaveToBytes(Doc(), "x.tap", bytes, notAllSaved, ui));
    EXPECT_EQ(bytes, TapeProgram("newprog", "PPP", "VV"));
    EXPECT_FALSE(notAllSaved);
}

// A new block's pause text depends on the file kind: tape kinds and the Hobeta code kind get "0",
// the disk kinds an empty text.
TEST_F(BlockListTest, NewBlocksTakeThePauseOfTheFileKind) {
    struct Case {
        filetypes kind;
        std::string pause;
    };
    const std::vector<Case> cases = {
        {luntertapefile, "0"}, {tzxfile, "0"},         {dskfile, ""},         {trdfile, ""},
        {mgtfile, ""},         {hobetabasicfile, ""}, {hobetacodefile, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        control.ClearContainer();
        // ClearContainer empties the document between cases, so each program block is index 0.
        ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_blockonly, c.kind, false));
        EXPECT_EQ(Doc().GetPauseText(0), c.pause);
    }
    // Kind 0 asks the host.
    host.fileKind = dskfile;
    control.ClearContainer();
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_blockonly, invalidfile, false));
    EXPECT_EQ(Doc().GetPauseText(0), "");
}

TEST_F(BlockListTest, VariablesJoinAProgramBlockButNotAHeader) {
    // After a program block: one data block.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_blockonly, luntertapefile, true));
    // Variables after a program block take the same block number, so both are one group.
    ASSERT_TRUE(control.AddEmptyVariables(TAddMode::am_blockonly, luntertapefile, true));
    ASSERT_EQ(Doc().GetBlockCount(), 2);
    // The same number marks the two blocks as parts of one file.
    EXPECT_EQ(Doc().GetBlockNumber(1), Doc().GetBlockNumber(0));
    EXPECT_EQ(control.CurrentBlock(), 1);
    // Each add reports a change once.
    EXPECT_EQ(host.documentChanges, (std::vector<bool>{true, true}));

    // After a header: a group of its own, and the header never becomes current.
    control.ClearContainer();
    host.headerChoice = THeaderChoice{tapeprogramheader, "p", 0};
    // A header alone is not editable, so it never becomes current; CurrentBlock stays -1.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_headeronly, luntertapefile, true));
    EXPECT_EQ(control.CurrentBlock(), -1);
    ASSERT_TRUE(control.AddEmptyVariables(TAddMode::am_blockonly, luntertapefile, true));
    ASSERT_EQ(Doc().GetBlockCount(), 2);
    // After a header, the variables get a number of their own instead of joining the header's
    // group.
    EXPECT_NE(Doc().GetBlockNumber(1), Doc().GetBlockNumber(0));
    EXPECT_EQ(control.CurrentBlock(), 1);
}

// With no header chosen, a header-only add fails and changes nothing; with a block as well, the
// block is still added.
TEST_F(BlockListTest, CancelledHeaderOnlyAddsNothing) {
    ASSERT_TRUE(LoadTap(TapeProgram("prog", "PROG1", "VAR")));
    const int count = Doc().GetBlockCount();
    const int current = control.CurrentBlock();
    host.headerChoice.reset();
    // The reset optional is the composer's cancel.
    EXPECT_FALSE(control.AddEmptyProgram(TAddMode::am_headeronly, invalidfile, true));
    EXPECT_EQ(Doc().GetBlockCount(), count);
    EXPECT_EQ(control.CurrentBlock(), current);
    EXPECT_TRUE(host.documentChanges.empty());
    // With a block as well, the block is added whatever the composer did.
    EXPECT_TRUE(control.AddEmptyProgram(TAddMode::am_headerandblock, invalidfile, true));
    // Only the block is added: one more block, not two.
    EXPECT_EQ(Doc().GetBlockCount(), count + 1);
    // The new block is last, so its index is the old count, and it becomes current.
    EXPECT_EQ(control.CurrentBlock(), count);
}

// ---- Deleting ----

// Blocks: 0 FILE TYPE, 1 FILE INFO, 2 header A, 3 program A, 4 header B, 5 program B,
// 6 variables B, 7 header C, 8 program C.
bytestring ThreePrograms() {
    // Each TapeProgram makes a header plus one data block holding program and variables. B's
    // variables appear as a block of their own at 6 because it has some.
    return TapeProgram("a", "PA", "") + TapeProgram("b", "PB", "VB") + TapeProgram("c", "PC", "");
}

// Deleting shifts the current index by the number of removed blocks before it; blocks after it do
// not move it.
TEST_F(BlockListTest, DeletingKeepsTheCurrentIndexOnItsBlock) {
    struct Case {
        std::vector<int> selection;
        int current;
        int expected;
    };
    // Example: deleting 2 and 3 with block 5 current moves it to 3, so it stays on program B.
    const std::vector<Case> cases = {
        {{2, 3}, 5, 3},      // two blocks before the current block
        {{3, 2, 3, 99}, 5, 3},  // repeats and indexes out of range are ignored
        {{7, 8}, 5, 5},      // after it
        {{0}, 8, 7},
    };
    // Every case starts from a fresh load, since the previous case deleted blocks.
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadTap(ThreePrograms()));
        ASSERT_TRUE(control.SetCurrentBlock(c.current));
        // A copy of the current block's bytes, to check that the new index still points at the
        // same block.
        const bytestring data = bytestring(Doc().GetBlockData(c.current));
        host.documentChanges.clear();
        ASSERT_TRUE(control.DeleteBlocks(c.selection));
        EXPECT_EQ(control.CurrentBlock(), c.expected);
        EXPECT_EQ(Doc().GetBlockData(c.expected), data);
        // One delete, one change notification, whatever the selection.
        EXPECT_EQ(host.documentChanges, std::vector<bool>{true});
    }
}

// Any selection touching the open block or its data addition is refused, for delete and cut alike,
// with one message and no change.
TEST_F(BlockListTest, TheEditedBlockIsNeverDeletedOrCut) {
    struct Case {
        const char* what;
        std::vector<int> selection;
    };
    const std::vector<Case> cases = {
        {"the current block", {5}},
        {"a span around it", {2, 8}},
        {"its data addition", {6}},
    };
    // Outer loop over delete and cut, inner loop over the three selections: six checks of the same
    // refusal.
    for (const bool cut : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cut ? " (cut)" : " (delete)"));
            ASSERT_TRUE(LoadTap(ThreePrograms()));
            ASSERT_TRUE(control.SetCurrentBlock(5));
            // Block 6 becomes a turbo data addition of the current block's group.
            Doc().SetBlockType(6, tzxturbodata);
            // The count before the command, which a refused command must keep.
            const int count = Doc().GetBlockCount();
            ui.messages.clear();
            bytestring clipboard = "old";
            // Cut is handed a clipboard holding "old", so the test can see whether cut wrote to
            // it.
            const bool done = cut ? control.CutBlocks(c.selection, clipboard) : control.DeleteBlocks(c.selection);
            EXPECT_FALSE(done);
            // Exactly one message in every case.
            EXPECT_EQ(ui.texts(), std::vector<std::string>{"Edited block cannot be deleted!"});
            EXPECT_EQ(Doc().GetBlockCount(), count);
            EXPECT_EQ(control.CurrentBlock(), 5);
            if (cut) {
                EXPECT_TRUE(clipboard.empty());
            }
        }
    }
}

// ---- Moving ----

TEST_F(BlockListTest, MovingKeepsTheCurrentIndexOnItsBlock) {
    // Groups: 0 | 1 | 2 3 | 4
    const auto build = [this] {
        // Builds five blocks straight in the document: A, P, S1 and S2 forming one group, then V.
        control.ClearContainer();
        // The third argument and the final flag on S2 are what make S1 and S2 one group; only P
        // and V are editable.
        Doc().AddBlock(standardblock, "A", 1, -1);
        Doc().AddBlock(programblock, "P", 1, -1);
        Doc().AddBlock(standardblock, "S1", 2, -1);
        // S2 joins S1, forming the group 2 3.
        Doc().AddBlock(standardblock, "S2", 2, -1, true);
        Doc().AddBlock(varsblock, "V", 1, -1);
    };
    struct Case {
        const char* what;
        std::vector<int> selection;
        bool down;
        int current;
        int expectedCurrent;
        std::vector<int> moved;
    };
    // moved lists where the moved blocks end up. Example: P at 1 moving down past the two-block
    // group 2 3 lands at 3, and the current index follows it.
    const std::vector<Case> cases = {
        {"current block moves down past a group of two", {1}, true, 1, 3, {3}},
        {"run moves up past the current block", {2, 3}, false, 1, 3, {1, 2}},
        {"run moves down past the current block", {2, 3}, true, 4, 2, {3, 4}},
        {"current run moves up", {3, 2}, false, 1, 3, {1, 2}},
        {"unrelated move below", {0}, true, 4, 4, {1}},
        {"unrelated move above", {4}, false, 1, 1, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        ASSERT_TRUE(control.SetCurrentBlock(c.current));
        const bytestring data(Doc().GetBlockData(c.current));
        std::vector<int> moved;
        // The optional third argument receives the new indexes of the moved blocks.
        ASSERT_TRUE(control.MoveBlocks(c.selection, c.down, &moved));
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(control.CurrentBlock(), c.expectedCurrent);
        EXPECT_EQ(Doc().GetBlockData(c.expectedCurrent), data);
    }
    // Rebuilt so that the refused moves start from the unmoved order.
    build();
    EXPECT_FALSE(control.MoveBlocks({0, 2}, true));  // not contiguous
    EXPECT_FALSE(control.MoveBlocks({0}, false));     // already first
    EXPECT_FALSE(control.MoveBlocks({4}, true));      // already last
    EXPECT_FALSE(control.MoveBlocks({}, true));
}

// ---- Exploding ----

TEST_F(BlockListTest, ExplodingAMetaBlockBeforeTheCurrentBlockMovesItsIndex) {
    // The meta file codec is registered before the meta block is written and exploded.
    RegisterMetaFileCodec();
    TSpectrumFile inner;
    inner.AddBlock(standardblock, "X", 1, -1);
    inner.AddBlock(standardblock, "Y", 1, -1);
    inner.AddBlock(standardblock, "Z", 1, -1);
    bytestring meta;
    ASSERT_EQ(WriteMetaFile(inner, meta, true), mf_ok);
    // A meta block holding three blocks at index 0, then the program at index 1.
    Doc().AddFormattedBlock(metablock, {"group"}, meta, 0, -1);
    Doc().AddBlock(programblock, "P", 1, -1);
    ASSERT_TRUE(control.SetCurrentBlock(1));
    // Explode is offered for a meta block.
    EXPECT_TRUE(control.States({0}).explode);
    // The one meta block becomes its three blocks, so the count goes from 2 to 4 and the current
    // program moves from 1 to 3.
    ASSERT_TRUE(control.ExplodeBlock(0));
    EXPECT_EQ(Doc().GetBlockCount(), 4);
    // The program stays current at its new index.
    EXPECT_EQ(control.CurrentBlock(), 3);
    EXPECT_EQ(Doc().GetBlockType(3), programblock);
    EXPECT_FALSE(control.ExplodeBlock(3));  // no meta block
}

// ---- The block clipboard ----

TEST_F(BlockListTest, CopiedBlocksPasteBackWithTheirGroups) {
    // Copies header B, program B and variables B from a fresh load.
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    bytestring clipboard;
    // Copying fills the clipboard bytes; they read back as a document of three blocks.
    ASSERT_TRUE(control.CopyBlocks({4, 5, 6}, clipboard));
    TSpectrumFile expected;
    // ReadBlockClipboardData decodes the clipboard back into a document.
    ASSERT_EQ(ReadBlockClipboardData(clipboard, expected), mf_ok);
    ASSERT_EQ(expected.GetBlockCount(), 3);

    // A second control sharing ui, with its own host and one program block, receives the paste.
    TBlockListControl target(ui);
    THost targetHost;
    targetHost.Attach(target);
    target.Document().AddBlock(programblock, "P", 1, -1);
    ASSERT_TRUE(target.SetCurrentBlock(0));
    // With nothing selected the blocks are appended after block 0, at 1, 2 and 3.
    const std::vector<int> pasted = target.PasteBlocks(clipboard, {});
    EXPECT_EQ(pasted, (std::vector<int>{1, 2, 3}));
    // Blocks pasted after the current block leave its index alone.
    EXPECT_EQ(target.CurrentBlock(), 0);
    const TSpectrumFile& d = target.Document();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(d.GetBlockType(1 + k), Doc().GetBlockType(4 + k));
        EXPECT_EQ(d.GetBlockData(1 + k), Doc().GetBlockData(4 + k));
        EXPECT_EQ(d.GetDescription1(1 + k), Doc().GetDescription1(4 + k));
        EXPECT_EQ(d.GetDescription2(1 + k), Doc().GetDescription2(4 + k));
    }
    // The header keeps its own group while program and variables share one, as in the source
    // document.
    EXPECT_NE(d.GetBlockNumber(1), d.GetBlockNumber(2));
    EXPECT_EQ(d.GetBlockNumber(2), d.GetBlockNumber(3));
    // One paste, one change notification.
    EXPECT_EQ(targetHost.documentChanges, std::vector<bool>{true});
    EXPECT_TRUE(ui.messages.empty());
}

// Pasting at a selected block inserts before the start of that block's group; a current block at
// or after that point moves down by the pasted count.
TEST_F(BlockListTest, PastingBeforeTheCurrentBlockMovesItsIndex) {
    struct Case {
        const char* what;
        std::vector<int> selection;
        int expectedIndex;   // where the blocks go
        int expectedCurrent;
    };
    // Blocks as in ThreePrograms; block 5 (program B) is current.
    const std::vector<Case> cases = {
        {"before it", {2}, 2, 7},
        {"at it: the start of its group", {5}, 5, 7},
        {"inside its group goes to the group start", {6}, 5, 7},
        {"after it", {7}, 7, 5},
        {"nothing selected appends", {}, 9, 5},
    };
    // Two blocks given the same number in the clipboard, so both are pasted as one group.
    TSpectrumFile clip;
    clip.AddBlock(standardblock, "C1", 2, -1);
    clip.AddBlock(standardblock, "C2", 2, -1);
    bytestring clipboard;
    // WriteBlockClipboardData encodes a document into clipboard bytes.
    ASSERT_EQ(WriteBlockClipboardData(clip, clipboard), mf_ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadTap(ThreePrograms()));
        ASSERT_TRUE(control.SetCurrentBlock(5));
        // Example: selecting 6, part of group 5 6, pastes at 5; the current program B then moves
        // from 5 to 7.
        const std::vector<int> pasted = control.PasteBlocks(clipboard, c.selection);
        EXPECT_EQ(pasted, (std::vector<int>{c.expectedIndex, c.expectedIndex + 1}));
        EXPECT_EQ(Doc().GetBlockData(c.expectedIndex), "C1");
        // The current index must still point at program B after each paste.
        EXPECT_EQ(control.CurrentBlock(), c.expectedCurrent);
        EXPECT_EQ(Doc().GetBlockData(control.CurrentBlock()), "PB");
        EXPECT_TRUE(Doc().Modified());
    }
}

// A pasted data addition does not start a group: it takes the number of the block before it, and
// later groups keep theirs.
TEST_F(BlockListTest, APastedDataAdditionJoinsTheGroupBeforeIt) {
    TSpectrumFile clip;
    // The numbers given to the pure data block are used only through its description, which must
    // come along with the paste.
    clip.AddFormattedBlock(tzxpuredata, {855, 1710, 8}, "ADD", 3, -1);
    bytestring clipboard;
    ASSERT_EQ(WriteBlockClipboardData(clip, clipboard), mf_ok);

    Doc().AddBlock(standardblock, "A", 1, -1);
    Doc().AddBlock(standardblock, "B", 1, -1);
    Doc().AddBlock(programblock, "P", 1, -1);
    ASSERT_TRUE(control.SetCurrentBlock(2));
    // Selecting block 1 inserts before B, so the addition lands at 1 and joins A's group.
    EXPECT_EQ(control.PasteBlocks(clipboard, {1}), std::vector<int>{1});
    EXPECT_EQ(Doc().GetBlockType(1), tzxpuredata);
    EXPECT_EQ(Doc().GetBlockData(1), "ADD");
    EXPECT_EQ(Doc().GetDescription2(1), clip.GetDescription2(0));
    // The pasted block shares A's number.
    EXPECT_EQ(Doc().GetBlockNumber(1), Doc().GetBlockNumber(0));
    // The groups after it keep their numbers.
    EXPECT_EQ(Doc().GetBlockNumber(2), 2);
    EXPECT_EQ(Doc().GetBlockNumber(3), 3);
    // The current program moved from 2 to 3.
    EXPECT_EQ(control.CurrentBlock(), 3);
}

// Clipboard bytes that fail to decode show the decoder's message and paste nothing; a negative
// length fails quietly.
TEST_F(BlockListTest, BadClipboardDataShowsTheMessageAndPastesNothing) {
    Doc().AddBlock(programblock, "P", 1, -1);
    // A four-byte length of 45 followed by 45 bytes, so the length holds and only the signature
    // check can fail.
    bytestring badSignature = bytesOf({45, 0, 0, 0}) + bytestring(45, 'x');
    struct Case {
        const char* what;
        bytestring data;
        std::uint8_t code;
    };
    for (const auto& c : {Case{"too short", bytestring("\x01\x00", 2), mf_unexpectedend},
                          Case{"not a meta file", badSignature, mf_badsignature}}) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        // An empty result means nothing was pasted.
        EXPECT_TRUE(control.PasteBlocks(c.data, {}).empty());
        EXPECT_EQ(ui.texts(), std::vector<std::string>{MetaFileMessage(c.code)});
        EXPECT_EQ(Doc().GetBlockCount(), 1);
    }
    // A negative length holds no blocks: nothing to paste, nothing to say.
    ui.messages.clear();
    // Four 0xFF bytes read as a negative length: an empty result with no message.
    EXPECT_TRUE(control.PasteBlocks(bytesOf({0xFF, 0xFF, 0xFF, 0xFF}), {}).empty());
    EXPECT_TRUE(ui.messages.empty());
}

// Cut copies the selection to the clipboard, then deletes it like DeleteBlocks, moving the current
// index.
TEST_F(BlockListTest, CutCopiesThenDeletes) {
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    ASSERT_TRUE(control.SetCurrentBlock(8));
    bytestring clipboard;
    // Cutting header A and program A, two blocks before the current program C.
    ASSERT_TRUE(control.CutBlocks({2, 3}, clipboard));
    // Program C moves from 8 to 6.
    EXPECT_EQ(control.CurrentBlock(), 6);
    EXPECT_EQ(Doc().GetBlockData(6), "PC");
    TSpectrumFile cut;
    ASSERT_EQ(ReadBlockClipboardData(clipboard, cut), mf_ok);
    ASSERT_EQ(cut.GetBlockCount(), 2);
    // Block 0 of the clipboard is header A, block 1 program A.
    EXPECT_EQ(cut.GetBlockData(1), "PA");
}

// ---- Command states ----

TEST_F(BlockListTest, StatesFollowTheSelectionAndTheCurrentBlock) {
    // Program B at 5 is current; the states depend on the selection and on this block.
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    ASSERT_TRUE(control.SetCurrentBlock(5));
    struct Case {
        std::vector<int> selection;
        bool copy, cut, moveUp, moveDown, headerChanger, modifyWithEditor;
    };
    // Example: {4, 6} covers header B to variables B around current block 5; it can be copied but
    // not cut, moved or changed.
    const std::vector<Case> cases = {
        {{}, false, false, false, false, false, false},
        {{0}, true, true, false, true, false, false},  // no header: nothing for the header changer
        {{8}, true, true, true, false, true, false},    // a program's data: its header
        {{2, 3}, true, true, true, true, true, false},
        {{2, 4}, true, true, false, false, false, false},  // not contiguous
        {{4, 6}, true, false, false, false, false, false},  // around the current block
        {{5}, true, false, true, true, true, false},
    };
    // PrintToString names the selection in failure output.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.selection));
        const TBlockListStates s = control.States(c.selection);
        EXPECT_EQ(s.copy, c.copy);
        EXPECT_EQ(s.cut, c.cut);
        EXPECT_EQ(s.moveUp, c.moveUp);
        EXPECT_EQ(s.moveDown, c.moveDown);
        EXPECT_EQ(s.headerChanger, c.headerChanger);
        EXPECT_EQ(s.modifyWithEditor, c.modifyWithEditor);
        EXPECT_FALSE(s.explode);
    }
    // Other hosts offer this editor for program and variables blocks.
    control.hostTool = 3;
    // With hostTool set to 3, a selection of program B and its variables allows the editor; one
    // that starts at header B does not.
    EXPECT_TRUE(control.States({5, 6}).modifyWithEditor);
    // The header in the selection rules it out even though program B is in it.
    EXPECT_FALSE(control.States({4, 5}).modifyWithEditor);
}

// ---- Undo and redo ----

// Everything about the blocks, in order: descriptors (numbers included) and bytes.
std::string AllBlocks(const TSpectrumFile& document) {
    // Joins each block's descriptor and data into one string, so that one comparison checks order,
    // group numbers and bytes together.
    std::string all;
    for (int i = 0; i < document.GetBlockCount(); ++i)
        all += document.GetDescriptor(i) + '|' + document.GetBlockDataString(i) + '\n';
    return all;
}

// Every block command is one history step under its own caption; undo restores every block and the
// open block, and redo brings back the result, without reloading the editor.
TEST_F(BlockListTest, EveryBlockCommandIsUndoneAndRedoneAsOneStep) {
    TSpectrumFile clip;
    clip.AddBlock(standardblock, "C1", 2, -1);
    bytestring clipboard, cut;
    ASSERT_EQ(WriteBlockClipboardData(clip, clipboard), mf_ok);
    // Set so the header creation case gets a header from the composer.
    host.headerChoice = THeaderChoice{tapeprogramheader, "new", 0};
    struct Case {
        const char* caption;
        std::function<bool()> command;
    };
    // Blocks as in ThreePrograms; block 5 (program B) is open.
    const Case cases[] = {
        {"Delete blocks", [&] { return control.DeleteBlocks({0, 2, 3}); }},
        {"Cut blocks", [&] { return control.CutBlocks({7, 8}, cut); }},
        {"Move blocks down", [&] { return control.MoveBlocks({2, 3}, true); }},
        {"Move blocks up", [&] { return control.MoveBlocks({4, 5, 6}, false); }},  // with the open block
        {"Paste blocks", [&] { return !control.PasteBlocks(clipboard, {4}).empty(); }},
        {"Create program header", [&] { return control.AddEmptyProgram(TAddMode::am_headeronly, invalidfile, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Fresh load per case, which also starts a fresh history.
        ASSERT_TRUE(LoadTap(ThreePrograms()));
        ASSERT_TRUE(control.SetCurrentBlock(5));
        // Reset after SetCurrentBlock so any load caused by undo or redo shows up.
        host.loads = 0;
        EXPECT_FALSE(control.History().CanUndo());
        // Snapshot before the command, compared after undo.
        const std::string before = AllBlocks(Doc());
        ASSERT_TRUE(c.command());
        const std::string after = AllBlocks(Doc());
        const int openAfter = control.CurrentBlock();
        ASSERT_NE(after, before);
        // After every command, the current index still points at program B, wherever it moved.
        EXPECT_EQ(Doc().GetBlockData(openAfter), "PB");
        EXPECT_EQ(control.History().UndoCaption(), c.caption);

        host.documentChanges.clear();
        // One undo undoes the whole command, whatever number of blocks it touched.
        ASSERT_TRUE(control.Undo());
        EXPECT_EQ(AllBlocks(Doc()), before);
        // Undo puts the current index back at 5, where program B was before.
        EXPECT_EQ(control.CurrentBlock(), 5);
        EXPECT_FALSE(control.History().CanUndo());
        EXPECT_EQ(control.History().RedoCaption(), c.caption);
        // Undo reports the change to the host once.
        EXPECT_EQ(host.documentChanges, std::vector<bool>{true});

        // Redo reproduces the same blocks and the current index the command left.
        ASSERT_TRUE(control.Redo());
        EXPECT_EQ(AllBlocks(Doc()), after);
        EXPECT_EQ(control.CurrentBlock(), openAfter);
        EXPECT_FALSE(control.History().CanRedo());
        // Neither undo nor redo reloads the open block into the editor.
        EXPECT_EQ(host.loads, 0) << "the open block stays open";
        // The streamed text is evaluated only if the expectation fails, so front() is never read
        // on an empty list.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    }
}

// Edits the editor stored after a step are kept by undo and redo: the restored blocks carry the
// program as written back, with its header matching.
TEST_F(BlockListTest, UndoKeepsWhatTheEditorWroteBack) {
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    ASSERT_TRUE(control.SetCurrentBlock(5));
    // Header A and program A go, so program B moves from 5 to 3.
    ASSERT_TRUE(control.DeleteBlocks({2, 3}));
    ASSERT_EQ(control.CurrentBlock(), 3);
    // The user edits program B, then opens program C: B's new bytes go into its block.
    host.editor = "EDITED";
    // After the delete, program C is at 6; opening it writes "EDITED" into program B at 3.
    ASSERT_TRUE(control.SetCurrentBlock(6));
    ASSERT_EQ(Doc().GetBlockData(3), "EDITED");

    // Undo brings A back; program B returns to 5 with the edited bytes.
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(Doc().GetBlockData(3), "PA");
    EXPECT_EQ(Doc().GetBlockData(5), "EDITED") << "the program as the editor left it";
    int prog = -1, vars = -1;
    ASSERT_TRUE(Doc().ReadProgramLengths(4, prog, vars));
    // Header B at 4 now announces the 6 bytes of "EDITED".
    EXPECT_EQ(prog, 6) << "with its header in step";
    // Total 8 is the 6 edited bytes plus the 2 bytes of "VB".
    EXPECT_EQ(Doc().GetBlockData(4), test::TapeHeader(0, "b", 8, 32768, 6));
    // Program C, which was open, is back at 8.
    EXPECT_EQ(control.CurrentBlock(), 8);
    EXPECT_EQ(Doc().GetBlockData(8), "PC");
    ASSERT_TRUE(control.Redo());
    EXPECT_EQ(Doc().GetBlockData(3), "EDITED");
    EXPECT_EQ(control.CurrentBlock(), 6);
}

// Undoing the creation of the block that is open removes it and opens the block that was open
// before; without such a block the undo is refused.
TEST_F(BlockListTest, UndoingACreatedOpenBlockOpensTheBlockOpenBeforeIt) {
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    ASSERT_TRUE(control.SetCurrentBlock(5));
    // The new program block goes last and becomes current.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_blockonly, invalidfile, true));
    const int created = Doc().GetBlockCount() - 1;
    ASSERT_EQ(control.CurrentBlock(), created);
    host.editor = "TYPED";

    // The block is removed and program B at 5 is open again.
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(Doc().GetBlockCount(), created);
    EXPECT_EQ(control.CurrentBlock(), 5);
    // The editor is reloaded with program B's bytes.
    EXPECT_EQ(host.editor, "PB");
    // Redo brings the block back with what was typed into it; the open block stays open.
    ASSERT_TRUE(control.Redo());
    // Redo restores the new block with the text typed before the undo; program B stays open.
    EXPECT_EQ(Doc().GetBlockData(created), "TYPED");
    // Redo does not switch the open block to the restored one.
    EXPECT_EQ(control.CurrentBlock(), 5);
    EXPECT_EQ(host.editor, "PB");

    // Without a block to open instead, the open block stays.
    control.ClearContainer();
    // A fresh document where the created block is the only block and no earlier block was open.
    ASSERT_TRUE(control.AddEmptyProgram(TAddMode::am_blockonly, luntertapefile, true));
    ASSERT_EQ(control.CurrentBlock(), 0);
    ui.messages.clear();
    // The undo fails with the delete refusal and leaves the step in the history.
    EXPECT_FALSE(control.Undo());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Edited block cannot be deleted!"});
    EXPECT_EQ(Doc().GetBlockCount(), 1);
    // The refused step stays available to undo.
    EXPECT_TRUE(control.History().CanUndo());
}

// On a disk the file commands are steps too: a tape's file pasted (it becomes a +3DOS file), a
// file renamed, deleted, moved. Each undone, the disk saves as it was loaded, byte for byte.
TEST_F(BlockListTest, DiskFileCommandsAreUndoneAndTheDiskSavesAsLoaded) {
    // The three tape programs are turned into a disk image that the control then loads.
    TSpectrumFile made;
    ASSERT_EQ(LoadContainerDocument(made, ThreePrograms(), "t.tap", ui), luntertapefile);
    // The document made from the tape is adapted to the disk kind before being saved as a .dsk
    // image.
    AdaptToKind(made, dskfile);
    bytestring disk;
    bool notAllSaved = false;
    ASSERT_TRUE(SaveToBytes(made, "t.dsk", disk, notAllSaved, ui));
    host.fileKind = dskfile;
    ASSERT_TRUE(control.LoadContainer(disk, "test.dsk", false, true));
    // Returns the first block whose first description contains the name, or -1.
    const auto header = [&](const char* name) {
        for (int i = 0; i < Doc().GetBlockCount(); ++i)
            if (Doc().GetDescription1(i).find(name) != std::string::npos) return i;
        return -1;
    };
    const int a = header("\"A\"");
    const int b = header("\"B\"");
    ASSERT_GE(a, 0);
    ASSERT_EQ(Doc().GetBlockType(a), dskprogramheader);
    // Opens program C, the block after its header, so that no command touches the open block.
    ASSERT_TRUE(control.SetCurrentBlock(header("\"C\"") + 1));
    // A tape's program header and program, as the block list copies them.
    TSpectrumFile tape;
    ASSERT_EQ(LoadContainerDocument(tape, TapeProgram("pasted", "PT", ""), "p.tap", ui), luntertapefile);
    // Drops the FILE TYPE and FILE INFO blocks, leaving header and program.
    tape.DeleteBlocks({0, 1});
    ASSERT_EQ(tape.GetBlockCount(), 2);
    bytestring clipboard;
    // The tape header and program become clipboard data pasted onto the disk.
    ASSERT_EQ(WriteBlockClipboardData(tape, clipboard), mf_ok);

    struct Case {
        const char* caption;
        std::function<bool()> command;
    };
    const Case cases[] = {
        {"Paste blocks",
         [&] {
             // The paste succeeds only if its first block is described as the program file
             // "PASTED".
             const std::vector<int> pasted = control.PasteBlocks(clipboard, {});
             return !pasted.empty() && Doc().GetDescription1(pasted[0]) == "PROGR \"PASTED\"";
         }},
        {"Rename file", [&] { return control.RenameFile(a, "renamed.bas"); }},
        {"Delete blocks", [&] { return control.DeleteBlocks({a, a + 1}); }},
        {"Move blocks up", [&] { return control.MoveBlocks({b, b + 1, b + 2}, false); }},
    };
    // The cases share one document; each one's undo returns it to the state the next case starts
    // from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string before = AllBlocks(Doc());
        ASSERT_TRUE(c.command());
        EXPECT_NE(AllBlocks(Doc()), before);
        EXPECT_EQ(control.History().UndoCaption(), c.caption);
        // Each command is undone right away, before the next.
        ASSERT_TRUE(control.Undo());
        EXPECT_EQ(AllBlocks(Doc()), before);
    }
    test::TTempFolder folder;
    const std::string path = (folder.Path() / "again.dsk").string();
    // After four commands and four undos, saving writes the disk.
    ASSERT_TRUE(control.SaveBlockList(path));
    // The bytes must equal the image that was loaded, exactly.
    EXPECT_EQ(test::readFileBytes(path), disk);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
}

// A block tool records its work with one call; where it changed the open block itself, undo
// and redo list that block anew, and the editor's edits go with the step.
TEST_F(BlockListTest, AToolStepOnTheOpenBlockIsUndoneIntoTheEditor) {
    // A tool's change recorded with RecordBlockStep becomes one step; undo and redo then list the
    // open block anew.
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    ASSERT_TRUE(control.SetCurrentBlock(5));
    // The lambda makes the change and returns true; the step takes the "Edit with a tool" caption.
    ASSERT_TRUE(control.RecordBlockStep("Edit with a tool", [&] {
        Doc().SetBlockData(5, "TOOL");
        host.editor = "TOOL";  // the host lists the new bytes
        return true;
    }));
    // Edits after the step and a write-back that stores them.
    host.editor = "TOOL, EDITED";
    ASSERT_TRUE(control.WriteBackCurrentBlock());  // a save in between

    // Undo puts "PB" back into both the block and the editor.
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(Doc().GetBlockData(5), "PB");
    EXPECT_EQ(host.editor, "PB");
    EXPECT_EQ(control.CurrentBlock(), 5);
    // Redo brings the written-back text, not the tool's own "TOOL".
    ASSERT_TRUE(control.Redo());
    EXPECT_EQ(Doc().GetBlockData(5), "TOOL, EDITED");
    EXPECT_EQ(host.editor, "TOOL, EDITED");
    EXPECT_EQ(control.CurrentBlock(), 5);
}

// SetRange limits how many steps are kept, new steps drop what was undone, failed commands add
// nothing, and loading clears the history.
TEST_F(BlockListTest, NewStepsLoadsAndTheRangeShapeTheHistory) {
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    ASSERT_TRUE(control.SetCurrentBlock(5));
    // With a range of 2, only the last two of the three deletes can be undone.
    control.History().SetRange(2);
    // Block 0 is deleted three times; each delete is its own step.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(control.DeleteBlocks({0}));
    EXPECT_TRUE(control.Undo());
    EXPECT_TRUE(control.Undo());
    // The third undo fails because the first step was dropped.
    EXPECT_FALSE(control.Undo()) << "two steps kept";
    EXPECT_TRUE(control.History().CanRedo());
    // A new step forgets the steps that were undone.
    ASSERT_TRUE(control.DeleteBlocks({0}));
    // The new delete drops the redo step left by the undos.
    EXPECT_FALSE(control.History().CanRedo());
    // A failed command is no step.
    EXPECT_FALSE(control.DeleteBlocks({control.CurrentBlock()}));
    // The refused delete left the last successful step on top.
    EXPECT_EQ(control.History().UndoCaption(), "Delete blocks");
    // Loading starts a new history.
    ASSERT_TRUE(LoadTap(ThreePrograms()));
    // After a load, neither undo nor redo is possible.
    EXPECT_FALSE(control.History().CanUndo());
    EXPECT_FALSE(control.History().CanRedo());
}

}  // namespace
}  // namespace qw
