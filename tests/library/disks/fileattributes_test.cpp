// File attributes of +3DOS and +D files, and the block tools on disks: files composed onto new
// disks, their attributes and headers changed, the disks written and read again, and the +3
// disks checked with cpmtools (cpmls, cpmcp) as an independent reader.
#include "library/disks/fileattributes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/blocklist.h"
#include "library/blocktools.h"
#include "library/dispatch.h"
#include "library/spectrumfile.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace qw {
namespace {

TEST(FileAttributes, TextsOfBothFamilies) {
    struct Case {
        THeaderFamily family;
        const char* text;
        TFileAttributes attributes;
        const char* written;
    };
    const Case cases[] = {
        {hf_plus3, "...", {hf_plus3, false, false, false, false, 0}, "..."},
        {hf_plus3, "RHA", {hf_plus3, true, true, true, false, 0}, "RHA"},
        {hf_plus3, "rsb", {hf_plus3, true, true, true, false, 0}, "RHA"},  // as the writer reads them
        {hf_plus3, ".H.12", {hf_plus3, false, true, false, false, 12}, ".H.12"},
        {hf_plus3, "R..99", {hf_plus3, true, false, false, false, 0}, "R.."},  // no such user
        {hf_mgt, "RH", {hf_mgt, true, false, false, true, 0}, "RH"},
        {hf_mgt, ".S", {hf_mgt, false, false, false, true, 0}, ".H"},
        {hf_mgt, "..", {hf_mgt, false, false, false, false, 0}, ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileAttributesOfText(c.family, c.text), c.attributes) << c.text;
        // Streaming the text after each check names the failing case, since several cases share
        // the same expected attributes.
        EXPECT_EQ(FileAttributeText(c.attributes), c.written) << c.text;
    }
}

// A new empty disk of the format with one CODE file "CODE.BIN" (or "CODE") of 300 bytes.
class DiskTools : public testing::Test {
protected:
    // Builds the disk and composes the file as separate blocks, then splices them in. The tests
    // treat the first spliced block as the file's header, so `header` is taken before the splice.
    void NewDisk(const std::string& fileName, blocktypes format) {
        fileName_ = fileName;
        kind_ = KindFromFileName(fileName);
        document.AddFileKindBlocks(kind_, "", false, 0);
        ASSERT_TRUE(AppendNewDiskBlocks(document, format));
        TSpectrumFile blocks;
        // The name "CODE.BIN" is only used as written where the disk allows it. The 300 bytes of
        // Code() are loaded at 32768.
        ASSERT_TRUE(ComposeFileBlocks({ck_code, "CODE.BIN", 32768, -1, 'a', Code(), {}}, kind_, blocks, ui))
            << testing::PrintToString(ui.texts());
        // The block count before the insert is the index the first composed block receives.
        header = document.GetBlockCount();
        document.InsertDocument(blocks, -1);
    }
    // Byte i holds i*3 cut to 8 bits, e.g. byte 100 holds 300 mod 256 = 44, so a shifted or
    // truncated copy no longer compares equal.
    static bytestring Code() {
        bytestring code(300, '\0');
        for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 3);
        return code;
    }
    // The document written and read again.
    void Reload(TSpectrumFile& reloaded) {
        // The bytes are written to the temp folder so external tools can open them at Path(). The
        // reload itself parses the in-memory bytes.
        bytestring bytes;
        bool notAllSaved = false;
        ASSERT_TRUE(SaveToBytes(document, fileName_, bytes, notAllSaved, ui)) << testing::PrintToString(ui.texts());
        std::ofstream(folder.Path() / fileName_, std::ios::binary) << bytes;
        ASSERT_NE(LoadContainerDocument(reloaded, bytes, fileName_, ui), invalidfile);
    }
    int HeaderIn(const TSpectrumFile& reloaded) const {
        // Searches for the first block whose header fields can be read, because block indices
        // after a reload need not match the composed document. Returns -1 when there is none,
        // which each test asserts against.
        for (int i = 0; i < reloaded.GetBlockCount(); ++i)
            if (ReadHeaderFields(reloaded, i)) return i;
        return -1;
    }
    std::string Path() const { return (folder.Path() / fileName_).string(); }

    TSpectrumFile document;
    test::TRecordingUserInterface ui;
    test::TTempFolder folder;
    std::string fileName_;
    filetypes kind_ = invalidfile;
    int header = -1;
};

TEST_F(DiskTools, Plus3AttributesAndUserNumberReachTheDirectory) {
    NewDisk("a.dsk", dskformat_180k_plus3);
    ASSERT_EQ(document.GetBlockType(header), dskbyteheader);
    ASSERT_EQ(ReadFileAttributes(document, header), (TFileAttributes{hf_plus3}));
    const TFileAttributes wanted{hf_plus3, true, true, false, false, 3};
    ASSERT_TRUE(ChangeFileAttributes(document, header, wanted));
    // The second description shows the attributes as text: read-only and the second flag set, the
    // third flag clear, then user 3.
    EXPECT_EQ(document.GetDescription2(header), "Attr:\"RH.3\"");
    // User 16 is outside 0..15, so the change is refused. The attributes set just before remain,
    // which the reload below confirms.
    EXPECT_FALSE(ChangeFileAttributes(document, header, {hf_plus3, false, false, false, false, 16}));

    TSpectrumFile reloaded;
    Reload(reloaded);
    const int again = HeaderIn(reloaded);
    ASSERT_GE(again, 0);
    EXPECT_EQ(ReadFileAttributes(reloaded, again), wanted);

    // The skip comes after the round trip, so the library's own checks still run without cpmtools.
    if (!test::HaveTool("cpmls") || !test::HaveTool("cpmcp")) GTEST_SKIP() << "cpmtools not installed";
    // cpmtools reads the container through libdsk ("edsk"): -A shows the system and archive
    // bits, -l the user number and read-only.
    const std::string cpm = " -T edsk -f pcw ";
    std::string listing;
    ASSERT_TRUE(test::RunCommand("cpmls" + cpm + "-A " + Path(), listing)) << listing;
    // The listing groups files under their user number, so "3:" shows that the user byte reached
    // the directory entry.
    EXPECT_NE(listing.find("3:\n----s---- code.bin"), std::string::npos) << listing;
    ASSERT_TRUE(test::RunCommand("cpmls" + cpm + "-l " + Path(), listing)) << listing;
    // The size 428 is 128 header bytes plus the 300 code bytes, matching the bound checked below.
    EXPECT_NE(listing.find("3:\n-r--r--r--     428 "), std::string::npos) << listing;
    // The file as CP/M reads it: the +3DOS header, then the code.
    const std::string out = (folder.Path() / "out.bin").string();
    std::string ignored;
    ASSERT_TRUE(test::RunCommand("cpmcp" + cpm + Path() + " 3:code.bin " + out, ignored)) << ignored;
    const bytestring file = test::readFileBytes(out);
    // The file must hold the 128-byte header and the code. The check allows for a longer file.
    ASSERT_GE(file.size(), 128u + 300u);
    EXPECT_EQ(file.substr(0, 8), "PLUS3DOS");
    EXPECT_EQ(file.substr(128, 300), Code());
}

TEST_F(DiskTools, MgtFlagsAreKeptInTheRecordAndTheDirectory) {
    NewDisk("a.mgt", mgtformat);
    ASSERT_EQ(document.GetBlockType(header), mgtbyteheader);
    const TFileAttributes wanted{hf_mgt, true, false, false, true, 0};
    ASSERT_TRUE(ChangeFileAttributes(document, header, wanted));
    // After setting read-only and the fourth flag, both record bytes 11 and 12 read 1.
    EXPECT_EQ(byteAt(document.GetBlockData(header), 11), 1u);
    EXPECT_EQ(byteAt(document.GetBlockData(header), 12), 1u);
    TSpectrumFile reloaded;
    Reload(reloaded);
    const int again = HeaderIn(reloaded);
    ASSERT_GE(again, 0);
    EXPECT_EQ(ReadFileAttributes(reloaded, again), wanted);
    // The first description after the reload shows the name, the load address 32768 and the length
    // 300, so the flags did not disturb them.
    EXPECT_EQ(reloaded.GetDescription1(again), "BYTES \"CODE.BIN\" CODE 32768,300");
}

TEST_F(DiskTools, AttributesAFileHasNotGotAreRefused) {
    struct Case {
        const char* fileName;
        blocktypes format;
        TFileAttributes wanted;
        // The refusal text is compared only as a prefix, so the library may add detail after it.
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {"a.dsk", dskformat_180k_plus3, {hf_plus3, false, false, false, false, 16}, "A user number lies in 0..15"},
        {"a.dsk", dskformat_180k_plus3, {hf_plus3, false, false, false, false, -1}, "A user number lies in 0..15"},
        {"a.dsk", dskformat_180k_plus3, {hf_plus3, false, false, false, true, 0}, "+3DOS files have no hidden flag"},
        {"a.dsk", dskformat_180k_plus3, {hf_plus3, false, false, false, false, 15}, ""},
        {"a.mgt", mgtformat, {hf_mgt, false, true, false, false, 0}, "+D files have no system"},
        {"a.mgt", mgtformat, {hf_mgt, false, false, false, false, 2}, "+D files have no system"},
        {"a.trd", trdformat_ds80tracks, {hf_trdos, true, false, false, false, 0}, "TR-DOS files have no attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.wanted.user) + c.fileName);
        // One fixture document serves every case. Clearing it and calling NewDisk again also
        // resets `header` for each format.
        document.Clear();
        NewDisk(c.fileName, c.format);
        const std::string before = document.GetDescription2(header);
        const std::string refusal = CheckFileAttributes(document, header, c.wanted);
        // An empty expected refusal is a prefix of any text, so the next line separately requires
        // that accepted cases return no text at all.
        EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal);
        EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << refusal;
        // ChangeFileAttributes must agree with CheckFileAttributes. On a refusal, the unchanged
        // second description shows nothing was written.
        EXPECT_EQ(ChangeFileAttributes(document, header, c.wanted), refusal.empty());
        if (!refusal.empty()) {
            EXPECT_EQ(document.GetDescription2(header), before);
        }
    }
    // A TR-DOS file shows that it has none; a tape header is no disk file.
    EXPECT_EQ(ReadFileAttributes(document, header), (TFileAttributes{hf_trdos}));
    TSpectrumFile tape;
    TSpectrumFile blocks;
    // Composing for a tape gives the name "CODE". Block 0 of the tape is its header, which has no
    // attributes at all.
    ASSERT_TRUE(ComposeFileBlocks({ck_code, "CODE", 32768, -1, 'a', Code(), {}}, tzxfile, blocks, ui));
    tape.InsertDocument(blocks, -1);
    EXPECT_FALSE(ReadFileAttributes(tape, 0));
    EXPECT_EQ(CheckFileAttributes(tape, 0, {}), "Tape blocks have no file attributes");
}

TEST_F(DiskTools, NamesTooLongForTheDiskAreRefused) {
    struct Case {
        const char* fileName;
        blocktypes format;
        const char* name;
        bool fits;
    };
    const Case cases[] = {
        {"a.dsk", dskformat_180k_plus3, "ABCDEFGH.XYZ", true},  {"a.dsk", dskformat_180k_plus3, "ABCDEFGHI", false},
        {"a.dsk", dskformat_180k_plus3, "GAME.BASIC", false},   {"a.dsk", dskformat_180k_plus3, "A.B.C", false},
        {"a.trd", trdformat_ds80tracks, "ABCDEFGH", true},      {"a.trd", trdformat_ds80tracks, "ABCDEFGHI", false},
        {"a.mgt", mgtformat, "ABCDEFGHIJ  ", true},              {"a.mgt", mgtformat, "ABCDEFGHIJK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " " + c.name);
        document.Clear();
        NewDisk(c.fileName, c.format);
        std::optional<THeaderFields> fields = ReadHeaderFields(document, header);
        ASSERT_TRUE(fields);
        fields->name = c.name;
        // Messages are cleared per case, so the next check sees only this change's output: none
        // when the name fits, some when it is refused.
        ui.messages.clear();
        EXPECT_EQ(ChangeHeader(document, header, *fields, ui), c.fits);
        EXPECT_EQ(ui.texts().empty(), c.fits) << testing::PrintToString(ui.texts());
        if (c.fits) {
            EXPECT_EQ(ReadHeaderFields(document, header)->name, std::string(TrimRight(c.name)));
        } else {
            // A refused name leaves the header as composed.
            EXPECT_EQ(ReadHeaderFields(document, header)->name, "CODE.BIN");
        }
        // The composer refuses the same names.
        EXPECT_EQ(CheckComposedFile({ck_code, c.name, 32768, -1, 'a', "abc", {}}, kind_).empty(), c.fits);
    }
    // A tape cuts any name to 10 characters; a file's own name is cut to fit.
    EXPECT_EQ(CheckHeaderName(hf_tape, "A VERY LONG NAME"), "");
    // The base is cut to eight characters and the extension to three: "longname123" becomes
    // "longname" and "text" becomes "tex".
    EXPECT_EQ(FitHeaderName(hf_plus3, "longname123.text"), "longname.tex");
    EXPECT_EQ(FitHeaderName(hf_trdos, "longname123"), "longname");
}

TEST_F(DiskTools, MgtCodeAutostartIsChangedAndKept) {
    NewDisk("a.mgt", mgtformat);
    std::optional<THeaderFields> fields = ReadHeaderFields(document, header);
    ASSERT_TRUE(fields);
    // A freshly composed +D code file has no autostart.
    EXPECT_EQ(fields->codeAutostart, 0);
    fields->codeAutostart = 32770;
    ASSERT_TRUE(ChangeHeader(document, header, *fields, ui)) << testing::PrintToString(ui.texts());
    // Setting an autostart changes the block's type, not just its data.
    EXPECT_EQ(document.GetBlockType(header), mgtbyteautostartheader);
    // Another change keeps it; out of range is refused.
    fields->address = 40000;
    ASSERT_TRUE(ChangeHeader(document, header, *fields, ui)) << testing::PrintToString(ui.texts());
    // 70000 does not fit in 16 bits, so the change is refused, and the stored autostart stays
    // 32770.
    fields->codeAutostart = 70000;
    EXPECT_FALSE(ChangeHeader(document, header, *fields, ui));
    TSpectrumFile reloaded;
    Reload(reloaded);
    const int again = HeaderIn(reloaded);
    ASSERT_GE(again, 0);
    EXPECT_EQ(reloaded.GetBlockType(again), mgtbyteautostartheader);
    EXPECT_EQ(ReadHeaderFields(reloaded, again)->codeAutostart, 32770);
    EXPECT_EQ(ReadHeaderFields(reloaded, again)->address, 40000);
    // Record bytes 21 and 22 hold the autostart low byte first: 32770 is 2 + 256 * 128.
    EXPECT_EQ(byteAt(reloaded.GetBlockData(again), 21) + 256 * byteAt(reloaded.GetBlockData(again), 22), 32770u);
    // A tape header has none.
    EXPECT_NE(CheckHeaderFields({hk_bytes, "X", -1, 30000, 'a', 10, 0, 30000, hf_tape}), "");
}

TEST_F(DiskTools, HeaderChangesKeepTheFilesAttributes) {
    for (const auto& [fileName, format] : {std::pair<std::string, blocktypes>{"a.dsk", dskformat_180k_plus3},
                                           {"a.trd", trdformat_ds80tracks},
                                           {"a.mgt", mgtformat}}) {
        SCOPED_TRACE(fileName);
        document.Clear();
        NewDisk(fileName, format);
        std::optional<TFileAttributes> attributes = ReadFileAttributes(document, header);
        // TR-DOS has no read-only flag, so its attributes are dropped and the later read-only
        // check is skipped for that format.
        if (attributes && !HasReadOnly(attributes->family)) attributes.reset();  // TR-DOS: none
        if (attributes) {
            TFileAttributes flagged = *attributes;
            flagged.readOnly = true;
            ASSERT_TRUE(ChangeFileAttributes(document, header, flagged));
        }
        std::optional<THeaderFields> fields = ReadHeaderFields(document, header);
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->name, "CODE.BIN");
        // A new name alone, then a new address.
        fields->name = "GAME.BIN";
        // Renaming and moving are two separate ChangeHeader calls. Each must keep the read-only
        // flag set above.
        ASSERT_TRUE(ChangeHeader(document, header, *fields, ui)) << testing::PrintToString(ui.texts());
        fields->address = 40000;
        ASSERT_TRUE(ChangeHeader(document, header, *fields, ui)) << testing::PrintToString(ui.texts());

        TSpectrumFile reloaded;
        Reload(reloaded);
        const int again = HeaderIn(reloaded);
        ASSERT_GE(again, 0);
        const std::optional<THeaderFields> read = ReadHeaderFields(reloaded, again);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->name, "GAME.BIN");
        EXPECT_EQ(read->address, 40000);
        // Neither change may alter the length of 300 bytes.
        EXPECT_EQ(read->length, 300);
        if (attributes) {
            // The read-only flag must survive both header changes and the write and reload.
            EXPECT_TRUE(ReadFileAttributes(reloaded, again)->readOnly);
        }
    }
}

}  // namespace
}  // namespace qw
