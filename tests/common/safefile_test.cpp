#include "common/safefile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/recording_ui.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / (std::string("qw_safefile_") + name + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(WriteFileSafely, ReplacesContentAndKeepsPermissions) {
    fs::path dir = tempDir("replace");
    fs::path file = dir / "a.tap";
    std::ofstream(file) << "old content";
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(qw::WriteFileSafely(file.string(), "new"));
    EXPECT_EQ(qw::test::readFileBytes(file), "new");
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), 1u);  // no temporary left
    fs::remove_all(dir);
}

TEST(WriteFileSafely, FailureLeavesTheOldFileAndNoTemporary) {
    fs::path dir = tempDir("fail");
    fs::path target = dir / "target";
    fs::create_directories(target / "inside");  // a folder is no file to replace
    const qw::TWriteResult folder = qw::WriteFileSafely(target.string(), "data");
    EXPECT_EQ(folder.failure, qw::TWriteFailure::wf_notregular);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries(dir), 1u);
    const qw::TWriteResult missing = qw::WriteFileSafely((dir / "missing" / "x.tap").string(), "data");
    EXPECT_EQ(missing.failure, qw::TWriteFailure::wf_system);
    EXPECT_EQ(missing.reason, "No such file or directory");
    fs::remove_all(dir);
}

// A link given as the output: the file it points to gets the bytes, the link stays a link.
TEST(WriteFileSafely, WritesThroughSymbolicLinks) {
    fs::path dir = tempDir("symlink");
    fs::create_directories(dir / "real");
    std::ofstream(dir / "real" / "game.tap") << "old";
    ::chmod((dir / "real" / "game.tap").c_str(), 0604);
    fs::create_symlink("real/game.tap", dir / "link.tap");        // relative
    fs::create_symlink(dir / "link.tap", dir / "second.tap");     // a link to the link
    fs::create_symlink(dir / "real" / "new.tap", dir / "dangling.tap");
    ASSERT_TRUE(qw::WriteFileSafely((dir / "second.tap").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.tap"));
    EXPECT_TRUE(fs::is_symlink(dir / "second.tap"));
    EXPECT_EQ(qw::test::readFileBytes(dir / "real" / "game.tap"), "new");
    EXPECT_EQ(statOf(dir / "real" / "game.tap").st_mode & 07777, 0604u);
    // A link to a file not yet there makes that file, as editors do.
    ASSERT_TRUE(qw::WriteFileSafely((dir / "dangling.tap").string(), "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.tap"));
    EXPECT_EQ(qw::test::readFileBytes(dir / "real" / "new.tap"), "made");
    EXPECT_EQ(entries(dir / "real"), 2u);
    fs::remove_all(dir);
}

TEST(WriteFileSafely, RefusesWhatIsNoRegularFile) {
    fs::path dir = tempDir("special");
    const fs::path fifo = dir / "pipe.tap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const qw::TWriteResult result = qw::WriteFileSafely(fifo.string(), "data");
    EXPECT_EQ(result.failure, qw::TWriteFailure::wf_notregular);
    EXPECT_EQ(result.reason, "not a regular file");
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
    EXPECT_EQ(qw::WriteFileSafely("/dev/null", "data").failure, qw::TWriteFailure::wf_notregular);
    EXPECT_EQ(entries(dir), 1u);
    fs::remove_all(dir);
}

// Read-only files and files with other names are replaced only when the caller says so; the
// replaced file keeps its mode.
TEST(WriteFileSafely, ProtectedFilesAreReplacedOnlyWhenAllowed) {
    fs::path dir = tempDir("protected");
    const fs::path readOnly = dir / "ro.tap";
    std::ofstream(readOnly) << "old";
    ::chmod(readOnly.c_str(), 0444);
    const qw::TWriteResult refused = qw::WriteFileSafely(readOnly.string(), "new");
    EXPECT_EQ(refused.failure, qw::TWriteFailure::wf_readonly);
    EXPECT_EQ(refused.reason, "is read-only");
    EXPECT_EQ(qw::test::readFileBytes(readOnly), "old");
    ASSERT_TRUE(qw::WriteFileSafely(readOnly.string(), "new", true));
    EXPECT_EQ(qw::test::readFileBytes(readOnly), "new");
    EXPECT_EQ(statOf(readOnly).st_mode & 07777, 0444u);

    const fs::path linked = dir / "one.tap";
    std::ofstream(linked) << "old";
    fs::create_hard_link(linked, dir / "two.tap");
    EXPECT_EQ(qw::WriteFileSafely(linked.string(), "new").failure, qw::TWriteFailure::wf_linked);
    EXPECT_EQ(qw::test::readFileBytes(dir / "two.tap"), "old");
    ASSERT_TRUE(qw::WriteFileSafely(linked.string(), "new", true));
    EXPECT_EQ(qw::test::readFileBytes(linked), "new");
    EXPECT_EQ(qw::test::readFileBytes(dir / "two.tap"), "old");
    EXPECT_EQ(entries(dir), 3u);
    fs::remove_all(dir);
}

TEST(WriteFileSafely, KeepsTheOwnerWhereAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser gives files to others";
    fs::path dir = tempDir("owner");
    const fs::path file = dir / "theirs.tap";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ::chmod(file.c_str(), 0664);
    ASSERT_TRUE(qw::WriteFileSafely(file.string(), "new"));
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    fs::remove_all(dir);
}

// The temporary name is the file's name and six more characters; a name near the file
// system's limit is cut for it.
TEST(WriteFileSafely, LongNamesStayWithinTheLimit) {
    fs::path dir = tempDir("long");
    const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    for (const long length : {246L, limit - 7, limit - 4, limit}) {
        const fs::path file = dir / (std::string(static_cast<std::size_t>(length) - 4, 'n') + ".tap");
        ASSERT_TRUE(qw::WriteFileSafely(file.string(), "data")) << length;
        EXPECT_EQ(qw::test::readFileBytes(file), "data") << length;
        fs::remove(file);
        EXPECT_EQ(entries(dir), 0u) << length;
    }
    fs::remove_all(dir);
}

// A signal that ends the program during a save takes the temporary file with it. A child
// saves a few megabytes over and over until the signal comes; the folder then holds the
// target alone.
TEST(WriteFileSafely, EndingSignalsRemoveTheTemporaryFile) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        fs::path dir = tempDir("signal");
        const std::string target = (dir / "big.tap").string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a program started from a terminal: a background shell would ignore SIGINT.
            for (const int ending : {SIGTERM, SIGINT, SIGHUP}) std::signal(ending, SIG_DFL);
            const std::string bytes(8 << 20, 'x');
            while (true) (void)qw::WriteFileSafely(target, bytes);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended as the signal ends a program";
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename(), "big.tap") << "left behind after signal " << signal;
        fs::remove_all(dir);
    }
}

TEST(SaveFile, AsksBeforeReplacingAProtectedFileAndNamesFileAndReason) {
    fs::path dir = tempDir("savefile");
    const fs::path file = dir / "ro.tap";
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), 0444);
    qw::test::TRecordingUserInterface ui;
    EXPECT_FALSE(qw::SaveFile(file.string(), "new", ui));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"The file " + file.string() + " is read-only. Replace it?"});
    EXPECT_TRUE(ui.messages.empty()) << "declining is no error";
    EXPECT_EQ(qw::test::readFileBytes(file), "old");
    ui.answers = {qw::TAnswer::an_yes};
    EXPECT_TRUE(qw::SaveFile(file.string(), "new", ui));
    EXPECT_EQ(qw::test::readFileBytes(file), "new");

    const std::string missing = (dir / "none" / "x.tap").string();
    EXPECT_FALSE(qw::SaveFile(missing, "new", ui));
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"Could not write file to disk! (" + missing + ": No such file or directory)"});
    fs::remove_all(dir);
}

TEST(ReadWholeFile, ReadsBinaryAndReportsMissingFiles) {
    fs::path dir = tempDir("read");
    std::string bytes("\0\x1A\xFF\r\n", 5);
    std::ofstream(dir / "b.bin", std::ios::binary) << bytes;
    std::string got;
    ASSERT_TRUE(qw::ReadWholeFile((dir / "b.bin").string(), got));
    EXPECT_EQ(got, bytes);
    std::string reason;
    EXPECT_FALSE(qw::ReadWholeFile((dir / "none.bin").string(), got, &reason));
    EXPECT_EQ(reason, "No such file or directory");
    // A folder opens and fails only when read.
    EXPECT_FALSE(qw::ReadWholeFile(dir.string(), got, &reason));
    EXPECT_EQ(reason, "Is a directory");
    fs::remove_all(dir);
}

}  // namespace
