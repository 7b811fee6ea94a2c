#include "common/safefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/corpus.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / (std::string("qw_safefile_") + name + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(WriteFileSafely, ReplacesContentAndKeepsPermissions) {
    fs::path dir = tempDir("replace");
    fs::path file = dir / "a.tap";
    std::ofstream(file) << "old content";
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(qw::WriteFileSafely(file.string(), "new"));
    EXPECT_EQ(qw::test::readFileBytes(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
    fs::remove_all(dir);
}

TEST(WriteFileSafely, FailureLeavesTheOldFileAndNoTemporary) {
    fs::path dir = tempDir("fail");
    fs::path target = dir / "target";
    fs::create_directories(target / "inside");  // a non-empty folder cannot be replaced by a file
    EXPECT_FALSE(qw::WriteFileSafely(target.string(), "data"));
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(qw::WriteFileSafely((dir / "missing" / "x.tap").string(), "data"));
    fs::remove_all(dir);
}

TEST(ReadWholeFile, ReadsBinaryAndReportsMissingFiles) {
    fs::path dir = tempDir("read");
    std::string bytes("\0\x1A\xFF\r\n", 5);
    std::ofstream(dir / "b.bin", std::ios::binary) << bytes;
    std::string got;
    ASSERT_TRUE(qw::ReadWholeFile((dir / "b.bin").string(), got));
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(qw::ReadWholeFile((dir / "none.bin").string(), got));
    // A folder opens as a stream and fails only when read.
    EXPECT_FALSE(qw::ReadWholeFile(dir.string(), got));
    fs::remove_all(dir);
}

}  // namespace
