// Opening a file inside an archive from the main window: the chooser's member is extracted into
// a private folder, opened as needing a new name, and the folder goes when another file opens.
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "gui/mainform.h"
#include "support/paths.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "windows/openzipfileform.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ArchiveOpening : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v bsdtar >/dev/null 2>&1") != 0) GTEST_SKIP() << "bsdtar absent";
        fs::copy_file(test::sourceDataDir() / "sample.tap", folder.Path() / "game.tap");
        folder.Write("readme.txt", "hello\r\n");
        ASSERT_EQ(std::system(("cd " + shellQuote(folder.Path().string()) +
                               " && bsdtar -a -cf game.zip game.tap readme.txt")
                                  .c_str()),
                  0);
        window = std::make_unique<TMainForm>(QString());
        window->SetUserInterface(&ui);
        window->chooseArchiveMember = [this](const QString&, const std::vector<TArchiveMember>& members) {
            offered = members;
            return answer;
        };
    }
    QString path(const char* name) const { return QString::fromStdString((folder.Path() / name).string()); }

    test::TTempFolder folder{"qw_archive_open_"};
    test::TRecordingUserInterface ui;
    std::unique_ptr<TMainForm> window;
    std::vector<TArchiveMember> offered;
    QString answer;
};

TEST_F(ArchiveOpening, TheChosenMemberOpensAndNeedsANewName) {
    answer = QStringLiteral("game.tap");
    ASSERT_TRUE(window->OpenFile(path("game.zip")));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, "game.tap");
    EXPECT_EQ(offered[1].name, "readme.txt");
    EXPECT_TRUE(window->ContainerMode());
    EXPECT_TRUE(window->FileName().NeedsNewName());
    EXPECT_TRUE(window->FileName().NeedsName());
    const fs::path extracted = window->FileName().Path();
    EXPECT_EQ(extracted.filename(), "game.tap");
    EXPECT_TRUE(fs::exists(extracted));
    EXPECT_FALSE(extracted.parent_path() == folder.Path());
    // The last used list remembers the archive, not the temporary copy.
    EXPECT_EQ(window->Settings().lastUsedFiles.Paths().front(), path("game.zip").toStdString());

    // Another file: the extracted copy and its folder are gone.
    ASSERT_TRUE(window->OpenFile(path("game.tap")));
    EXPECT_FALSE(fs::exists(extracted.parent_path()));
    EXPECT_FALSE(window->FileName().NeedsNewName());
}

TEST_F(ArchiveOpening, CancellingTheChooserOpensNothing) {
    answer.clear();
    EXPECT_FALSE(window->OpenFile(path("game.zip")));
    EXPECT_FALSE(window->ContainerMode());
    EXPECT_TRUE(ui.messages.empty());
    // An archive without a member the editor opens says so.
    folder.Write("snap.z80", "x");
    ASSERT_EQ(std::system(("cd " + shellQuote(folder.Path().string()) + " && bsdtar -a -cf snap.zip snap.z80").c_str()), 0);
    EXPECT_FALSE(window->OpenFile(path("snap.zip")));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"No compressed file found!"});
}

TEST(OpenZipFileForm, OkFollowsTheSelection) {
    TOpenZipFileForm form;
    form.SetMembers({{"a.tap", 10, "Simple tape files", "2024-01-01 10:00:00", "....", "01234567"},
                     {"b.tzx", 20, "Complex tape files", "", "R...", "89ABCDEF"}});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Open compressed file..."));
    EXPECT_EQ(form.FileListView()->model()->rowCount(), 2);
    EXPECT_EQ(form.FileListView()->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("CRC:"));
    EXPECT_FALSE(form.OkButton()->isEnabled());
    form.SelectRow(1);
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_EQ(form.SelectedMember(), QStringLiteral("b.tzx"));
    EXPECT_TRUE(form.DetailsAction()->isChecked());
    form.LargesymbolsAction()->trigger();
    EXPECT_EQ(form.SelectedMember(), QStringLiteral("b.tzx"));
}

}  // namespace
}  // namespace qw
