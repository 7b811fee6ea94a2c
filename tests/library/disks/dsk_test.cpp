/*
 * Tests for the +3/CPC DSK reader and writer, driven through the same load and save entry points
 * as the block list. Each test builds an image with the disk fixtures, or takes one from the
 * corpus. It loads the image into a TSpectrumFile and checks the blocks it produces: description
 * blocks first, then a header block and a body block for each file. Writing tests edit the
 * document, save it to bytes and load the result again. Corpus and oracle tests compare the
 * results with what cpmtools and libdsk report, and skip when the corpus or the tools are absent.
 */
#include "library/disks/dsk.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "support/tools.h"
#include "disk_fixtures.h"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::DskContainer;
using test::Plus3Entry;
using test::Plus3File;
using test::TPlus3Flat;
using test::TRecordingUserInterface;

// Loads bytes as a .dsk file the way the block list window does (reader, then the split).
filetypes Load(TSpectrumFile& document, std::string_view bytes, TRecordingUserInterface& ui,
               const std::string& name = "disk.dsk") {
    // Returns the file kind the loader recognised, so callers assert dskfile rather than only
    // success; the name's extension is part of what the loader is given.
    return LoadContainerDocument(document, bytes, name, ui, {});
}

bool Save(const TSpectrumFile& document, bytestring& out, TRecordingUserInterface& ui,
          const std::string& name = "disk.dsk") {
    // The flag for files that could not all be written is ignored here; only the overall result
    // and the messages in `ui` are checked.
    bool notAllSaved = false;
    return SaveToBytes(document, name, out, notAllSaved, ui);
}

// Lists the block types in document order so a whole layout can be compared in one assertion.
std::vector<blocktypes> Types(const TSpectrumFile& document) {
    std::vector<blocktypes> types;
    for (int i = 0; i < document.GetBlockCount(); ++i) types.push_back(document.GetBlockType(i));
    return types;
}

// Matches the first description exactly and returns the first such block, or -1; a description
// that differs in any character is not found.
int FindHeader(const TSpectrumFile& document, std::string_view description1) {
    for (int i = 0; i < document.GetBlockCount(); ++i)
        if (document.GetDescription1(i) == description1) return i;
    return -1;
}

// Throws std::bad_cast if the document's disk image is not a DSK image, so a wrong reader shows up
// as a test error.
const TDSKImage& ImageOf(const TSpectrumFile& document) {
    return dynamic_cast<const TDSKImage&>(*document.DiskImage());
}

// Collects the .dsk files of both corpus folders, in no sorted order; the tests that use it only
// compare each disk with itself or its own side files.
std::vector<fs::path> CorpusDisks() {
    std::vector<fs::path> disks;
    // The first folder holds the disks. For the first test, its "derived" subfolder also holds the
    // cpmtools output for each disk, and that subfolder's own .dsk files are loaded as well.
    for (const fs::path& folder : {test::corpusDir() / "disks", test::corpusDir() / "disks" / "derived"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".dsk") disks.push_back(entry.path());
    return disks;
}

// ---- Real disks against cpmtools ----

// Every +3DOS file that cpmcp copied off a corpus disk is, byte for byte, the file as our disk
// image holds it; its header block and body are the same bytes up to the header's length.
TEST(DskCorpus, EveryDiskLoadsAndItsFilesAreCpmcpsFiles) {
    // Skips the test when the corpus is not present.
    QW_REQUIRE_CORPUS();
    int compared = 0;
    for (const fs::path& path : CorpusDisks()) {
        SCOPED_TRACE(path.filename().string());
        TSpectrumFile document;
        TRecordingUserInterface ui;
        // Every corpus disk must load as a DSK without any message to the user.
        ASSERT_EQ(Load(document, test::readFileBytes(path), ui), dskfile);
        EXPECT_TRUE(ui.messages.empty());
        // cpmcp's copies of a disk's files sit in "<disk name>.files" beside it; disks without
        // that folder are only loaded.
        const fs::path files = path.parent_path() / "derived" / (path.filename().string() + ".files");
        if (!fs::is_directory(files)) continue;
        for (const auto& entry : fs::directory_iterator(files)) {
            SCOPED_TRACE(entry.path().filename().string());
            const bytestring expected = test::readFileBytes(entry.path());
            const TCommonDiskFile* file = FindDiskFile(*document.DiskImage(), entry.path().filename().string());
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->data, expected);
            // Bytes 11-14 of a PLUS3DOS header hold the file's whole length, header included, as
            // Plus3File writes it; the document's blocks must match up to that length only,
            // because the file on disk ends in a padded record.
            const std::uint32_t length = getDWordLE(expected, 11);
            const int header = FindHeader(document, "");  // unused: the blocks are found by name below
            (void)header;
            for (int i = 0; i < document.GetBlockCount(); ++i) {
                const std::string_view record = document.GetBlockData(i);
                // A header block is picked out by its record size and by the display name built
                // from bytes 0-7 and 9-11 of its record, compared without regard to case with the
                // cpmcp file name.
                if (record.size() != kDskHeaderRecordSize ||
                    !SameText(DskDisplayName(bytestring(record.substr(0, 8)) + bytestring(record.substr(9, 3))),
                              entry.path().filename().string()))
                    continue;
                // The group starting after the header gives the range of body blocks; if the call
                // leaves them alone, the body is the single block after the header.
                int first = i + 1, last = i + 1;
                document.GetGroupRange(i + 1, first, last);
                // The header record's bytes from 12 on, then the bodies in order, must rebuild the
                // cpmcp file.
                bytestring whole(record.substr(12));
                for (int k = first; k <= last; ++k) whole += document.GetBlockData(k);
                EXPECT_EQ(whole, expected.substr(0, length));
            }
            ++compared;
        }
    }
    // The count of corpus files compared, so that a missing or unreadable side folder fails
    // instead of passing with nothing checked.
    EXPECT_EQ(compared, 19);
}

// Names and sizes as `cpmls -f pcw -l` lists them.
TEST(DskCorpus, DirectoriesListLikeCpmls) {
    QW_REQUIRE_CORPUS();
    for (const fs::path& path : CorpusDisks()) {
        const fs::path listing = path.string() + ".cpmls-l.txt";
        if (!fs::exists(listing)) continue;
        SCOPED_TRACE(path.filename().string());
        TSpectrumFile document;
        TRecordingUserInterface ui;
        ASSERT_EQ(Load(document, test::readFileBytes(path), ui), dskfile);
        std::vector<std::pair<std::string, std::size_t>> ours;
        // Each disk file is listed by its display name in lower case with its data size, then
        // sorted, to line up with cpmls output, which is in lower case.
        const auto& image = ImageOf(document);
        for (int i = 0; i < image.FileCount(); ++i) {
            const auto& file = static_cast<const TDSKFile&>(*image.GetFile(i));
            std::string name = file.DisplayName();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ours.emplace_back(name, file.data.size());
        }
        std::sort(ours.begin(), ours.end());
        std::vector<std::pair<std::string, std::size_t>> theirs;
        std::istringstream lines(test::readFileBytes(listing));
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string mode, size, month, day, year, name;
            // A line is kept only if it yields six fields and its first field is ten characters
            // long. This keeps file lines, whose first field is the permission string, and drops
            // the user-number heading and any other lines.
            if (!(fields >> mode >> size >> month >> day >> year >> name) || mode.size() != 10) continue;
            theirs.emplace_back(name, std::stoul(size));
        }
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
    }
}

// A disk read and written back without a change is the same file.
TEST(DskCorpus, UnchangedDisksSaveToTheSameBytes) {
    QW_REQUIRE_CORPUS();
    for (const fs::path& path : CorpusDisks()) {
        SCOPED_TRACE(path.filename().string());
        const bytestring original = test::readFileBytes(path);
        TSpectrumFile document;
        TRecordingUserInterface ui;
        ASSERT_EQ(Load(document, original, ui), dskfile);
        bytestring saved;
        ASSERT_TRUE(Save(document, saved, ui)) << (ui.messages.empty() ? "" : ui.messages.front().text);
        // Byte-for-byte equality: the writer must reproduce the container, the reserved track,
        // unused sectors and every directory entry of a disk it did not change.
        EXPECT_TRUE(saved == original);
    }
}

// Editing one program leaves every other file, the directory entries of the other files, the
// reserved track and the unused sectors as they were.
TEST(DskCorpus, EditingOneFileKeepsTheRestOfTheDisk) {
    QW_REQUIRE_CORPUS();
    const bytestring original = test::readFileBytes(test::corpusDir() / "disks/jce-taprom.dsk");
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(Load(document, original, ui), dskfile);
    const int header = FindHeader(document, "PROGR \"TAPROM\" LINE 0");
    ASSERT_GE(header, 0) << "blocks: " << document.GetBlockCount();
    const int body = header + 1;
    bytestring changed = document.GetBlockDataString(body);
    // The added text is long enough that, by the test's own account, the file needs one more 1K
    // block, so the writer has to allocate.
    changed += "more bytes of code than before, so that the file needs another block ";
    const int oldLength = document.GetBlockLength(body);
    document.SetBlockData(body, changed);
    // Updates the header's length fields to the new body length, taking the old length into
    // account; the save would stop on a length mismatch otherwise.
    ASSERT_TRUE(document.UpdateHeaderForData(body, oldLength));
    bytestring saved;
    ASSERT_TRUE(Save(document, saved, ui));

    TSpectrumFile before;
    TSpectrumFile after;
    ASSERT_EQ(Load(before, original, ui), dskfile);
    ASSERT_EQ(Load(after, saved, ui), dskfile);
    const auto& a = ImageOf(before);
    const auto& b = ImageOf(after);
    ASSERT_EQ(a.FileCount(), b.FileCount());
    const bytestring oldDirectory = a.DirectoryData();
    const bytestring newDirectory = b.DirectoryData();
    // Marks every data block used by any file before or after the edit; the remaining blocks must
    // read the same in both images.
    std::vector<bool> used(static_cast<std::size_t>(a.DataBlocks()), false);
    for (int i = 0; i < a.FileCount(); ++i) {
        const auto& x = static_cast<const TDSKFile&>(*a.GetFile(i));
        const auto& y = static_cast<const TDSKFile&>(*b.GetFile(i));
        EXPECT_EQ(x.DisplayName(), y.DisplayName());
        // Blocks of both versions of the file are marked, so that a block the edit freed or took
        // is not compared as unused.
        for (std::int32_t block : x.Blocks()) used[static_cast<std::size_t>(block)] = true;
        for (std::int32_t block : y.Blocks()) used[static_cast<std::size_t>(block)] = true;
        if (x.DisplayName() == "TAPROM") {
            // The edited file's data starts with its 128-byte PLUS3DOS header, so the new body is
            // compared from offset 128.
            EXPECT_EQ(y.data.substr(128, changed.size()), changed);
            continue;
        }
        EXPECT_EQ(x.data, y.data) << x.DisplayName();
        // Every other file keeps the same directory slots and the same 32 bytes in each.
        EXPECT_EQ(x.entrySlots, y.entrySlots) << x.DisplayName();
        for (int slot : x.entrySlots)
            EXPECT_EQ(oldDirectory.substr(32 * static_cast<std::size_t>(slot), 32),
                      newDirectory.substr(32 * static_cast<std::size_t>(slot), 32));
    }
    EXPECT_EQ(a.label, b.label);
    const bytestring oldData = a.GetImageData();
    const bytestring newData = b.GetImageData();
    // The reserved area, the first reserved track as ReservedSize(1) measures it, must be
    // unchanged.
    EXPECT_EQ(oldData.substr(0, a.ReservedSize(1)), newData.substr(0, b.ReservedSize(1)));
    bytestring block1, block2;
    // Directory blocks come first, so the scan of unused blocks starts after them.
    for (int unit = a.DirectoryBlocks(); unit < a.DataBlocks(); ++unit) {
        if (used[static_cast<std::size_t>(unit)]) continue;
        a.ReadDiskBlock(unit, block1);
        b.ReadDiskBlock(unit, block2);
        EXPECT_EQ(block1, block2) << "unused block " << unit;
    }
}

// ---- Reading: the cases of the format ----

TEST(DskReader, FilesBecomeHeaderAndBodyBlocksByTheirPlus3Header) {
    TPlus3Flat flat;
    // A tokenised one-line BASIC program of 13 bytes. Plus3File gets it plus the two bytes "vv",
    // with param2 13, so the header reports 13 bytes of program and 2 of variables.
    const bytestring program = bytesOf({0, 10, 9, 0, 0xF5, '1', 14, 0, 0, 1, 0, 0, 13});
    flat.PutFile(0, "PROG    BAS", Plus3File(0, program + "vv", 10, static_cast<int>(program.size())), 2);
    // 128 + 6912 bytes take 7 blocks, 3 to 9, so the next file starts at block 10; a 6912-byte
    // code file loaded at 16384 is shown as SCREEN$.
    flat.PutFile(1, "SCREEN     ", Plus3File(3, bytestring(6912, 'S'), 16384, 32768), 3);
    flat.PutFile(2, "CODE    BIN", Plus3File(3, "code", 32768, 32768), 10);
    flat.PutFile(3, "NUMBERS    ", Plus3File(1, "nn", 0x8100, 0), 11);
    flat.PutFile(4, "TEXT    ARR", Plus3File(2, "tt", 0xC200, 0), 12);
    // Its checksum is off by one, so the header is reported as broken rather than as code.
    flat.PutFile(5, "BROKEN     ", Plus3File(3, "bb", 1, 2, false), 13);
    flat.PutFile(6, "ODD        ", Plus3File(7, "xx", 3, 4), 14);
    // Raw text with no PLUS3DOS signature becomes a headerless file.
    flat.PutFile(7, "PLAIN   TXT", "no header here", 15);
    // A standard (non-extended) container of 40 tracks with sector IDs from 1, the +3 layout.
    const bytestring disk = DskContainer(flat.sectors, 40, false);
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(LoadDsk(document, disk, TLoadOptions{&ui}), dr_ok);
    struct Case {
        blocktypes type;
        std::string description1, description2;
    };
    const std::vector<Case> cases = {
        {dskprogramlineheader, "PROGR \"PROG.BAS\" LINE 10", "Prog:13;  Vars:2;  Attr:\"...\""},
        {dskscreensheader, "BYTES \"SCREEN\" SCREEN$", "Attr:\"...\""},
        {dskbyteheader, "BYTES \"CODE.BIN\" CODE 32768,4", "Attr:\"...\""},
        {dsknumheader, "DATA# \"NUMBERS\"", "a();  Len:2;  Attr:\"...\""},
        {dskalphaheader, "DATA$ \"TEXT.ARR\"", "b$();  Len:2;  Attr:\"...\""},
        {dskbrokenheader, "BROKEN HEADER \"BROKEN\"", "Type:3;  Len:2;  Param1:1;  Param2:2;  Parity:" +
                                                         std::to_string(Plus3Checksum(Plus3File(3, "bb", 1, 2))) +
                                                         ";  Attr:\"...\""},
        {dskcustomheader, "CUSTOM HEADER \"ODD\"", "Type:7;  Len:2;  Param1:3;  Param2:4;  Attr:\"...\""},
        {dskheaderless, "HEADERLESS \"PLAIN.TXT\"", "Attr:\"...\""},
    };
    // The file blocks come right after the FAT description block, as this disk has no volume
    // label.
    int at = document.FindBlockOfType(0, commondiskfatinfo) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description1);
        // Each case takes a header and the body after it, so both must exist.
        ASSERT_LT(at + 1, document.GetBlockCount());
        EXPECT_EQ(document.GetBlockType(at), c.type);
        EXPECT_EQ(document.GetDescription1(at), c.description1);
        EXPECT_EQ(document.GetDescription2(at), c.description2);
        EXPECT_EQ(document.GetBlockType(at + 1), standardblock);
        at += 2;
    }
    EXPECT_EQ(document.GetBlockData(at - 1).substr(0, 14), "no header here");
    // 14 bytes of text fill one 128-byte record: (14 + 127) / 128 = 1, and the whole record is the
    // body.
    EXPECT_EQ(document.GetBlockLength(at - 1), 128);  // a headerless file is its whole records
}

TEST(DskReader, DiskDescriptionBlocksComeFirst) {
    TPlus3Flat flat;
    // User 0x20 marks the entry as a volume label rather than a file.
    flat.PutEntry(0, Plus3Entry("MYLABEL    ", 0, 0, {}, 0x20));
    TSpectrumFile document;
    ASSERT_EQ(LoadDsk(document, DskContainer(flat.sectors, 40, true, 1, "maker"), TLoadOptions{}), dr_ok);
    EXPECT_EQ(Types(document),
              (std::vector<blocktypes>{commondiskcreatorinfo, commonfiletypeinfo, commonfiletypeinfo,
                                       commondisktypeinfo, commondisksidesinfo, commondisktracksinfo,
                                       commondisksectorinfo, commondiskblocksinfo, commondiskreservedinfo,
                                       commondiskfatinfo, volumelabel}));
    EXPECT_EQ(document.GetDescription2(0), "Name:\"maker\"");
    EXPECT_EQ(document.GetDescription2(2), "Extended DSK");
    EXPECT_EQ(document.GetDescription2(3), "Type:\"Amstrad PCW/Spectrum +3 (single-sided)\"");
    // 40 tracks × 9 × 512 = 184320 bytes, shown as 180 blocks of 1K.
    EXPECT_EQ(document.GetDescription2(7), "Block size:1024; Max blocks:180");
    // One reserved track of 9 × 512 = 4608 bytes.
    EXPECT_EQ(document.GetDescription2(8), "Reserved size:4608;  Reserved tracks:1");
    // Two 1K directory blocks of 32-byte entries: 2048 / 32 = 64 entries.
    EXPECT_EQ(document.GetDescription2(9), "FAT size:2048;  Max FAT entries:64");
    EXPECT_EQ(document.GetDescription1(10), "  Volume label:\"MYLABEL\"");
    // The geometry blocks share the number of the type block.
    EXPECT_EQ(document.GetBlockNumber(9), document.GetBlockNumber(3));
}

TEST(DskReader, WithoutSpecificationTheFirstSectorIdTellsTheFormat) {
    struct Case {
        int firstId;
        std::string_view format;
        int reserved;
    };
    // A disk whose first sector holds no specification is recognised by the ID of its first
    // sector. ID C1h gives the CPC data format with no reserved track, 41h the CPC system format
    // with two, and 1 an assumed +3 with one.
    for (const Case& c : std::vector<Case>{{0xC1, "Amstrad CPC (data-formatted)", 0},
                                           {0x41, "Amstrad CPC (system-formatted)", 2},
                                           {1, "Amstrad PCW/Spectrum +3 (assumed)", 1}}) {
        SCOPED_TRACE(c.firstId);
        TPlus3Flat flat(false);
        TSpectrumFile document;
        ASSERT_EQ(LoadDsk(document, DskContainer(flat.sectors, 40, false, c.firstId), TLoadOptions{}), dr_ok);
        EXPECT_EQ(document.GetDescription2(document.FindBlockOfType(0, commondisktypeinfo)),
                  "Type:\"" + std::string(c.format) + "\"");
        EXPECT_EQ(ImageOf(document).ReservedTracks(), c.reserved);
    }
}

TEST(DskReader, ExtentsWithAGapMakeABrokenFile) {
    TPlus3Flat flat;
    // Fills blocks 2 and 3; the entries below point into them.
    flat.PutData(2, bytestring(2048, 'a'));
    // The first extent is full: 128 records of 128 bytes is 16K.
    flat.PutEntry(0, Plus3Entry("GAPPY      ", 0, 128, {2}));
    // Extent number 2 follows extent 0 with no extent 1, so the file has a gap.
    flat.PutEntry(1, Plus3Entry("GAPPY      ", 2, 8, {3}));
    TSpectrumFile document;
    ASSERT_EQ(LoadDsk(document, DskContainer(flat.sectors, 40, false), TLoadOptions{}), dr_ok);
    EXPECT_EQ(document.GetBlockType(document.GetBlockCount() - 1), fragmentblock);
    EXPECT_EQ(ImageOf(document).GetEntryStatus(0), de_filebroken);
    EXPECT_TRUE(ImageOf(document).disk.specification.directoryProblems);
}

TEST(DskReader, AFileOfMoreThan65535BytesIsExtendedData) {
    TPlus3Flat flat;
    // 70000 bytes with no PLUS3DOS header take 69 blocks from block 2, in five extents of up to 16
    // blocks each.
    flat.PutFile(0, "BIG        ", bytestring(70000, 'b'), 2);
    TSpectrumFile document;
    ASSERT_EQ(LoadDsk(document, DskContainer(flat.sectors, 40, false), TLoadOptions{}), dr_ok);
    EXPECT_EQ(document.GetBlockType(document.GetBlockCount() - 1), extendeddatablock);
    // The records are 4 × 128 + 35 = 547, as the last extent holds 70000 − 65536 = 4464 bytes,
    // which is 35 records; 547 × 128 = 70016.
    EXPECT_EQ(document.GetBlockLength(document.GetBlockCount() - 1), 70016);  // whole records
}

// The last record of a file may hold fewer bytes than 128 (byte 13 of its last entry).
TEST(DskReader, TheLastRecordByteCountCutsTheFile) {
    TPlus3Flat flat;
    flat.PutData(2, bytestring(300, 'x'));
    // Three records with 44 bytes used in the last: 2 × 128 + 44 = 300.
    flat.PutEntry(0, Plus3Entry("CUT        ", 0, 3, {2}, 0, 44));
    TSpectrumFile document;
    ASSERT_EQ(LoadDsk(document, DskContainer(flat.sectors, 40, false), TLoadOptions{}), dr_ok);
    EXPECT_EQ(ImageOf(document).GetFile(0)->data, bytestring(300, 'x'));
}

// A standard image whose first track holds nothing gets the size of the largest track.
TEST(DskReader, EmptyTracksKeepTheirPlace) {
    TPlus3Flat flat;
    bytestring extended = DskContainer(flat.sectors, 40, true);
    // Track 0 marked absent: its block goes from the file.
    extended[52] = 0;
    // Removes the 256-byte track header and 4608 bytes of sectors of track 0, 4864 bytes in all,
    // which the track-size table entry of 0 says are absent.
    extended.erase(256, 256 + 9 * 512);
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(LoadDsk(document, extended, TLoadOptions{&ui}), dr_ok);
    const auto& image = ImageOf(document);
    EXPECT_FALSE(image.disk.sides[0].tracks[0].present);
    EXPECT_EQ(image.FormatNumber(), dskf_unknown);  // no first sector: nothing to go by
    bytestring saved;
    ASSERT_EQ(image.Serialise(saved), dr_ok);
    EXPECT_EQ(saved, extended);

    TDSKImage standard;
    ASSERT_EQ(standard.LoadImage(extended), dr_ok);
    // Switching to the standard variant forces one track size for all tracks; the absent track
    // must then take a full slot.
    standard.variant = dv_standard;
    ASSERT_EQ(standard.Serialise(saved), dr_ok);
    // Every track slot is 256 + 9 × 512 = 4864 bytes; an absent track is written as a slot with no
    // sectors, as the read-back below shows.
    EXPECT_EQ(getWordLE(saved, 50), 4864);
    EXPECT_EQ(saved.size(), 256u + 40 * 4864);
    TDSKImage again;
    ASSERT_EQ(again.LoadImage(saved), dr_ok);
    EXPECT_TRUE(again.disk.sides[0].tracks[0].sectors.empty());
    EXPECT_EQ(again.disk.sides[0].tracks[1].sectors.size(), 9u);
}

// Bad images give a message and never a crash; what is read before stays out of the document.
TEST(DskReader, BadImagesFailWithTheirMessage) {
    TPlus3Flat flat;
    const bytestring good = DskContainer(flat.sectors, 40, true);
    struct Case {
        std::string name;
        bytestring bytes;
        std::string message;
    };
    bytestring badTrack = good;
    badTrack.replace(256, 12, "Track-Oops\r\n");
    bytestring tableTooLong = good;
    // Cutting 3000 bytes leaves the last track's table entry promising more bytes than the file
    // holds.
    tableTooLong.resize(good.size() - 3000);
    bytestring sectorTooLarge = good;
    // Sector 0 of track 0 now claims 4096 bytes, more than the 4608-byte track slot can hold
    // beside the other sectors.
    putWordLE(sectorTooLarge, 256 + 24 + 6, 4096);
    bytestring manyTracks = good;
    // 205 tracks on one side, while the file holds data for 40.
    manyTracks[48] = static_cast<char>(205);
    std::vector<Case> cases = {
        {"no signature", "NOT A DISK IMAGE", "Unknown disk format!"},
        {"short", good.substr(0, 100), "File read error!"},
        {"bad track signature", badTrack, "Bad image size!"},
        {"track past the end", tableTooLong, "Image is corrupt!"},
        {"sector longer than the track's", sectorTooLarge, "Image is corrupt!"},
        {"too many tracks", manyTracks, "Image is corrupt!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpectrumFile document;
        TRecordingUserInterface ui;
        // The same options are used for every case; a failing load must leave the document empty,
        // with no partial blocks and no disk image.
        EXPECT_NE(LoadDsk(document, c.bytes, TLoadOptions{&ui, "", "", 0, true}), dr_ok);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(document.GetBlockCount(), 0);
        EXPECT_EQ(document.DiskImage(), nullptr);
    }
}

TEST(DskReader, DirectoryEntriesPointingOutsideTheDiskGiveBrokenFiles) {
    TPlus3Flat flat;
    // Block 200 lies past the 180 blocks of the disk, so the file's data cannot be read whole.
    flat.PutEntry(0, Plus3Entry("OUTSIDE    ", 0, 8, {200}));
    // A +3DOS header announcing more than its records hold.
    bytestring file = Plus3File(3, "short", 0, 0);
    // Overwrites the length field after Plus3File has computed the header checksum. The header
    // announces 5000 bytes, while the file's records hold only 128 + 5 bytes.
    putDWordLE(file, 11, 5000);
    flat.PutFile(1, "LONGER     ", file, 5);
    TSpectrumFile document;
    ASSERT_EQ(LoadDsk(document, DskContainer(flat.sectors, 40, false), TLoadOptions{}), dr_ok);
    const int outside = FindHeader(document, "HEADERLESS \"OUTSIDE\"");
    ASSERT_GE(outside, 0);
    EXPECT_EQ(document.GetBlockType(outside + 1), fragmentblock);
    EXPECT_EQ(document.GetBlockType(document.GetBlockCount() - 1), fragmentblock);
}

// ---- Writing ----

// A new disk's document: the description blocks of the format, then the given files.
TSpectrumFile& NewDisk(TSpectrumFile& document, blocktypes format = dskformat_180k_plus3) {
    // Adds the DSK file-kind blocks, then the description blocks of the chosen format, which the
    // writer needs before any file.
    document.AddFileKindBlocks(dskfile, "", false, 0);
    AppendNewDiskBlocks(document, format);
    return document;
}

void AddProgram(TSpectrumFile& document, const std::string& name, const bytestring& program) {
    ASSERT_TRUE(test::AppendTestFile(document, hf_plus3, name, program));
}

TEST(DskWriter, FormatsOfNewDisksReadBackWithTheirGeometry) {
    struct Case {
        blocktypes format;
        std::size_t size;
        int maxEntries;
    };
    // The 180K formats are 40 tracks of 4864 bytes after the 256-byte disk header, with 64
    // directory entries. The 720K +3 format is 160 track slots with 256 entries.
    for (const Case& c : std::vector<Case>{{dskformat_180k_plus3, 256 + 40 * 4864, 64},
                                           {dskformat_720k_plus3, 256 + 160 * 4864, 256},
                                           {dskformat_180k_CPCsystem, 256 + 40 * 4864, 64},
                                           {dskformat_180k_CPCdata, 256 + 40 * 4864, 64}}) {
        SCOPED_TRACE(std::string(BlockTypeName(c.format)));
        TSpectrumFile document;
        NewDisk(document, c.format);
        // One small program is enough to make the writer allocate a block and a directory entry in
        // each format.
        AddProgram(document, "HELLO.BAS", "10 PRINT");
        TRecordingUserInterface ui;
        bytestring saved;
        ASSERT_TRUE(Save(document, saved, ui));
        EXPECT_EQ(saved.size(), c.size);
        TSpectrumFile again;
        ASSERT_EQ(Load(again, saved, ui), dskfile);
        EXPECT_EQ(ImageOf(again).MaxDirEntries(), c.maxEntries);
        EXPECT_EQ(ImageOf(again).FileCount(), 1);
        EXPECT_GE(FindHeader(again, "PROGR \"HELLO.BAS\" LINE 10"), 0);
        EXPECT_EQ(ReadDiskParameters(again).format, ReadDiskParameters(document).format);
    }
}

// A header whose program part is longer than the file cannot show itself truly; written back
// without a change it stays as it was, and the disk saves.
TEST(DskWriter, AnOddHeaderIsWrittenAsItStands) {
    TPlus3Flat flat;
    // Param2 says 20 bytes of program while the file holds 10. Param1 is 32768, and the exact
    // match below shows that its description carries no LINE part.
    flat.PutFile(0, "ODD     BAS", Plus3File(0, "0123456789", 32768, 20), 2);
    const bytestring disk = DskContainer(flat.sectors, 40, false);
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(Load(document, disk, ui), dskfile);
    EXPECT_GE(FindHeader(document, "PROGR \"ODD.BAS\""), 0);
    bytestring saved;
    ASSERT_TRUE(Save(document, saved, ui)) << ui.texts().front();
    // Saving an unchanged document must keep the inconsistent header byte for byte.
    EXPECT_EQ(saved, disk);
}

TEST(DskWriter, SavingTwiceGivesTheSameValidImage) {
    TSpectrumFile document;
    NewDisk(document);
    AddProgram(document, "ONE", "first program");
    AddProgram(document, "TWO", bytestring(3000, 't'));
    TRecordingUserInterface ui;
    bytestring first, second;
    ASSERT_TRUE(Save(document, first, ui));
    ASSERT_TRUE(Save(document, second, ui));
    // A second save from the same document must give identical bytes, so saving leaves no state
    // behind that changes the next save.
    EXPECT_EQ(first, second);
    TSpectrumFile again;
    ASSERT_EQ(Load(again, second, ui), dskfile);
    EXPECT_EQ(ImageOf(again).FileCount(), 2);
}

// An extended DSK container (of 9 sectors of 512 bytes a track) in which one sector holds
// only `length` bytes: the track's slot keeps 512 bytes for it, the file stores fewer.
bytestring WithShortSector(const bytestring& sectors, int track, int sector, int length) {
    bytestring container = DskContainer(sectors, 40, true);
    // Each track in the extended container is a 256-byte track header followed by 9 × 512 bytes of
    // sectors.
    const std::size_t trackStart = 256 + static_cast<std::size_t>(track) * (256 + 9 * 512);
    putWordLE(container, trackStart + 24 + 8 * static_cast<std::size_t>(sector) + 6, static_cast<unsigned>(length));
    // Drops the sector's unstored tail from the file, leaving the other sectors in place.
    container.erase(trackStart + 256 + static_cast<std::size_t>(sector) * 512 + static_cast<std::size_t>(length),
                    512 - static_cast<std::size_t>(length));
    // The track takes whole 256-byte units; the rest of its last one is padding.
    const int units = (256 + 8 * 512 + length + 255) / 256;
    // For length 100 the track is 256 + 4096 + 100 = 4452 bytes, rounded up to 18 units of 256 =
    // 4608, so 156 bytes of padding go after the short sector. For length 0 it is exactly 17
    // units, so no padding is added.
    container.insert(trackStart + 256 + 8 * 512 + static_cast<std::size_t>(length),
                     static_cast<std::size_t>(units * 256 - (256 + 8 * 512 + length)), '\0');
    // The extended header's track-size table counts the track in 256-byte units.
    container[52 + static_cast<std::size_t>(track)] = static_cast<char>(units);
    return container;
}

// What the writer puts into the part of a slot that a short sector does not store would be
// lost in the file: new data goes to units stored whole, and a directory that is not stored
// whole is not written at all.
TEST(DskWriter, ShortSectorsKeepNothingWritten) {
    TRecordingUserInterface ui;
    {
        // Block 2 lies in sectors 5 and 6 of track 1; sector 5 holds 100 bytes.
        TSpectrumFile document;
        // Track 1 starts at logical offset 4608 and block 2 at 4608 + 2048, so block 2 is sector
        // indexes 4 and 5 of track 1. The short sector is index 4, and block 2 is not stored
        // whole.
        ASSERT_EQ(Load(document, WithShortSector(TPlus3Flat().sectors, 1, 4, 100), ui), dskfile);
        AddProgram(document, "PROG", bytestring(800, 'p'));
        bytestring saved;
        ASSERT_TRUE(Save(document, saved, ui)) << ::testing::PrintToString(ui.texts());
        TSpectrumFile again;
        ASSERT_EQ(Load(again, saved, ui), dskfile);
        ASSERT_EQ(ImageOf(again).FileCount(), 1);
        const auto& file = static_cast<const TDSKFile&>(*ImageOf(again).GetFile(0));
        EXPECT_EQ(file.status, de_fileok);
        // The writer skips block 2 and puts the 928 bytes (800 + 128) into block 3, one block.
        EXPECT_EQ(file.Blocks(), std::vector<std::int32_t>{3});
        EXPECT_EQ(file.data.substr(128, 800), bytestring(800, 'p'));
    }
    {
        // The directory's third sector holds nothing.
        TSpectrumFile document;
        // The directory spans offsets 4608-6655, the first four sectors of track 1. Sector index 2
        // holds 0 bytes, so part of the directory is not stored.
        ASSERT_EQ(Load(document, WithShortSector(TPlus3Flat().sectors, 1, 2, 0), ui), dskfile);
        AddProgram(document, "PROG", "program");
        ui.messages.clear();
        bytestring saved;
        // The save fails with one message, and nothing is written rather than a directory that is
        // partly lost.
        EXPECT_FALSE(Save(document, saved, ui));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Image is corrupt!"});
    }
}

// Without reserved tracks the format record is the directory's first entry: it is no file, and
// saving keeps it, so the disk reads back in its own format.
TEST(DskWriter, AFormatRecordInTheDirectoryStaysAndIsNoFile) {
    TPlus3Flat flat;
    // Byte 5 of the specification holds the reserved track count (1 in the fixture). With 0, block
    // 0 starts at offset 0, so the specification becomes directory entry 0.
    flat.sectors[5] = 0;  // no reserved track: the directory is in the first two blocks
    // Bytes 16-31 are set to zero instead of E5h, so the entry does not read as free.
    flat.sectors.replace(16, 16, bytestring(16, '\0'));  // the rest of that entry is not free
    const bytestring program = Plus3File(0, "program", 10, 7);
    // Entry 1 at offset 32 is a file in block 2, with 2 records for its 128 + 7 bytes.
    flat.sectors.replace(32, 32, Plus3Entry("FIRST   BAS", 0, 2, {2}));
    // With no reserved track, block 2 starts at 2 × 1024 = 2048.
    flat.sectors.replace(2048, program.size(), program);
    TRecordingUserInterface ui;
    TSpectrumFile document;
    ASSERT_EQ(Load(document, DskContainer(flat.sectors, 40, false), ui), dskfile);
    EXPECT_EQ(ImageOf(document).FileCount(), 1);
    AddProgram(document, "SECOND", "program two");
    bytestring saved;
    ASSERT_TRUE(Save(document, saved, ui)) << ::testing::PrintToString(ui.texts());
    TSpectrumFile again;
    ASSERT_EQ(Load(again, saved, ui), dskfile);
    EXPECT_EQ(ImageOf(again).FileCount(), 2);
    // The saved disk still has no reserved track, so the writer kept the specification in entry 0
    // and put the new file elsewhere.
    EXPECT_EQ(ImageOf(again).ReservedTracks(), 0);
    EXPECT_GE(FindHeader(again, "PROGR \"FIRST.BAS\" LINE 10"), 0);
}

TEST(DskWriter, FaultsOfTheBlocksStopTheSaveWithTheirMessage) {
    struct Case {
        std::string name;
        std::function<void(TSpectrumFile&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"body first",
         [](TSpectrumFile& d) { d.InsertDataBlock(0, standardblock, "lost", 4, -1); },
         "There are bodies without headers. File cannot be saved!"},
        {"header last",
         [](TSpectrumFile& d) { d.DeleteBlock(d.GetBlockCount() - 1); },
         "There are headers without bodies. File cannot be saved!"},
        {"length", [](TSpectrumFile& d) { d.SetBlockData(d.GetBlockCount() - 1, "longer than said"); },
         "There are data length mismatches. File cannot be saved!"},
        {"duplicate", [](TSpectrumFile& d) { AddProgram(d, "PROG", "again"); },
         "There is at least one duplicate file in the list.\r\nDisk file cannot be saved!"},
        {"format block",
         [](TSpectrumFile& d) { d.DeleteBlock(d.FindBlockOfType(0, commondisktypeinfo)); },
         "Missing or unmatching disk format block! Use the datablock composer\r\nfor creating a new one."},
        {"string array name",
         [](TSpectrumFile& d) {
             // A string-array header whose parameters the writer rejects, followed by a 2-byte
             // body.
             d.AddFormattedBlock(dskalphaheader, {"A", "a()", 2, "..."}, bytestring(140, '\0'), 140, -1);
             d.AddBlock(standardblock, "xx", 2, -1);
         },
         "Bad alphanumeric array parameters!"},
        {"full",
         [](TSpectrumFile& d) {
             // Each file is 60000 bytes plus its 128-byte header, 59 blocks, or 60416 bytes. Of
             // the 175 whole blocks after the reserved track, the directory takes 2, PROG 1 and
             // the first two files 118, which leaves 54 blocks, or 55296 bytes.
             for (int k = 0; k < 3; ++k) AddProgram(d, "BIG" + std::to_string(k), bytestring(60000, 'b'));
         },
         "Not enough free space on the disk image!\r\n55296 bytes free, but 60416 bytes needed. Saving aborted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpectrumFile document;
        NewDisk(document);
        AddProgram(document, "PROG", "program");
        c.change(document);
        TRecordingUserInterface ui;
        bytestring saved;
        EXPECT_FALSE(Save(document, saved, ui));
        EXPECT_TRUE(saved.empty());
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
    }
}

TEST(DskWriter, ADirectoryWithoutFreeEntriesStopsTheSave) {
    TSpectrumFile document;
    NewDisk(document);
    // Each small program takes one directory entry, so 65 programs exceed the 64 entries of the
    // 180K format by one.
    for (int k = 0; k < 65; ++k) AddProgram(document, "P" + std::to_string(k), "p");
    TRecordingUserInterface ui;
    bytestring saved;
    EXPECT_FALSE(Save(document, saved, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Not enough directory entries on the disk image!\r\n64 entries "
                                                   "free, but 65 needed. Saving aborted."});
}

// A loaded image that the format blocks no longer describe is replaced only when the user
// agrees; declining saves nothing and shows nothing.
TEST(DskWriter, AMismatchingLoadedImageIsReplacedOnlyOnYes) {
    TSpectrumFile document;
    NewDisk(document);
    AddProgram(document, "PROG", "program");
    TRecordingUserInterface ui;
    bytestring saved;
    ASSERT_TRUE(Save(document, saved, ui));
    ASSERT_EQ(Load(document, saved, ui), dskfile);
    TSpectrumFile other;
    NewDisk(other, dskformat_720k_plus3);
    // Copies the seven geometry blocks that follow the type block of a 720K disk, from type to
    // FAT, over the same seven blocks of the loaded 180K document.
    for (int i = 0; i < other.GetBlockCount(); ++i)
        if (other.GetBlockType(i) == commondisktypeinfo)
            for (int k = 0; k < 7; ++k)
                other.CopyBlockTo(i + k, document, document.FindBlockOfType(0, commondisktypeinfo) + k);

    // The first answer declines the replacement: the save returns false, no message is shown, and
    // exactly one question was asked.
    ui.answers = {TAnswer::an_no};
    EXPECT_FALSE(Save(document, saved, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.questions.size(), 1u);
    // On yes the image is rebuilt in the 720K geometry: 256 + 160 × 4864 bytes.
    ui.answers = {TAnswer::an_yes};
    ASSERT_TRUE(Save(document, saved, ui));
    EXPECT_EQ(saved.size(), 256u + 160 * 4864);
}

// ---- Oracles: what we write, libdsk and cpmtools read ----

TEST(DskOracle, WrittenDisksPassDskidAndCpmtoolsGetsTheFilesBack) {
    using test::HaveTool;
    // The test needs the external libdsk and cpmtools programs, and skips when any of them is
    // missing.
    if (!HaveTool("dskid") || !HaveTool("cpmls") || !HaveTool("cpmcp")) GTEST_SKIP() << "libdsk-utils or cpmtools absent";
    test::TTempFolder folder;
    TSpectrumFile document;
    NewDisk(document);
    std::vector<std::pair<std::string, bytestring>> files = {
        {"HELLO.BAS", "a short program"}, {"LONGER", bytestring(20000, 'L')}, {"X.Y", "x"}};
    for (auto& [name, data] : files) AddProgram(document, name, data);
    for (bool standard : {false, true}) {
        SCOPED_TRACE(standard ? "standard" : "extended");
        // The first pass saves an extended container. Before the second, this info block is added
        // and the save is done again, so that the same files can also be checked in a standard
        // container.
        if (standard) document.AddInfoBlock(commonfiletypeinfo, {"Standard DSK"});
        TRecordingUserInterface ui;
        bytestring saved;
        ASSERT_TRUE(Save(document, saved, ui));
        const std::string path = folder.Write("ours.dsk", saved);
        std::string output;
        EXPECT_TRUE(test::RunCommand("dskid " + path, output, false));
        std::string listing;
        EXPECT_TRUE(test::RunCommand("cpmls -f pcw " + path, listing, false));
        // cpmls lists user area 0 with names in lower case, in the order shown.
        EXPECT_EQ(listing, "0:\nhello.bas\nlonger\nx.y\n");
        for (auto& [name, data] : files) {
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string out = (folder.Path() / ("got_" + lower)).string();
            ASSERT_TRUE(test::RunCommand("cpmcp -f pcw " + path + " 0:" + lower + " " + out, output, false));
            const bytestring got = test::readFileBytes(out);
            EXPECT_EQ(got, Plus3File(0, data, 10, static_cast<int>(data.size())));
        }
    }
}

}  // namespace
}  // namespace qw
