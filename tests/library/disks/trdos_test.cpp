#include "library/disks/trdos.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/format.h"
#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "disk_fixtures.h"

namespace qw {
namespace {

namespace fs = std::filesystem;
using test::PutTrdFile;
using test::TrdBasic;
using test::TrdImage;
using test::TRecordingUserInterface;

const TTRDimage& ImageOf(const TSpectrumFile& document) {
    return dynamic_cast<const TTRDimage&>(*document.DiskImage());
}

bool Save(const TSpectrumFile& document, const std::string& name, bytestring& out, TRecordingUserInterface& ui) {
    bool notAllSaved = false;
    return SaveToBytes(document, name, out, notAllSaved, ui);
}

std::vector<std::string> Descriptions(const TSpectrumFile& document, int from) {
    std::vector<std::string> out;
    for (int i = from; i < document.GetBlockCount(); ++i)
        out.push_back(std::string(BlockTypeName(document.GetBlockType(i))) + " " + document.GetDescription1(i) + " / " +
                      document.GetDescription2(i));
    return out;
}

// ---- Real disks against trdos-list and scl2trd ----

// One line of a trdos-list catalogue: "name    <T> sectors start length [line]".
struct TListedFile {
    std::string name;
    char type = 0;
    int sectors = 0, start = 0, length = 0, line = -1;
    bool operator==(const TListedFile&) const = default;
};

std::vector<TListedFile> ReadListing(const std::string& text, std::string& title, int& freeSectors) {
    std::vector<TListedFile> files;
    std::istringstream lines(text);
    std::string line;
    bool body = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Title:", 0) == 0) title = std::string(Trim(line.substr(6, 10)));
        if (const std::size_t at = line.find("Free Sector"); at != std::string::npos)
            freeSectors = std::stoi(line.substr(at + 11));
        if (line.find("File Name") != std::string::npos) {
            body = true;
            continue;
        }
        if (!body || line.size() < 11) continue;
        TListedFile file;
        file.name = std::string(TrimRight(line.substr(0, 8)));
        file.type = line[9];
        std::istringstream fields(line.substr(11));
        fields >> file.sectors >> file.start >> file.length;
        if (!(fields >> file.line)) file.line = -1;
        files.push_back(file);
    }
    return files;
}

// The catalogue as our image reads it, in trdos-list's terms.
std::vector<TListedFile> OurListing(const TTRDimage& image) {
    std::vector<TListedFile> files;
    const bytestring catalogue = image.DirectoryData();
    for (int slot = 0; slot < 128 && catalogue[static_cast<std::size_t>(slot) * 16] != 0; ++slot) {
        const std::string_view entry = std::string_view(catalogue).substr(static_cast<std::size_t>(slot) * 16, 16);
        TListedFile file;
        file.name = std::string(TrimRight(entry.substr(0, 8)));
        file.type = entry[8];
        file.start = getWordLE(entry, 9);
        file.length = getWordLE(entry, 11);
        file.sectors = byteAt(entry, 13);
        files.push_back(file);
    }
    return files;
}

TEST(TrdCorpus, CataloguesAgreeWithTrdosList) {
    QW_REQUIRE_CORPUS();
    const fs::path folder = test::corpusDir() / "disks";
    int compared = 0;
    for (const fs::path& path : {folder / "kostya-UDGEdit.trd", folder / "kostya-lesson_menul.trd",
                                 folder / "unreal-disk2.trd", folder / "derived/bazhenoff-nfo_view.scl2trd.trd"}) {
        SCOPED_TRACE(path.filename().string());
        TSpectrumFile document;
        TRecordingUserInterface ui;
        ASSERT_EQ(LoadContainerDocument(document, test::readFileBytes(path), path.string(), ui, {}), trdfile);
        std::string title;
        int freeSectors = -1;
        std::vector<TListedFile> listed = ReadListing(test::readFileBytes(path.string() + ".trdos-list.txt"), title,
                                                      freeSectors);
        const TTRDimage& image = ImageOf(document);
        EXPECT_EQ(image.label, title);
        EXPECT_EQ(getWordLE(image.system, 0xE5), freeSectors);
        std::vector<TListedFile> ours = OurListing(image);
        ASSERT_EQ(ours.size(), listed.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // The autostart line: ours where the file is intact; trdos-list prints it when not 0.
            const auto* file = static_cast<const TTRDFile*>(image.GetFile(static_cast<int>(i)));
            if (listed[i].type == 'B' && file && file->status == de_fileok) {
                const int value = getWordLE(file->record, 13);
                EXPECT_EQ(value == 0 ? -1 : value, listed[i].line) << listed[i].name;
            }
            listed[i].line = -1;
        }
        EXPECT_EQ(ours, listed);
        // Every intact file has a header and a body block.
        for (int i = 0; i < image.FileCount(); ++i) compared += image.GetFile(i)->status == de_fileok ? 1 : 0;
    }
    EXPECT_EQ(compared, 50);  // the intact files of the four disks
}

// The files of a TR-DOS image: each catalogue entry with the bytes of its declared length (and
// the four marker bytes of "B" and "D" files), which is what a file holds; the rest of its last
// sector is whatever the writer left there.
std::vector<bytestring> TrdFiles(std::string_view image) {
    std::vector<bytestring> files;
    for (std::size_t slot = 0; slot < 128 && image[slot * 16] != 0; ++slot) {
        const std::string_view entry = image.substr(slot * 16, 16);
        const std::size_t first = (byteAt(entry, 15) * 16u + byteAt(entry, 14)) * 256u;
        std::size_t length = entry[8] == 'B' ? getWordLE(entry, 9) + 4u : getWordLE(entry, 11);
        if (entry[8] == 'D') length += 4;
        files.push_back(bytestring(entry) + bytestring(image.substr(first, length)));
    }
    return files;
}

TEST(TrdCorpus, OurTrdFromTheSclHoldsWhatScl2trdWrote) {
    QW_REQUIRE_CORPUS();
    const fs::path scl = test::corpusDir() / "disks/bazhenoff-nfo_view.scl";
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(LoadContainerDocument(document, test::readFileBytes(scl), scl.string(), ui, {}), sclfile);
    AdaptToKind(document, trdfile);
    bytestring ours;
    ASSERT_TRUE(Save(document, "x.trd", ours, ui)) << (ui.messages.empty() ? "" : ui.messages[0].text);
    const bytestring theirs = test::readFileBytes(test::corpusDir() / "disks/derived/bazhenoff-nfo_view.scl2trd.trd");
    ASSERT_EQ(ours.size(), theirs.size());
    // The catalogue entries (positions included), the system sector's counts and every file are
    // the same; the label is each tool's own.
    EXPECT_EQ(ours.substr(0, 2048), theirs.substr(0, 2048));
    for (int offset : {0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xF4})
        EXPECT_EQ(ours[2048 + static_cast<std::size_t>(offset)], theirs[2048 + static_cast<std::size_t>(offset)])
            << offset;
    EXPECT_EQ(TrdFiles(ours), TrdFiles(theirs));
    EXPECT_EQ(TrdFiles(ours).size(), 4u);
}

TEST(TrdCorpus, SclToTrdToSclGivesTheSclBack) {
    QW_REQUIRE_CORPUS();
    const fs::path scl = test::corpusDir() / "disks/bazhenoff-nfo_view.scl";
    const bytestring original = test::readFileBytes(scl);
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(LoadContainerDocument(document, original, scl.string(), ui, {}), sclfile);
    AdaptToKind(document, trdfile);
    bytestring trd, back;
    ASSERT_TRUE(Save(document, "x.trd", trd, ui));
    TSpectrumFile reloaded;
    ASSERT_EQ(LoadContainerDocument(reloaded, trd, "x.trd", ui, {}), trdfile);
    ASSERT_TRUE(Save(reloaded, "x.scl", back, ui));
    // The same entries and files; the unused ends of the last sectors are zeros now.
    ASSERT_EQ(back.size(), original.size());
    EXPECT_EQ(back.substr(0, 9 + 4 * 14), original.substr(0, 9 + 4 * 14));
    TSpectrumFile a, b;
    ASSERT_EQ(LoadContainerDocument(a, original, "a.scl", ui, {}), sclfile);
    ASSERT_EQ(LoadContainerDocument(b, back, "b.scl", ui, {}), sclfile);
    ASSERT_EQ(a.GetBlockCount(), b.GetBlockCount());
    for (int i = 2; i < a.GetBlockCount(); ++i) {
        EXPECT_EQ(a.GetBlockType(i), b.GetBlockType(i));
        EXPECT_EQ(a.GetBlockData(i), b.GetBlockData(i));
    }
}

TEST(TrdCorpus, UnchangedImagesSaveToTheSameBytes) {
    QW_REQUIRE_CORPUS();
    const fs::path folder = test::corpusDir() / "disks";
    for (const fs::path& path : {folder / "kostya-UDGEdit.trd", folder / "kostya-lesson_menul.trd",
                                 folder / "unreal-disk2.trd"}) {
        SCOPED_TRACE(path.filename().string());
        const bytestring original = test::readFileBytes(path);
        TSpectrumFile document;
        TRecordingUserInterface ui;
        ASSERT_EQ(LoadContainerDocument(document, original, path.string(), ui, {}), trdfile);
        bytestring saved;
        ASSERT_TRUE(Save(document, "x.trd", saved, ui)) << (ui.messages.empty() ? "" : ui.messages[0].text);
        EXPECT_TRUE(saved == original);
    }
}

// A program that grows past its sector moves to free space; every other entry, every other
// file's sectors, the label and the sectors nobody uses (its old one included) stay as they were.
TEST(TrdCorpus, EditingOneFileKeepsTheRestOfTheDisk) {
    QW_REQUIRE_CORPUS();
    const bytestring original = test::readFileBytes(test::corpusDir() / "disks/unreal-disk2.trd");
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(LoadContainerDocument(document, original, "disk2.trd", ui, {}), trdfile);
    int header = -1;
    for (int i = 0; i < document.GetBlockCount() && header < 0; ++i)
        if (document.GetDescription1(i) == "PROGR \"McDONALD\" LINE 10") header = i;
    ASSERT_GE(header, 0);
    const int body = header + 1;
    const bytestring changed = document.GetBlockDataString(body) + bytestring(300, '\x0D');
    const int oldLength = document.GetBlockLength(body);
    document.SetBlockData(body, changed);
    ASSERT_TRUE(document.UpdateHeaderForData(body, oldLength));
    bytestring saved;
    ASSERT_TRUE(Save(document, "x.trd", saved, ui)) << (ui.messages.empty() ? "" : ui.messages[0].text);
    ASSERT_EQ(saved.size(), original.size());

    constexpr int kProgram = 0;  // its catalogue slot
    std::vector<bool> used(original.size() / 256, false);
    const std::vector<bytestring> before = TrdFiles(original);
    const std::vector<bytestring> after = TrdFiles(saved);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t slot = 0; slot < before.size(); ++slot) {
        for (const std::string_view image : {std::string_view(original), std::string_view(saved)}) {
            const int first = byteAt(image, slot * 16 + 15) * 16 + byteAt(image, slot * 16 + 14);
            for (int k = 0; k < byteAt(image, slot * 16 + 13); ++k) used[static_cast<std::size_t>(first + k)] = true;
        }
        if (slot == kProgram) continue;
        EXPECT_EQ(before[slot], after[slot]) << "slot " << slot;
    }
    const std::string_view entry = std::string_view(saved).substr(kProgram * 16, 16);
    EXPECT_EQ(entry.substr(0, 9), "McDONALDB");
    EXPECT_EQ(getWordLE(entry, 11), changed.size());
    EXPECT_EQ(byteAt(entry, 13), 2);
    const std::size_t first = (byteAt(entry, 15) * 16u + byteAt(entry, 14)) * 256u;
    EXPECT_EQ(saved.substr(first, changed.size()), changed);
    // The system sector: the label and the disk type as they were, the free space less 2 sectors.
    EXPECT_EQ(saved.substr(2048 + 0xE3, 1), original.substr(2048 + 0xE3, 1));
    EXPECT_EQ(saved.substr(2048 + 0xF5, 8), original.substr(2048 + 0xF5, 8));
    EXPECT_EQ(getWordLE(saved, 2048 + 0xE5), getWordLE(original, 2048 + 0xE5) - 2);
    for (std::size_t sector = 16; sector < used.size(); ++sector)
        if (!used[sector]) EXPECT_EQ(saved.substr(sector * 256, 256), original.substr(sector * 256, 256)) << sector;
}

// ---- The catalogue ----

TEST(TrdReader, FilesBecomeHeadersByTheirType) {
    bytestring image = TrdImage();
    const bytestring program = "10 PRINT";
    PutTrdFile(image, 0, "prog", 'B', 10, 8, TrdBasic(program + "vv", 5), 16);
    PutTrdFile(image, 1, "noline", 'B', 8, 8, TrdBasic(program, 0), 17);
    PutTrdFile(image, 2, "screen", 'C', 16384, 6912, bytestring(6912, 's'), 18);
    PutTrdFile(image, 3, "code", 'C', 32768, 3, "abc", 45);
    bytestring numbers = "nn";
    numbers += bytesOf({0x80, 0xAA, 0x00, 0x81});
    PutTrdFile(image, 4, "numbers", 'D', 0, 2, numbers, 46);
    bytestring strings = "ss";
    strings += bytesOf({0x80, 0xAA, 0x00, 0xC3});
    PutTrdFile(image, 5, "strings", 'D', 0, 2, strings, 47);
    PutTrdFile(image, 6, "other", 'x', 7, 1, "o", 48);
    PutTrdFile(image, 7, "nomarker", 'B', 3, 3, "abc", 49);
    PutTrdFile(image, 8, "print", '#', 2, 5, "hello", 50);
    TSpectrumFile document;
    ASSERT_EQ(LoadTrd(document, image, TLoadOptions{}), dr_ok);
    EXPECT_EQ(Descriptions(document, document.FindBlockOfType(0, volumelabel) + 1),
              (std::vector<std::string>{
                  "trdprogramlineheader PROGR \"prog\" LINE 5 / Prog:8;  Vars:2",
                  "standardblock   Standard data / ",
                  "trdprogramheader PROGR \"noline\" / Prog:8;  Vars:0",
                  "standardblock   Standard data / ",
                  "trdscreensheader BYTES \"screen\" SCREEN$ / ",
                  "standardblock   Standard data / ",
                  "trdbyteheader BYTES \"code\" CODE 32768,3 / ",
                  "standardblock   Standard data / ",
                  "trdnumheader DATA# \"numbers\" / a();  Len:2",
                  "standardblock   Standard data / ",
                  "trdalphaheader DATA$ \"strings\" / c$();  Len:2",
                  "standardblock   Standard data / ",
                  "trdcustomheader CUSTOM HEADER \"other\" / Type:#120;  Len:1;  Param1:7;  Param2:none",
                  "standardblock   Standard data / ",
                  "trdprogramheader PROGR \"nomarker\" / Prog:3;  Vars:0",
                  "fragmentblock   Fragment data / ",
                  "trdprintheader PRINT \"print\" / Extent:2;  Len:5",
                  "standardblock   Standard data / ",
              }));
}

TEST(TrdReader, PrintExtentsJoinIntoOneConnectedFileAtTheEnd) {
    bytestring image = TrdImage();
    PutTrdFile(image, 0, "text", '#', 1, 4096, bytestring(4096, 'b'), 32);
    PutTrdFile(image, 1, "prog", 'B', 2, 2, TrdBasic("pp", 1), 16);
    PutTrdFile(image, 2, "text", '#', 0, 4096, bytestring(4096, 'a'), 48);
    PutTrdFile(image, 3, "text", '#', 2, 100, bytestring(100, 'c'), 64);
    TSpectrumFile document;
    ASSERT_EQ(LoadTrd(document, image, TLoadOptions{}), dr_ok);
    const int last = document.GetBlockCount() - 2;
    EXPECT_EQ(document.GetBlockType(last), trdprintheader);
    EXPECT_EQ(document.GetDescription2(last), "Extent:Connected;  Len:8292");
    EXPECT_EQ(document.GetBlockData(last + 1), bytestring(4096, 'a') + bytestring(4096, 'b') + bytestring(100, 'c'));
    EXPECT_EQ(document.GetBlockType(last - 2), trdprogramlineheader);

    // Written back, the file goes onto the disk as extents of 16 sectors again.
    TRecordingUserInterface ui;
    bytestring saved;
    ASSERT_TRUE(Save(document, "x.trd", saved, ui));
    TSpectrumFile again;
    ASSERT_EQ(LoadTrd(again, saved, TLoadOptions{}), dr_ok);
    EXPECT_EQ(again.GetBlockData(again.GetBlockCount() - 1), document.GetBlockData(last + 1));
}

TEST(TrdReader, ImageSizesAndTypes) {
    struct Case {
        std::string name;
        bytestring bytes;
        std::uint8_t code;
    };
    bytestring shortImage = TrdImage(0x19);
    shortImage.resize(8192);
    bytestring unknown = TrdImage();
    unknown[2048 + 0xE3] = 0x20;
    const std::vector<Case> cases = {
        {"2000 bytes", bytestring(2000, '\0'), dr_directorysize},
        {"2300 bytes", TrdImage().substr(0, 2300), dr_imagesize},
        {"unknown type", unknown, dr_nospecification},
        {"short but typed", shortImage, dr_ok},
        {"655360 bytes, 16h", TrdImage(0x16), dr_ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpectrumFile document;
        TRecordingUserInterface ui;
        EXPECT_EQ(LoadTrd(document, c.bytes, TLoadOptions{&ui, "", "", 0, true}), c.code);
        EXPECT_EQ(ui.messages.size(), c.code == dr_ok ? 0u : 1u);
    }
    TSpectrumFile padded;
    ASSERT_EQ(LoadTrd(padded, shortImage, TLoadOptions{}), dr_ok);
    EXPECT_EQ(ImageOf(padded).ImageSize(), 40 * 16 * 256);
    TSpectrumFile big;
    ASSERT_EQ(LoadTrd(big, TrdImage(0x16), TLoadOptions{}), dr_ok);
    EXPECT_EQ(ImageOf(big).Sides(), 2);
    EXPECT_EQ(ImageOf(big).TracksPerSide(), 80);
}

// Entries pointing past the image read zeros and load broken, never past the end.
TEST(TrdReader, EntriesPastTheImageGiveBrokenFiles) {
    bytestring image = TrdImage(0x19);
    image.replace(0, 16, test::TrdEntry("far", 'C', 0, 5000, 200, 15, 39));
    image[2048 + 0xE4] = 1;
    TSpectrumFile document;
    ASSERT_EQ(LoadTrd(document, image, TLoadOptions{}), dr_ok);
    EXPECT_EQ(document.GetBlockType(document.GetBlockCount() - 1), fragmentblock);
    EXPECT_EQ(document.GetBlockLength(document.GetBlockCount() - 1), 200 * 256);
}

// ---- SCL and Hobeta ----

bytestring Scl(const std::vector<std::pair<bytestring, bytestring>>& files) {
    bytestring out = "SINCLAIR";
    appendByte(out, static_cast<unsigned>(files.size()));
    for (const auto& [entry, data] : files) out += entry;
    for (const auto& [entry, data] : files) out += data;
    std::uint32_t sum = 0;
    for (char c : out) sum += static_cast<unsigned char>(c);
    appendDWordLE(out, sum);
    return out;
}

bytestring Padded(bytestring data) {
    data.resize((data.size() + 255) / 256 * 256, '\0');
    return data;
}

TEST(SclFiles, OneCodeFileOf300Bytes) {
    TSpectrumFile document;
    document.AddFileKindBlocks(sclfile, "", true, 0);
    ASSERT_TRUE(test::AppendTestFile(document, hf_trdos, "code", bytestring(300, 'c'), 40000));
    TRecordingUserInterface ui;
    bytestring saved;
    ASSERT_TRUE(Save(document, "x.scl", saved, ui));
    const bytestring entry = test::TrdEntry("code", 'C', 40000, 300, 2, 0, 0).substr(0, 14);
    EXPECT_EQ(saved, Scl({{entry, Padded(bytestring(300, 'c'))}}));
    EXPECT_EQ(saved.size(), 9u + 14 + 512 + 4);
}

TEST(SclFiles, BadArchivesFailWithTheirMessage) {
    const bytestring entry = test::TrdEntry("code", 'C', 0, 300, 2, 0, 0).substr(0, 14);
    const bytestring good = Scl({{entry, Padded(bytestring(300, 'c'))}});
    struct Case {
        std::string name;
        bytestring bytes;
        std::string message;
    };
    bytestring manyEntries = good;
    manyEntries[8] = 9;
    const std::vector<Case> cases = {
        {"short", "SINCL", "Unexpected end of file!"},
        {"signature", "SINCLAIX" + good.substr(8), "Illegal signature!"},
        {"entries past the end", manyEntries.substr(0, 40), "Unexpected end of file!"},
        {"data past the end", good.substr(0, 200), "Bad file body found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSpectrumFile document;
        TRecordingUserInterface ui;
        EXPECT_NE(LoadScl(document, c.bytes, TLoadOptions{&ui, "", "", 0, true}), dr_ok);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
    }
}

bytestring Hobeta(std::string_view entry13, std::string_view data, bool goodChecksum = true) {
    bytestring header(entry13.substr(0, 13));
    appendByte(header, 0);
    appendByte(header, static_cast<unsigned>((data.size() + 255) / 256));
    appendWordLE(header, HobetaChecksum(header) + (goodChecksum ? 0 : 1));
    return header + Padded(bytestring(data));
}

TEST(HobetaFiles, OneFileReadAndWritten) {
    const bytestring file = Hobeta(test::TrdEntry("prog", 'B', 4, 4, 1, 0, 0), TrdBasic("abcd", 7));
    TSpectrumFile document;
    TRecordingUserInterface ui;
    ASSERT_EQ(LoadContainerDocument(document, file, "prog.$b", ui, {}), hobetabasicfile);
    EXPECT_EQ(document.GetDescription2(1), "Format:$B,  CRC:,  Size:" + std::to_string(file.size()));
    EXPECT_EQ(document.GetDescription1(2), "PROGR \"prog\" LINE 7");
    bytestring saved;
    ASSERT_TRUE(Save(document, "prog.$b", saved, ui));
    EXPECT_EQ(saved, file);
}

TEST(HobetaFiles, FaultsGiveTheirMessages) {
    const bytestring entry = test::TrdEntry("prog", 'C', 0, 4, 1, 0, 0);
    TSpectrumFile document;
    TRecordingUserInterface ui;
    EXPECT_EQ(LoadHobeta(document, Hobeta(entry, "abcd", false), TLoadOptions{&ui, "", "", 0, true}, 'C'), dr_badinfo);
    EXPECT_EQ(LoadHobeta(document, Hobeta(entry, "abcd").substr(0, 100), TLoadOptions{&ui, "", "", 0, true}, 'C'),
              dr_badbody);
    EXPECT_EQ(LoadHobeta(document, "short", TLoadOptions{&ui, "", "", 0, true}, 'C'), dr_unexpectedend);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Bad file info found!", "Bad file body found!",
                                                    "Unexpected end of file!"}));

    // Two files do not fit into one Hobeta file.
    TSpectrumFile two;
    for (const char* name : {"one", "two"}) ASSERT_TRUE(test::AppendTestFile(two, hf_trdos, name, "x", 0));
    ui.messages.clear();
    bytestring saved;
    EXPECT_FALSE(Save(two, "x.$c", saved, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Too many files! Only one file allowed!"});
}

// ---- Writing TRD images ----

TEST(TrdWriter, FilesAreLaidOutFromTrack1AndTheSystemSectorCounts) {
    TSpectrumFile document;
    document.AddFileKindBlocks(trdfile, "", true, 0);
    AppendNewDiskBlocks(document, trdformat_ss40tracks);
    ASSERT_TRUE(test::AppendTestFile(document, hf_trdos, "prog", bytestring(300, 'p')));
    TRecordingUserInterface ui;
    bytestring saved;
    ASSERT_TRUE(Save(document, "x.trd", saved, ui));
    ASSERT_EQ(saved.size(), 40u * 16 * 256);
    EXPECT_EQ(saved.substr(0, 16), test::TrdEntry("prog", 'B', 300, 300, 2, 0, 1));
    EXPECT_EQ(saved.substr(16 * 256, 304), TrdBasic(bytestring(300, 'p'), 10));
    EXPECT_EQ(byteAt(saved, 2048 + 0xE1), 2);   // first free sector
    EXPECT_EQ(byteAt(saved, 2048 + 0xE2), 1);   // first free track
    EXPECT_EQ(byteAt(saved, 2048 + 0xE3), 0x19);
    EXPECT_EQ(byteAt(saved, 2048 + 0xE4), 1);
    EXPECT_EQ(getWordLE(saved, 2048 + 0xE5), 40 * 16 - 18);
    EXPECT_EQ(saved.substr(2048 + 0xF5, 8), "TARNHOLW");
}

TEST(TrdWriter, AFullDiskShowsFreeAndNeededBytes) {
    TSpectrumFile document;
    document.AddFileKindBlocks(trdfile, "", true, 0);
    AppendNewDiskBlocks(document, trdformat_ss40tracks);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(test::AppendTestFile(document, hf_trdos, "big" + std::to_string(k), bytestring(60000, 'b'), 0));
    TRecordingUserInterface ui;
    bytestring saved;
    EXPECT_FALSE(Save(document, "x.trd", saved, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Not enough free space on the disk image!\r\n"
                                                   "39424 bytes free, but 60160 bytes needed. Saving aborted."});
}

TEST(TrdWriter, DuplicateNamesOfOneTypeStopTheSave) {
    TSpectrumFile document;
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(test::AppendTestFile(document, hf_trdos, "same", "", 0));
    TRecordingUserInterface ui;
    bytestring saved;
    EXPECT_FALSE(Save(document, "x.scl", saved, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{
                              "There is at least one duplicate file in the list.\r\nDisk file cannot be saved!"});
}

}  // namespace
}  // namespace qw
