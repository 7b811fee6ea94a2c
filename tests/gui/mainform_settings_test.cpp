// The main window's start-up and shut-down: command-line switches and file, settings with
// window positions read from and written to a QSettings file per hosting mode.
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "editor/commandline.h"
#include "gui/mainform.h"
#include "platform/qsettingsstore.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"
#include "support/paths.h"

namespace qw {
namespace {

class MainFormSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
        window = std::make_unique<TMainForm>(QString());
        window->SetUserInterface(&ui);
    }

    std::unique_ptr<QSettings> openSettings() const {
        return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    }

    test::TTempFolder folder;
    QString settingsFile;
    test::TRecordingUserInterface ui;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainFormSettingsTest, QuotedPathWithBlanksAndDialogSwitchOpensThatFileInDialogMode) {
    const std::filesystem::path tape = folder.Path() / "my tapes" / "a program.tap";
    std::filesystem::create_directories(tape.parent_path());
    std::filesystem::copy_file(qw::test::sourceDataDir() / "sample.tap", tape);
    const TCommandLine commandLine = ParseCommandLine(
        {"\"" + tape.string() + "\"", "/ASDIALOG=yes"}, [](const std::string& path) { return std::filesystem::is_regular_file(path); });
    auto settings = openSettings();
    TQSettingsStore store(*settings);
    window->Start(commandLine, store);
    EXPECT_EQ(window->HostingMode(), THostingMode::hm_dialog);
    QTRY_VERIFY(window->ContainerMode());
    EXPECT_EQ(window->FileName().Path(), tape.string());
    EXPECT_EQ(window->Document().Mode(), em_basic);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainFormSettingsTest, SettingsRoundTripPerHostingModeWithWindowAndLastUsedFiles) {
    window->Settings().zoom = 3;
    window->Settings().lastUsedFiles.Add("/tmp/one.tap");
    window->Settings().lastUsedFiles.Add("/tmp/two.tzx");
    window->ApplySettings();
    window->setGeometry(40, 50, 700, 500);
    {
        auto settings = openSettings();
        TQSettingsStore store(*settings);
        window->SetHostingMode(THostingMode::hm_dialog);
        window->WriteSettingsTo(store, "/opt/quillwork/quillwork");
    }
    auto settings = openSettings();
    // Dialog mode wrote below its own key only.
    EXPECT_EQ(settings->value("AsDialog/Settings/Zoom").toInt(), 3);
    EXPECT_FALSE(settings->contains("Settings/Zoom"));
    EXPECT_EQ(settings->value("AsDialog/Path").toString(), "/opt/quillwork/quillwork");

    TQSettingsStore store(*settings);
    TMainForm standalone{QString()};
    standalone.ReadSettingsFrom(store);
    EXPECT_EQ(standalone.Settings().zoom, 1);
    EXPECT_TRUE(standalone.Settings().lastUsedFiles.Empty());

    TMainForm dialog{QString()};
    dialog.SetHostingMode(THostingMode::hm_dialog);
    dialog.ReadSettingsFrom(store);
    EXPECT_EQ(dialog.Settings().zoom, 3);
    EXPECT_EQ(dialog.ZoomBox()->currentText(), "300 %");
    EXPECT_EQ(dialog.Settings().lastUsedFiles.Paths(), (std::vector<std::string>{"/tmp/two.tzx", "/tmp/one.tap"}));
    EXPECT_TRUE(dialog.LastUsedMenu()->isEnabled());
    EXPECT_EQ(dialog.size(), QSize(700, 500));
}

TEST_F(MainFormSettingsTest, BadValuesKeepTheirDefaults) {
    auto settings = openSettings();
    settings->setValue("Settings/WidenessFactor", 2);
    settings->setValue("Settings/IconScaling", "large");
    settings->setValue("Settings/Zoom", 12);
    TQSettingsStore store(*settings);
    window->ReadSettingsFrom(store);
    EXPECT_EQ(window->Settings().widenessFactor, 0);
    EXPECT_EQ(window->Settings().zoom, 1);
    EXPECT_EQ(window->Settings().iconScaling, TIconScaling::is_large);
    EXPECT_EQ(window->iconSize(), QSize(32, 32));
}

}  // namespace
}  // namespace qw
