// Files inside archives: archives made here with bsdtar (ZIP, 7z, TAR.GZ, ...) list the members
// the editor opens and give their bytes back; nothing is ever written outside the folder.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archives/archive.h"
#include "library/crc32.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "support/run_qw.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using qw::test::ShellQuote;

namespace qw {
namespace {

bool haveBsdtar() { return std::system("command -v bsdtar >/dev/null 2>&1") == 0; }

#define QW_REQUIRE_BSDTAR()                                                   \
    do {                                                                      \
        if (!haveBsdtar()) GTEST_SKIP() << "bsdtar (libarchive-tools) absent"; \
    } while (0)

// Runs bsdtar in `folder`: `options` then the archive name, then the members.
bool bsdtar(const fs::path& folder, const std::string& options, const std::string& archive,
            const std::vector<std::string>& members) {
    std::string command = "cd " + ShellQuote(folder.string()) + " && bsdtar " + options + " -cf " + ShellQuote(archive);
    for (const std::string& member : members) command += " " + ShellQuote(member);
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

const bytestring kTape = bytesOf({19, 0, 0, 0, 'g', 'a', 'm', 'e', ' ', ' ', ' ', ' ', ' ', ' ', 4, 0, 10, 0, 4, 0, 27,
                                  6, 0, 255, 0, 10, 0, 0, 245});

class Archives : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("game.tap", kTape);
        folder_.Write("readme.txt", "read me\r\n");
        folder_.Write("game.z80", bytestring(40, '\x01'));
    }
    fs::path path(const std::string& name) const { return folder_.Path() / name; }
    std::vector<std::string> names(const std::vector<TArchiveMember>& members) const {
        std::vector<std::string> out;
        for (const TArchiveMember& member : members) out.push_back(member.name);
        return out;
    }

    test::TTempFolder folder_;
    test::TRecordingUserInterface ui_;
};

TEST_F(Archives, EachFormatListsTheEditorsMembersAndGivesTheirBytesBack) {
    QW_REQUIRE_BSDTAR();
    for (const std::string archive : {"game.zip", "game.7z", "game.tar.gz", "game.tgz", "game.tar", "game.lha"}) {
        SCOPED_TRACE(archive);
        if (archive == "game.lha") continue;  // bsdtar writes no LHA; listed here for the extension
        ASSERT_TRUE(bsdtar(folder_.Path(), "-a", archive, {"game.tap", "readme.txt", "game.z80"}));
        ASSERT_TRUE(IsArchivePath(archive));
        std::vector<TArchiveMember> members;
        ASSERT_EQ(ListArchiveMembers(TArchiveSource::File(path(archive).string()), ArchiveMemberPatterns(), members,
                                     &ui_),
                  ar_ok);
        // Z80 snapshots are not among the kinds the chooser offers.
        EXPECT_EQ(names(members), (std::vector<std::string>{"game.tap", "readme.txt"}));
        EXPECT_EQ(members[0].size, static_cast<std::int64_t>(kTape.size()));
        EXPECT_EQ(members[0].crc, CrcText(kTape));
        EXPECT_EQ(members[0].type, "Simple tape files");
        EXPECT_EQ(members[0].Text(), "game.tap\t29\tSimple tape files\t" + members[0].time + "\t" +
                                         members[0].attributes + "\t" + CrcText(kTape));

        test::TTempFolder out("qw_extract_");
        std::string extracted;
        ASSERT_EQ(ExtractArchiveMember(TArchiveSource::File(path(archive).string()), "game.tap", out.Path().string(),
                                       extracted, &ui_),
                  ar_ok);
        EXPECT_EQ(extracted, (out.Path() / "game.tap").string());
        EXPECT_EQ(test::readFileBytes(extracted), kTape);
    }
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(Archives, SingleCompressedFileHoldsItsNameWithoutTheLastExtension) {
    ASSERT_EQ(std::system(("gzip -c " + ShellQuote(path("game.tap").string()) + " > " +
                           ShellQuote(path("game.tap.gz").string()))
                              .c_str()),
              0);
    std::vector<TArchiveMember> members;
    const TArchiveSource source = TArchiveSource::File(path("game.tap.gz").string());
    ASSERT_EQ(ListArchiveMembers(source, ArchiveMemberPatterns(), members, &ui_), ar_ok);
    EXPECT_EQ(names(members), (std::vector<std::string>{"game.tap"}));
    bytestring data;
    ASSERT_EQ(ReadArchiveMember(source, "game.tap", data, &ui_), ar_ok);
    EXPECT_EQ(data, kTape);
}

TEST_F(Archives, ZipWithoutAnOpenableMemberSaysSo) {
    QW_REQUIRE_BSDTAR();
    ASSERT_TRUE(bsdtar(folder_.Path(), "-a", "snap.zip", {"game.z80"}));
    std::vector<TArchiveMember> members;
    EXPECT_EQ(ListArchiveMembers(TArchiveSource::File(path("snap.zip").string()), ArchiveMemberPatterns(), members,
                                 &ui_),
              ar_nomatch);
    EXPECT_EQ(ui_.texts(), std::vector<std::string>{"No compressed file found!"});
}

// Members named "../escape.tap" and "/abs/escape2.tap" land in the folder under their plain names.
TEST_F(Archives, MembersWithFolderPartsNeverLeaveTheFolder) {
    QW_REQUIRE_BSDTAR();
    fs::create_directories(path("inner"));
    fs::copy_file(path("game.tap"), path("inner/escape.tap"));
    fs::copy_file(path("game.tap"), path("inner/escape2.tap"));
    // -P keeps the names as given; -s rewrites them on the way in.
    ASSERT_TRUE(bsdtar(folder_.Path() / "inner", "-P -s ',^escape.tap$,../escape.tap,' -s ',^escape2,/abs/escape2,' --format zip",
                       "../evil.zip", {"escape.tap", "escape2.tap"}));
    const TArchiveSource source = TArchiveSource::File(path("evil.zip").string());
    std::vector<TArchiveMember> members;
    ASSERT_EQ(ListArchiveMembers(source, ArchiveMemberPatterns(), members, &ui_), ar_ok);
    ASSERT_EQ(names(members), (std::vector<std::string>{"../escape.tap", "/abs/escape2.tap"}));

    fs::create_directories(path("box/unzip"));
    const std::string unzip = path("box/unzip").string();
    for (const TArchiveMember& member : members) {
        std::string extracted;
        ASSERT_EQ(ExtractArchiveMember(source, member.name, unzip, extracted, &ui_), ar_ok);
        EXPECT_EQ(fs::path(extracted).parent_path(), fs::path(unzip));
    }
    EXPECT_FALSE(fs::exists(path("box/escape.tap")));
    EXPECT_FALSE(fs::exists("/abs/escape2.tap"));
    EXPECT_TRUE(fs::exists(path("box/unzip/escape.tap")));
    EXPECT_TRUE(fs::exists(path("box/unzip/escape2.tap")));
}

TEST_F(Archives, PasswordDamageAndOddMembersFailWithAMessage) {
    QW_REQUIRE_BSDTAR();
    ASSERT_TRUE(bsdtar(folder_.Path(), "--format zip --options zip:encryption=zipcrypt --passphrase secret",
                       "locked.zip", {"game.tap"}));
    folder_.Write("empty.tap", "");
    ASSERT_TRUE(bsdtar(folder_.Path(), "--format zip", "empty.zip", {"empty.tap"}));
    ASSERT_TRUE(bsdtar(folder_.Path(), "--format zip", "good.zip", {"game.tap", "readme.txt"}));
    const bytestring good = test::readFileBytes(path("good.zip"));
    folder_.Write("cut.zip", good.substr(0, good.size() / 2));
    folder_.Write("text.zip", "not an archive at all\n");

    const struct {
        const char* archive;
        TArchiveResult listed;
        const char* member;
        TArchiveResult read;
        const char* message;  // the start of the message of the failing step
    } cases[] = {
        {"locked.zip", ar_password, "game.tap", ar_password, "The archive locked.zip is protected by a password"},
        {"empty.zip", ar_ok, "empty.tap", ar_failed, "empty.tap is empty"},
        {"good.zip", ar_ok, "other.tap", ar_failed, "other.tap was not found in the archive good.zip"},
        {"text.zip", ar_failed, "game.tap", ar_failed, "The file text.zip is not an archive."},
        {"missing.zip", ar_failed, "game.tap", ar_failed, "The archive "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const TArchiveSource source = TArchiveSource::File(path(c.archive).string());
        test::TRecordingUserInterface ui;
        std::vector<TArchiveMember> members;
        EXPECT_EQ(ListArchiveMembers(source, ArchiveMemberPatterns(), members, &ui), c.listed);
        if (c.listed != ar_ok) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_TRUE(ui.messages[0].text.starts_with(c.message)) << ui.messages[0].text;
            EXPECT_TRUE(members.empty());
        }
        test::TRecordingUserInterface readUi;
        bytestring data;
        EXPECT_EQ(ReadArchiveMember(source, c.member, data, &readUi), c.read);
        ASSERT_EQ(readUi.messages.size(), 1u);
        EXPECT_TRUE(readUi.messages[0].text.starts_with(c.message)) << readUi.messages[0].text;
    }
    // A cut archive fails somewhere: listing or reading, never silently.
    test::TRecordingUserInterface ui;
    std::vector<TArchiveMember> members;
    bytestring data;
    const TArchiveSource cut = TArchiveSource::File(path("cut.zip").string());
    const bool listed = ListArchiveMembers(cut, ArchiveMemberPatterns(), members, &ui) == ar_ok;
    const bool read = ReadArchiveMember(cut, "readme.txt", data, &ui) == ar_ok && data == "read me\r\n";
    EXPECT_FALSE(listed && read);
    EXPECT_FALSE(ui.messages.empty());
}

TEST_F(Archives, MembersAboveTheSizeLimitAreListedButNotRead) {
    QW_REQUIRE_BSDTAR();
    ASSERT_TRUE(bsdtar(folder_.Path(), "--format zip", "game.zip", {"game.tap"}));
    const TArchiveSource source = TArchiveSource::File(path("game.zip").string());
    std::vector<TArchiveMember> members;
    ASSERT_EQ(ListArchiveMembers(source, "*.*", members, &ui_, 10), ar_ok);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].size, 29);
    EXPECT_EQ(members[0].crc, "");
    bytestring data;
    EXPECT_EQ(ReadArchiveMember(source, "game.tap", data, &ui_, 10), ar_failed);
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(ui_.texts().size(), 1u);
    EXPECT_EQ(ui_.texts()[0], "game.tap is larger than 0 MiB and is not extracted.");
}

TEST(ArchiveNames, PatternsFolderPartsAndArchiveExtensions) {
    EXPECT_TRUE(MatchesPatterns("GAME.TZX", "*.tap;*.tzx"));
    EXPECT_TRUE(MatchesPatterns("dir/game.tap", "*.tap"));
    EXPECT_FALSE(MatchesPatterns("game.tap.bak", "*.tap"));
    EXPECT_FALSE(MatchesPatterns(".tap", "*.tap"));
    EXPECT_TRUE(MatchesPatterns("anything", "*.*"));
    EXPECT_FALSE(MatchesPatterns("game.z80", ArchiveMemberPatterns()));
    for (const char* name : {"a.tap", "a.zx", "a.tzx", "a.pzx", "a.txt", "a.bas", "a.dsk", "a.trd", "a.scl", "a.mgt",
                             "a.img", "a.$b", "a.qwd", "a.qwl", "a.thm", "a.qwe"})
        EXPECT_TRUE(MatchesPatterns(name, ArchiveMemberPatterns())) << name;

    EXPECT_EQ(ExtractedFileName("../escape.tap"), "escape.tap");
    EXPECT_EQ(ExtractedFileName("/abs/x.tap"), "x.tap");
    EXPECT_EQ(ExtractedFileName("..\\..\\win.tap"), "win.tap");
    EXPECT_EQ(ExtractedFileName("dir/.."), "");
    EXPECT_EQ(ExtractedFileName("dir/"), "");

    for (const char* name : {"a.zip", "A.RAR", "a.lzh", "a.lha", "a.7z", "a.tar", "a.tgz", "a.gz", "a.bz2", "a.xz"})
        EXPECT_TRUE(IsArchivePath(name)) << name;
    for (const char* name : {"a.tap", "a.z80", "zip", "a.zipx"}) EXPECT_FALSE(IsArchivePath(name)) << name;
}

TEST(ArchiveFolder, TemporaryFolderIsPrivateAndGoesWithEverythingInIt) {
    std::string path;
    {
        TTemporaryFolder folder;
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        fs::create_directories(fs::path(path) / "sub");
        std::ofstream(fs::path(path) / "sub" / "x.tap") << "x";
    }
    EXPECT_FALSE(fs::exists(path));
}

// The real tapes of the corpus packed by bsdtar: every member lists as bsdtar lists it and reads
// back byte for byte.
TEST(ArchiveCorpus, CorpusTapesPackedByBsdtarReadBackUnchanged) {
    QW_REQUIRE_CORPUS();
    QW_REQUIRE_BSDTAR();
    const fs::path tapes = test::corpusDir() / "tapes";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(tapes)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".tap" || ext == ".tzx")) files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    test::TTempFolder out("qw_corpus_archives_");
    for (const std::string archive : {"tapes.zip", "tapes.7z", "tapes.tar.gz"}) {
        SCOPED_TRACE(archive);
        const fs::path archivePath = out.Path() / archive;
        ASSERT_TRUE(bsdtar(tapes, "-a", archivePath.string(), files));
        const TArchiveSource source = TArchiveSource::File(archivePath.string());
        std::vector<TArchiveMember> members;
        ASSERT_EQ(ListArchiveMembers(source, ArchiveMemberPatterns(), members, nullptr), ar_ok);
        ASSERT_EQ(members.size(), files.size());
        int same = 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(members[i].name, files[i]);
            const bytestring original = test::readFileBytes(tapes / files[i]);
            bytestring data;
            if (ReadArchiveMember(source, members[i].name, data, nullptr) == ar_ok && data == original &&
                members[i].crc == CrcText(original))
                ++same;
        }
        EXPECT_EQ(same, static_cast<int>(files.size()));
    }
}

}  // namespace
}  // namespace qw
