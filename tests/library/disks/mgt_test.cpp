#include "library/disks/mgt.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/format.h"
#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"
#include "support/recording_ui.h"
#include "disk_fixtures.h"

namespace qw {
namespace {

using test::MgtHeaderBytes;
using test::TMgtDisk;
using test::TRecordingUserInterface;

// Directory bytes 210-255 of a Spectrum file: byte 210 and the 9 header bytes.
bytestring Info(const bytestring& header9) { return bytesOf({0}) + header9; }

// A +D disk with files of most types, built from the published layout:
//  0 "prog" Basic, LINE 10          3 "screen" SCREEN$ (type 7)    6 "opentype" (type 10)
//  1 "numbers" numeric array         4 "code" Code with autostart   7 "SUBDIR" UNIDOS, holding "inner"
//  2 "snap" 48K snapshot             5 "erased" (type 0)            8 "sam" SAM Code
TMgtDisk SampleDisk(int layout = 1) {
    TMgtDisk disk(layout);
    const bytestring program = "10 PRINT";
    const bytestring progHeader = MgtHeaderBytes(0, 8, 23755, 8, 10);
    disk.PutChain(progHeader + program, {40});
    disk.PutEntry(0, TMgtDisk::Entry(1, "prog", {40}, Info(progHeader)));

    const bytestring numHeader = MgtHeaderBytes(1, 3, 0, 0x81, 0);
    disk.PutChain(numHeader + "abc", {41});
    disk.PutEntry(1, TMgtDisk::Entry(2, "numbers", {41}, Info(numHeader)));

    // A 48K snapshot: SP points at R × 256, AF, PC.
    bytestring memory(49152, '\0');
    const int sp = 0xFF00;
    putWordLE(memory, sp - 16384, 0x4200);      // R = 42h
    putWordLE(memory, sp - 16384 + 2, 0x1234);  // AF
    putWordLE(memory, sp - 16384 + 4, 0x8000);  // PC
    std::vector<int> sectors;
    for (int k = 0; k < 97; ++k) sectors.push_back(100 + k);
    disk.PutChain(memory, sectors);
    bytestring registers(46, '\0');
    putWordLE(registers, 220 - 210, 0x1111);  // IY
    putWordLE(registers, 222 - 210, 0x2222);  // IX
    registers[239 - 210] = 0x3F;               // I
    putWordLE(registers, 240 - 210, sp);
    disk.PutEntry(2, TMgtDisk::Entry(5, "snap", sectors, registers));

    const bytestring screenHeader = MgtHeaderBytes(3, 6912, 16384, 0, 0);
    std::vector<int> screenSectors;
    for (int k = 0; k < 14; ++k) screenSectors.push_back(200 + k);
    disk.PutChain(screenHeader + bytestring(6912, 's'), screenSectors);
    disk.PutEntry(3, TMgtDisk::Entry(7, "screen", screenSectors, Info(screenHeader)));

    const bytestring codeHeader = MgtHeaderBytes(3, 4, 30000, 0, 30001);
    disk.PutChain(codeHeader + "code", {42});
    disk.PutEntry(4, TMgtDisk::Entry(4, "code", {42}, Info(codeHeader)));

    disk.PutEntry(5, TMgtDisk::Entry(0, "erased", {43}, Info(codeHeader)));

    bytestring open(46, '\0');
    putWordLE(open, 2, 600);
    disk.PutChain(bytestring(600, 'o'), {44, 45});
    disk.PutEntry(6, TMgtDisk::Entry(10, "opentype", {44, 45}, open));

    // A subdirectory of 4 entries (2 sectors) holding one Basic program.
    const bytestring innerHeader = MgtHeaderBytes(0, 2, 23755, 2, 0xFFFF);
    disk.PutChain(innerHeader + "in", {60});
    bytestring subdirectory(4 * 256, '\0');
    subdirectory.replace(0, 256, TMgtDisk::Entry(1, "inner", {60}, Info(innerHeader)));
    disk.PutDirectorySectors(subdirectory, 50);
    bytestring capacity(46, '\0');
    capacity[213 - 210] = 4;
    disk.PutEntry(7, TMgtDisk::Entry(12, "SUBDIR", {50, 51}, capacity));

    bytestring sam(46, '\0');
    putWordLE(sam, 240 - 210, 5);
    disk.PutChain(bytestring(9, 'h') + "hello", {46});
    disk.PutEntry(8, TMgtDisk::Entry(19, "sam", {46}, sam));
    return disk;
}

std::vector<std::string> Rows(const TSpectrumFile& document, int from) {
    std::vector<std::string> rows;
    for (int i = from; i < document.GetBlockCount(); ++i)
        rows.push_back(std::string(BlockTypeName(document.GetBlockType(i))) + " " + document.GetDescription1(i) + " / " +
                       document.GetDescription2(i));
    return rows;
}

TEST(MgtReader, FilesOfEveryKindBecomeTheirBlocks) {
    const TMgtDisk disk = SampleDisk();
    TSpectrumFile document;
    ASSERT_EQ(LoadMgt(ml_mgt, document, disk.image, TLoadOptions{}), dr_ok);
    const int first = document.FindBlockOfType(0, commondiskfatinfo) + 1;
    EXPECT_EQ(Rows(document, first),
              (std::vector<std::string>{
                  "mgtprogramlineheader PROGR \"prog\" LINE 10 / Prog:8;  Vars:0;  Attr:\"..\";  Memory addr:23755",
                  "standardblock   Standard data / ",
                  "mgtnumheader DATA# \"numbers\" / a();  Len:3;  Attr:\"..\";  Memory addr:0",
                  "standardblock   Standard data / ",
                  "mgt48ksnapshotheader SNP48 \"snap\" / Attr:\"..\"",
                  "reg1info   Registers / A :12  F :34  BC :0000  DE :0000  HL :0000",
                  "reg2info   Registers / A\xB4:00  F\xB4:00  BC\xB4:0000  DE\xB4:0000  HL\xB4:0000",
                  "reg3info   Registers / I :3F  R :42  IX :2222  IY :1111  SP :FF06",
                  "pcinfo   Program counter / PC:8000",
                  "iminfo   Interrupt mode / IM:1",
                  "iff1info   Interrupt flipflop 1 / IFF1:0",
                  "iff2info   Interrupt flipflop 2 / IFF2:0",
                  "standardblock   Standard data / ",
                  "mgtscreensheader BYTES \"screen\" SCREEN$ / Attr:\"..\"",
                  "standardblock   Standard data / ",
                  "mgtbyteautostartheader BYTES \"code\" CODE 30000,4 / Attr:\"..\";  Autostart addr:30001",
                  "standardblock   Standard data / ",
                  "mgtopentypeheader OPENT \"opentype\" / Len:600;  Attr:\"..\"",
                  "standardblock   Standard data / ",
                  "mgtunidossubdir DIR \"SUBDIR\" / Capacity:4;  Attr:\"..\"",
                  "standardblock   Standard data / ",
                  "mgtprogramheader PROGR \"SUBDIR/inner\" / Prog:2;  Vars:0;  Attr:\"..\";  Memory addr:23755",
                  "standardblock   Standard data / ",
                  "mgtsamfile SAM File \"sam\" / File type:SAM Code;  Len:5;  Attr:\"..\"",
                  "standardblock   Standard data / ",
              }));
    const auto& image = dynamic_cast<const TMGTimage&>(*document.DiskImage());
    EXPECT_EQ(image.GetEntryStatus(5), de_filebroken);  // erased with sectors left
    EXPECT_EQ(image.GetEntryStatus(9), de_free);
}

TEST(MgtReader, SnapshotInterruptModeFollowsI) {
    for (const auto& [i, im] : std::vector<std::pair<int, std::string>>{{0x3F, "IM:1"}, {0x80, "IM:2"}, {0, "IM:1"}}) {
        TMgtDisk disk = SampleDisk();
        disk.image[disk.Offset(1) + 239] = static_cast<char>(i);  // slot 2's I
        TSpectrumFile document;
        ASSERT_EQ(LoadMgt(ml_mgt, document, disk.image, TLoadOptions{}), dr_ok);
        EXPECT_EQ(document.GetDescription2(document.FindBlockOfType(0, iminfo)), im);
    }
}

TEST(MgtReader, TheSameDiskInBothLayoutsReadsAlike) {
    TSpectrumFile mgt, img;
    ASSERT_EQ(LoadMgt(ml_mgt, mgt, SampleDisk(1).image, TLoadOptions{}), dr_ok);
    ASSERT_EQ(LoadMgt(ml_img, img, SampleDisk(2).image, TLoadOptions{}), dr_ok);
    const int from = mgt.FindBlockOfType(0, commondiskfatinfo) + 1;
    ASSERT_EQ(Rows(mgt, from), Rows(img, from));
    for (int i = from; i < mgt.GetBlockCount(); ++i) EXPECT_EQ(mgt.GetBlockData(i), img.GetBlockData(i));
}

TEST(MgtReader, BrokenChainsLoadBrokenAndEndlessOnesAreDropped) {
    struct Case {
        std::string name;
        std::function<void(TMgtDisk&)> build;
        blocktypes body;      // noblock: the entry gives no blocks
        TCommonDirEntryStatus state;
    };
    const bytestring header = MgtHeaderBytes(3, 1000, 30000, 0, 0);
    const std::vector<Case> cases = {
        {"chain into the directory",
         [&](TMgtDisk& d) {
             d.PutChain(header + bytestring(1000, 'c'), {40, 41});
             d.image[d.Offset(40) + 510] = 2;  // track 2
             d.PutEntry(0, TMgtDisk::Entry(4, "intodir", {40, 41}, Info(header)));
         },
         fragmentblock, de_filebroken},
        {"loop",
         [&](TMgtDisk& d) {
             d.PutChain(header + bytestring(1000, 'c'), {40, 41});
             const auto [track, sector] = TMgtDisk::Address(40);
             d.image[d.Offset(41) + 510] = static_cast<char>(track);
             d.image[d.Offset(41) + 511] = static_cast<char>(sector);
             d.PutEntry(0, TMgtDisk::Entry(4, "loop", {40, 41}, Info(header), 3));
         },
         fragmentblock, de_filebroken},
        {"endless loop claiming 1607 sectors",
         [&](TMgtDisk& d) {
             d.PutChain(header + bytestring(1000, 'c'), {40, 41});
             const auto [track, sector] = TMgtDisk::Address(40);
             d.image[d.Offset(41) + 510] = static_cast<char>(track);
             d.image[d.Offset(41) + 511] = static_cast<char>(sector);
             d.PutEntry(0, TMgtDisk::Entry(4, "endless", {40, 41}, Info(header), 1607));
         },
         noblock, de_reserved},
        {"address outside the disk",
         [&](TMgtDisk& d) {
             bytestring entry = TMgtDisk::Entry(4, "outside", {40}, Info(header));
             entry[13] = 90;  // track 90
             d.PutEntry(0, entry);
         },
         fragmentblock, de_filebroken},
        {"header bytes that differ from the directory",
         [&](TMgtDisk& d) {
             d.PutChain(MgtHeaderBytes(3, 1000, 1, 0, 0) + bytestring(1000, 'c'), {40, 41});
             d.PutEntry(0, TMgtDisk::Entry(4, "differs", {40, 41}, Info(header)));
         },
         fragmentblock, de_filebroken},
        {"length past the chain",
         [&](TMgtDisk& d) {
             d.PutChain(header + bytestring(400, 'c'), {40});
             d.PutEntry(0, TMgtDisk::Entry(4, "short", {40}, Info(header)));
         },
         fragmentblock, de_filebroken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMgtDisk disk;
        c.build(disk);
        TSpectrumFile document;
        TRecordingUserInterface ui;
        ASSERT_EQ(LoadMgt(ml_mgt, document, disk.image, TLoadOptions{&ui}), dr_ok);
        const auto& image = dynamic_cast<const TMGTimage&>(*document.DiskImage());
        EXPECT_EQ(image.GetEntryStatus(0), c.state);
        const blocktypes last = document.GetBlockType(document.GetBlockCount() - 1);
        EXPECT_EQ(last, c.body == noblock ? commondiskfatinfo : c.body);
    }
}

TEST(MgtReader, AnImageOneByteShortIsRefused) {
    TSpectrumFile document;
    TRecordingUserInterface ui;
    EXPECT_EQ(LoadMgt(ml_mgt, document, bytestring(819199, '\0'), TLoadOptions{&ui, "", "", 0, true}), dr_imagesize);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Bad image size!"});
    EXPECT_EQ(document.DiskImage(), nullptr);
}

// A subdirectory that lists itself ends instead of recursing for ever.
TEST(MgtReader, ASubdirectoryHoldingItselfEnds) {
    TMgtDisk disk;
    bytestring capacity(46, '\0');
    capacity[213 - 210] = 2;
    const bytestring self = TMgtDisk::Entry(12, "LOOP", {50}, capacity);
    disk.PutDirectorySectors(self + self, 50);
    disk.PutEntry(0, self);
    TSpectrumFile document;
    EXPECT_EQ(LoadMgt(ml_mgt, document, disk.image, TLoadOptions{}), dr_ok);
}

// ---- Writing ----

TEST(MgtWriter, ADiskReadAndWrittenBackIsTheSameDisk) {
    // The SAM file (slot 8) cannot be written; without it the disk goes through unchanged.
    for (int layout : {ml_mgt, ml_img}) {
        SCOPED_TRACE(layout);
        TMgtDisk sample = SampleDisk(layout);
        sample.image.replace(sample.Offset(4), 256, bytestring(256, '\0'));
        TSpectrumFile document;
        TRecordingUserInterface ui;
        const std::string name = layout == ml_mgt ? "x.mgt" : "x.img";
        ASSERT_NE(LoadContainerDocument(document, sample.image, name, ui, {}), invalidfile);
        bytestring saved;
        bool notAllSaved = false;
        ASSERT_TRUE(SaveToBytes(document, name, saved, notAllSaved, ui)) << ui.texts().front();
        TSpectrumFile again;
        ASSERT_NE(LoadContainerDocument(again, saved, name, ui, {}), invalidfile);
        const int from = document.FindBlockOfType(0, commondiskfatinfo) + 1;
        ASSERT_EQ(Rows(again, from), Rows(document, from));
        for (int i = from; i < document.GetBlockCount(); ++i)
            EXPECT_EQ(again.GetBlockData(i), document.GetBlockData(i)) << i;
    }
}

TEST(MgtWriter, TheSameDiskAsMgtAndAsImgDiffersOnlyInTrackOrder) {
    TSpectrumFile document;
    document.AddFileKindBlocks(mgtfile, "", true, 0);
    AppendNewDiskBlocks(document, mgtformat);
    ASSERT_TRUE(test::AppendTestFile(document, hf_mgt, "prog", bytestring(2000, 'p')));
    TRecordingUserInterface ui;
    bytestring mgt, img;
    bool notAllSaved = false;
    ASSERT_TRUE(SaveToBytes(document, "x.mgt", mgt, notAllSaved, ui));
    AdaptToKind(document, imgfile);
    ASSERT_TRUE(SaveToBytes(document, "x.img", img, notAllSaved, ui)) << ui.texts().front();
    ASSERT_EQ(mgt.size(), 819200u);
    ASSERT_EQ(img.size(), 819200u);
    for (int side = 0; side < 2; ++side)
        for (int track = 0; track < 80; ++track)
            EXPECT_EQ(mgt.substr(test::MgtOffset(1, side, track, 1), 5120),
                      img.substr(test::MgtOffset(2, side, track, 1), 5120));
}

TEST(MgtWriter, FaultsStopTheSaveWithTheirMessage) {
    const TMgtDisk disk = SampleDisk();
    TSpectrumFile loaded;
    ASSERT_EQ(LoadMgt(ml_mgt, loaded, disk.image, TLoadOptions{}), dr_ok);
    TRecordingUserInterface ui;
    bytestring saved;
    bool notAllSaved = false;
    EXPECT_FALSE(SaveToBytes(loaded, "x.mgt", saved, notAllSaved, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Cannot write SAM-files!"});

    // A 128K snapshot header without the RAM pages after it.
    TSpectrumFile document;
    AppendNewDiskBlocks(document, mgtformat);
    document.AddFormattedBlock(mgt128ksnapshotheader, {"snap", ".."}, bytestring(59, '\0'), 59, -1);
    TRegisterValues registers;
    registers.sp = 0xFF00;
    registers.im = 1;
    registers.iff1 = registers.iff2 = 0;
    document.AddRegisterBlocks(registers);
    document.AddInfoBlock(out7ffdinfo, {0x10});
    document.AddBlock(standardblock, bytestring(49152, '\0'), 49152, -1);
    ui.messages.clear();
    EXPECT_FALSE(SaveToBytes(document, "x.mgt", saved, notAllSaved, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Missing additional 128k ram pages!"});

    // With the pages it is written, and read back with the same memory.
    for (int page : {0, 1, 3, 4, 6, 7}) document.AddRamPage(page, bytestring(16384, static_cast<char>('0' + page)));
    ui.messages.clear();
    ASSERT_TRUE(SaveToBytes(document, "x.mgt", saved, notAllSaved, ui)) << ui.texts().front();
    TSpectrumFile again;
    ASSERT_EQ(LoadMgt(ml_mgt, again, saved, TLoadOptions{}), dr_ok);
    EXPECT_GE(again.FindBlockOfType(0, mgt128ksnapshotheader), 0);
    EXPECT_EQ(again.GetBlockData(again.FindRamPage(7)), bytestring(16384, '7'));
}

// An entry the reader leaves out (a MasterDOS subdirectory, type 21) keeps its slot, and its
// sectors stay taken: a file added to the disk goes to the sectors after them.
TEST(MgtWriter, TheSectorsOfEntriesLeftOutStayTaken) {
    TMgtDisk disk;
    const bytestring masterDos(1020, 'm');
    disk.PutChain(masterDos, {40, 41});
    const bytestring entry = TMgtDisk::Entry(21, "MASTERDIR", {40, 41}, bytestring(46, '\0'));
    disk.PutEntry(0, entry);
    TRecordingUserInterface ui;
    TSpectrumFile document;
    ASSERT_EQ(LoadContainerDocument(document, disk.image, "x.mgt", ui, {}), mgtfile);
    ASSERT_EQ(document.FindBlockOfType(0, mgtcustomheader), -1) << "the entry gives no blocks";

    const bytestring header = MgtHeaderBytes(3, 3, 32768, 32768, 0);
    bytestring record = bytestring("added     ") + bytesOf({4, 0, 0, 0}) + header;
    record.resize(59, '\0');
    AppendMgtHeader(document, record, "added");
    document.AddBlock(standardblock, "new", 3, -1);
    bytestring saved;
    bool notAllSaved = false;
    ASSERT_TRUE(SaveToBytes(document, "x.mgt", saved, notAllSaved, ui)) << ui.texts().front();
    // The left-out entry and its sectors as they were; the new file in slot 1, at sector 42.
    EXPECT_EQ(saved.substr(0, 256), entry);
    EXPECT_EQ(saved.substr(disk.Offset(40), 1024), disk.image.substr(disk.Offset(40), 1024));
    EXPECT_EQ(byteAt(saved, 256), 4u);
    EXPECT_EQ(saved.substr(256 + 13, 2), bytesOf({4, 3})) << "track 4, sector 3: logical sector 42";
}

// A disk whose files could not all be read whole loads with a warning and counts as damaged,
// so that it is not saved over its own file; an intact disk does not.
TEST(MgtReader, BrokenFilesMakeTheDiskDamaged) {
    TRecordingUserInterface ui;
    bool damaged = true;
    TSpectrumFile intact;
    TMgtDisk disk;
    const bytestring header = MgtHeaderBytes(3, 3, 32768, 32768, 0);
    disk.PutChain(header + "abc", {50});
    disk.PutEntry(0, TMgtDisk::Entry(4, "code", {50}, Info(header)));
    ASSERT_EQ(LoadContainerDocument(intact, disk.image, "x.mgt", ui, {}, &damaged), mgtfile);
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(ui.messages.empty());

    // The second file's chain points into the directory tracks.
    disk.PutEntry(1, TMgtDisk::Entry(4, "broken", {20}, Info(header)));
    TSpectrumFile broken;
    ASSERT_EQ(LoadContainerDocument(broken, disk.image, "x.mgt", ui, {}, &damaged), mgtfile);
    EXPECT_TRUE(damaged);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::mk_warning);
    EXPECT_EQ(ui.messages[0].text, Format(kDamagedDiskMessage, {1}));
    EXPECT_EQ(broken.GetBlockType(broken.GetBlockCount() - 1), fragmentblock);
}

}  // namespace
}  // namespace qw
