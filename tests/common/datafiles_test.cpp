// Where shipped files are found: beside the program, in an installed tree found from the
// program's folder, or (for a program in its build tree) in the source tree.
#include "common/datafiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using qw::DataFolders;
using qw::FindDataFile;
using qw::test::TTempFolder;

// A moved installation: <root>/bin holds the program, <root>/share/quillwork its data.
struct DataFiles : ::testing::Test {
    TTempFolder root;
    fs::path bin = root.Path() / "bin";
    fs::path share = root.Path() / "share" / "quillwork";
    DataFiles() { fs::create_directories(bin); }
    fs::path Find(const std::string& name) const { return FindDataFile(DataFolders(bin.string()), name); }
};

TEST_F(DataFiles, InstalledTreeIsFoundFromTheProgramFolder) {
    fs::create_directories(share / "help");
    root.Write("share/quillwork/sample.tap", "installed");
    EXPECT_EQ(fs::path(qw::InstalledDataFolder(bin.string())), share);
    EXPECT_EQ(Find("sample.tap"), share / "sample.tap");
    EXPECT_EQ(Find("help"), share / "help");
    // What the installation lacks is missing: the source tree is not looked into.
    EXPECT_EQ(Find("sample.bas"), "");
}

TEST_F(DataFiles, BesideTheProgramComesFirst) {
    fs::create_directories(share);
    root.Write("share/quillwork/sample.tap", "installed");
    root.Write("bin/sample.tap", "beside");
    EXPECT_EQ(Find("sample.tap"), bin / "sample.tap");
}

TEST_F(DataFiles, WithoutAnInstalledTreeTheSourceTree) {
    EXPECT_EQ(Find("sample.bas"), qw::test::sourceDataDir() / "sample.bas");
    EXPECT_EQ(Find("no such file"), "");
}

TEST(DataFolders, WithoutAProgramFolderOnlyTheSourceTree) {
    const std::vector<std::string> folders = DataFolders("");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(fs::path(folders[0]), qw::test::sourceDataDir());
    EXPECT_EQ(qw::InstalledDataFolder(""), "");
}

}  // namespace
