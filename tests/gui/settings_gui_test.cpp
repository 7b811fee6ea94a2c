// The settings in QSettings files, window placements, toolbar positions and the options dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/settings.h"
#include "platform/qsettingsstore.h"
#include "windows/optionsform.h"

namespace qw {
namespace {

// A settings file in a temporary folder, opened as an INI file (the format the program uses
// on this platform).
struct TSettingsFileFixture : ::testing::Test {
    QTemporaryDir folder;
    QString path;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("Quillwork_Second_Edition.conf");
    }
    std::unique_ptr<QSettings> open() const { return std::make_unique<QSettings>(path, QSettings::IniFormat); }
    void writeText(const char* text) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    TEditorSettings read(THostingMode mode, TEditorSettings settings = {}) const {
        auto qsettings = open();
        ReadSettings(TQSettingsStore(*qsettings), mode, settings);
        return settings;
    }
};

TEditorSettings someSettings(int variant) {
    TEditorSettings s;
    s.forceLetterMode = variant % 2 == 1;
    s.widenessFactor = 1;
    s.undoRange = 30 + variant;
    s.zoom = 2 + variant;
    s.iconScaling = variant == 1 ? TIconScaling::is_large : TIconScaling::is_medium;
    s.standardTextFontName = "Font, with comma " + std::to_string(variant);
    s.lastUsedFiles.Assign({"/home/j\xc3\xb6rg/a=b " + std::to_string(variant) + ".tap", "/tmp/[x];y.tzx"});
    s.windows[kMainWindowName] = {2, -8, 15, 1024 + variant, 700};
    return s;
}

void expectSameSaved(const TEditorSettings& a, const TEditorSettings& b) {
    EXPECT_EQ(a.forceLetterMode, b.forceLetterMode);
    EXPECT_EQ(a.widenessFactor, b.widenessFactor);
    EXPECT_EQ(a.undoRange, b.undoRange);
    EXPECT_EQ(a.zoom, b.zoom);
    EXPECT_EQ(a.iconScaling, b.iconScaling);
    EXPECT_EQ(a.standardTextFontName, b.standardTextFontName);
    EXPECT_EQ(a.lastUsedFiles.Paths(), b.lastUsedFiles.Paths());
    ASSERT_EQ(a.windows.size(), b.windows.size());
    if (a.windows.empty()) return;
    ASSERT_EQ(b.windows.count(kMainWindowName), 1u);
    EXPECT_EQ(a.windows.at(kMainWindowName).width, b.windows.at(kMainWindowName).width);
    EXPECT_EQ(a.windows.at(kMainWindowName).left, b.windows.at(kMainWindowName).left);
    EXPECT_EQ(a.windows.at(kMainWindowName).state, b.windows.at(kMainWindowName).state);
}

TEST_F(TSettingsFileFixture, DialogModeWritesLeaveTheStandaloneSettingsUntouched) {
    const TEditorSettings standalone = someSettings(0), dialog = someSettings(1);
    {
        auto qsettings = open();
        TQSettingsStore store(*qsettings);
        WriteSettings(store, THostingMode::hm_normal, standalone, "/usr/bin/quillwork");
    }
    QString standaloneText;
    {
        auto qsettings = open();
        for (const QString& key : qsettings->allKeys())
            standaloneText += key + "=" + qsettings->value(key).toString() + "\n";
    }
    {
        auto qsettings = open();
        TQSettingsStore store(*qsettings);
        WriteSettings(store, THostingMode::hm_dialog, dialog, "/opt/other/quillwork");
    }
    auto qsettings = open();
    QString afterText;
    for (const QString& key : qsettings->allKeys())
        if (!key.startsWith("AsDialog/")) afterText += key + "=" + qsettings->value(key).toString() + "\n";
    EXPECT_EQ(afterText.toStdString(), standaloneText.toStdString());
    EXPECT_EQ(qsettings->value("Path").toString(), "/usr/bin/quillwork");
    EXPECT_EQ(qsettings->value("AsDialog/Path").toString(), "/opt/other/quillwork");

    expectSameSaved(standalone, read(THostingMode::hm_normal));
    expectSameSaved(dialog, read(THostingMode::hm_dialog));
    expectSameSaved(TEditorSettings(), read(THostingMode::hm_launcher));
}

TEST_F(TSettingsFileFixture, HandWrittenValuesFollowTheirRules) {
    writeText(
        "[Settings]\n"
        "WidenessFactor=2\n"
        "SmallnessFactor=1\n"
        "IconScaling=large\n"
        "Zoom=abc\n"
        "UndoRange=12\n"
        "UseSinclairFont=TRUE\n"
        "ReplaceTokensAtEditing=maybe\n"
        "EmulateSinclairKeyboard=0\n"
        "StandardTextFontName=Arial, Bold\n"
        "LastUsedFiles=3\n"
        "LastUsedFile1=/one.tap\n"
        "LastUsedFile2=\n"
        "LastUsedFile3=/three.tap\n"
        "FileWindowState=1\n"
        "FileWindowLeftPos=5\n"
        "FileWindowTopPos=6\n"
        "FileWindowWidth=wide\n"
        "FileWindowHeight=8\n"
        "KeyboardWindowState=9\n"
        "KeyboardWindowLeftPos=-40\n"
        "KeyboardWindowTopPos=60\n"
        "KeyboardWindowWidth=320\n"
        "KeyboardWindowHeight=120\n");
    const TEditorSettings s = read(THostingMode::hm_normal);
    EXPECT_EQ(s.widenessFactor, 0);
    EXPECT_EQ(s.smallnessFactor, 1);
    EXPECT_EQ(s.iconScaling, TIconScaling::is_large);
    EXPECT_EQ(s.zoom, 1);
    EXPECT_EQ(s.undoRange, 12);
    EXPECT_TRUE(s.useSinclairFont);
    EXPECT_TRUE(s.replaceTokensAtEditing);
    EXPECT_FALSE(s.emulateSinclairKeyboard);
    EXPECT_EQ(s.standardTextFontName, "Arial, Bold");
    EXPECT_EQ(s.lastUsedFiles.Paths(), (std::vector<std::string>{"/one.tap", "/three.tap"}));
    EXPECT_EQ(s.windows.count(kFileWindowName), 0u);
    ASSERT_EQ(s.windows.count(kKeyboardWindowName), 1u);
    EXPECT_EQ(s.windows.at(kKeyboardWindowName).state, 0);
    EXPECT_EQ(s.windows.at(kKeyboardWindowName).left, -40);
    EXPECT_EQ(s.windows.at(kKeyboardWindowName).width, 320);
}

TEST_F(TSettingsFileFixture, StoreConvertsTextValues) {
    struct TCase {
        const char* text;  // the value as an INI file holds it; nullptr: no such key
        bool boolFound;
        bool boolValue;
        bool intFound;
        int intValue;
        const char* string;  // nullptr: not readable as a string
    };
    const std::vector<TCase> cases = {
        {"true", true, true, false, 0, "true"},
        {"False", true, false, false, 0, "False"},
        {"1", true, true, true, 1, "1"},
        {"0", true, false, true, 0, "0"},
        {"-7", true, true, true, -7, "-7"},
        {"2147483647", true, true, true, 2147483647, "2147483647"},
        {"2147483648", false, false, false, 0, "2147483648"},
        {"12abc", false, false, false, 0, "12abc"},
        {"", false, false, false, 0, ""},
        {"a, b", false, false, false, 0, "a, b"},
        {"\"x, y\"", false, false, false, 0, "x, y"},
        {nullptr, false, false, false, 0, nullptr},
    };
    std::string text = "[Settings]\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i].text) text += "Value" + std::to_string(i) + "=" + cases[i].text + "\n";
    writeText(text.c_str());
    auto qsettings = open();
    const TQSettingsStore store(*qsettings);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        const std::string key = "Settings/Value" + std::to_string(i);
        bool flag = false;
        int number = 0;
        std::string string;
        ASSERT_EQ(store.ReadBool(key, flag), c.boolFound);
        if (c.boolFound) {
            EXPECT_EQ(flag, c.boolValue);
        }
        ASSERT_EQ(store.ReadInt(key, number), c.intFound);
        if (c.intFound) {
            EXPECT_EQ(number, c.intValue);
        }
        ASSERT_EQ(store.ReadString(key, string), c.string != nullptr);
        if (c.string) {
            EXPECT_EQ(string, c.string);
        }
    }
}

TEST_F(TSettingsFileFixture, ToolbarPositionsRoundTrip) {
    const auto makeWindow = [] {
        auto window = std::make_unique<QMainWindow>();
        auto* bar = new QToolBar(QStringLiteral("View"), window.get());
        bar->setObjectName(QStringLiteral("ViewToolbar"));
        window->addToolBar(Qt::TopToolBarArea, bar);
        return std::make_pair(std::move(window), bar);
    };
    {
        auto [window, bar] = makeWindow();
        window->addToolBar(Qt::LeftToolBarArea, bar);
        auto qsettings = open();
        TQSettingsStore store(*qsettings);
        WriteToolbarState(store, THostingMode::hm_launcher, *window);
    }
    auto qsettings = open();
    EXPECT_TRUE(qsettings->contains("InHubwarden/Settings/Bars/State"));
    TQSettingsStore store(*qsettings);
    auto [window, bar] = makeWindow();
    EXPECT_FALSE(ReadToolbarState(store, THostingMode::hm_normal, *window));
    EXPECT_EQ(window->toolBarArea(bar), Qt::TopToolBarArea);
    ASSERT_TRUE(ReadToolbarState(store, THostingMode::hm_launcher, *window));
    EXPECT_EQ(window->toolBarArea(bar), Qt::LeftToolBarArea);

    // Damaged data changes nothing.
    for (const char* damaged : {"not base64 at all!", "AAAA", "QUJD"}) {
        SCOPED_TRACE(damaged);
        store.WriteString("Settings/Bars/State", damaged);
        auto [other, otherBar] = makeWindow();
        EXPECT_FALSE(ReadToolbarState(store, THostingMode::hm_normal, *other));
        EXPECT_EQ(other->toolBarArea(otherBar), Qt::TopToolBarArea);
    }
}

TEST(WindowPlacement, AppliedPlacementsReadBack) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct TCase {
        const char* name;
        TWindowPlacement placement;
        QRect expected;
    };
    const std::vector<TCase> cases = {
        {"inside", {0, area.left() + 10, area.top() + 20, 300, 200}, {area.left() + 10, area.top() + 20, 300, 200}},
        {"partly outside",
         {0, area.right() - 100, area.top() + 5, 300, 200},
         {area.right() - 100, area.top() + 5, 300, 200}},
        {"off every screen",
         {0, area.right() + 5000, area.bottom() + 5000, 300, 200},
         {area.topLeft(), QSize(300, 200)}},
        {"larger than the screen, off it",
         {0, -50000, 0, area.width() + 500, area.height() + 10},
         {area.topLeft(), area.size()}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        ApplyWindowPlacement(window, c.placement);
        EXPECT_EQ(window.geometry(), c.expected);
        const TWindowPlacement read = WindowPlacementOf(window);
        EXPECT_EQ(read.state, 0);
        EXPECT_EQ(QRect(read.left, read.top, read.width, read.height), c.expected);
    }

    // States, and a placement without area, which changes nothing.
    for (int state : {0, 1, 2}) {
        SCOPED_TRACE(state);
        QWidget window;
        ApplyWindowPlacement(window, {state, area.left() + 10, area.top() + 20, 300, 200});
        EXPECT_EQ(WindowPlacementOf(window).state, state);
        const QRect before = window.geometry();
        ApplyWindowPlacement(window, {0, 0, 0, 0, 100});
        EXPECT_EQ(window.geometry(), before);
        EXPECT_EQ(WindowPlacementOf(window).state, state);
    }
}

// --- Options dialog ---

TEST(OptionsDialog, FieldsKeepToTheirLimits) {
    TOptionsForm form;
    struct TCase {
        const char* name;
        QSpinBox* box;
        int minimum;
        int maximum;
    };
    const std::vector<TCase> cases = {
        {"undo range", form.UndoRangeBox(), 2, 100},
        {"text start", form.TextStartBox(), 0, 9999},
        {"text increment", form.TextIncrementBox(), 1, 1000},
        {"basic start", form.BasicStartBox(), 0, 9999},
        {"basic increment", form.BasicIncrementBox(), 1, 1000},
        {"text font height", form.TextFontHeightBox(), 1, 100},
        {"basic font height", form.BasicFontHeightBox(), 1, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.box->minimum(), c.minimum);
        EXPECT_EQ(c.box->maximum(), c.maximum);
    }
    ASSERT_EQ(form.LayoutSizeBox()->count(), 3);
    EXPECT_EQ(form.LayoutSizeBox()->itemText(0), "Small");
    EXPECT_EQ(form.LayoutSizeBox()->itemText(1), "Medium");
    EXPECT_EQ(form.LayoutSizeBox()->itemText(2), "Large");
    EXPECT_EQ(form.WindowsCursorBox()->text(), "Use simple cursor in Windows mode");
    EXPECT_EQ(form.ImplodeTzxGroupsBox()->text(), "Implode TZX groups when loading TZX files");

    // Values beyond the limits are shown and returned at the nearest limit.
    TEditorSettings wild;
    wild.undoRange = 1000;
    wild.numeratorStartTextMode = -5;
    wild.autoNumerateIncrementBasicMode = 0;
    wild.standardTextFontHeight = 400;
    form.SetValues(wild);
    TEditorSettings read;
    form.GetValues(read);
    EXPECT_EQ(read.undoRange, 100);
    EXPECT_EQ(read.numeratorStartTextMode, 0);
    EXPECT_EQ(read.autoNumerateIncrementBasicMode, 1);
    EXPECT_EQ(read.standardTextFontHeight, 100);
}

TEST(OptionsDialog, OkWritesTheEditedValuesBackAndCancelNothing) {
    TEditorSettings start;
    start.undoRange = 33;
    start.numeratorStartTextMode = 100;
    start.autoNumerateIncrementTextMode = 5;
    start.numeratorStartBasicMode = 1000;
    start.autoNumerateIncrementBasicMode = 20;
    start.iconScaling = TIconScaling::is_large;
    start.standardTextFontName = "No Such Font On Any Machine";
    start.standardTextFontHeight = 21;
    start.standardBasicFontHeight = 17;
    start.useWindowsCursor = true;
    start.implodeTzxGroups = false;
    start.zoom = 4;  // not edited by the dialog
    start.lastUsedFiles.Add("/kept.tap");

    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TOptionsForm form;
        TEditorSettings settings = start;
        QTimer::singleShot(0, &form, [&] {
            form.UndoRangeBox()->setValue(64);
            form.BasicIncrementBox()->setValue(7);
            form.LayoutSizeBox()->setCurrentIndex(1);
            form.WindowsCursorBox()->setChecked(false);
            if (ok)
                form.accept();
            else
                form.reject();
        });
        EXPECT_EQ(form.Execute(settings), ok);
        EXPECT_EQ(settings.undoRange, ok ? 64 : 33);
        EXPECT_EQ(settings.autoNumerateIncrementBasicMode, ok ? 7 : 20);
        EXPECT_EQ(settings.iconScaling, ok ? TIconScaling::is_medium : TIconScaling::is_large);
        EXPECT_EQ(settings.useWindowsCursor, !ok);
        // Untouched fields come back as they went in; a font that is not installed is kept.
        EXPECT_EQ(settings.numeratorStartTextMode, 100);
        EXPECT_EQ(settings.autoNumerateIncrementTextMode, 5);
        EXPECT_EQ(settings.numeratorStartBasicMode, 1000);
        EXPECT_EQ(settings.standardTextFontName, "No Such Font On Any Machine");
        EXPECT_EQ(settings.standardTextFontHeight, 21);
        EXPECT_EQ(settings.standardBasicFontName, "Courier New");
        EXPECT_EQ(settings.standardBasicFontHeight, 17);
        EXPECT_FALSE(settings.implodeTzxGroups);
        EXPECT_EQ(settings.zoom, 4);
        EXPECT_EQ(settings.lastUsedFiles.Paths(), std::vector<std::string>{"/kept.tap"});
    }
}

TEST(OptionsDialog, InstalledFontsAreOfferedAndChosen) {
    TOptionsForm form;
    QComboBox& fonts = *form.BasicFontBox();
    ASSERT_GT(fonts.count(), 0);
    // A second call forgets the name added for the first.
    TEditorSettings settings;
    settings.standardBasicFontName = "Missing One";
    form.SetValues(settings);
    const int withMissing = fonts.count();
    settings.standardBasicFontName = fonts.itemText(fonts.count() - 1).toStdString();
    form.SetValues(settings);
    EXPECT_EQ(fonts.findText("Missing One"), -1);
    EXPECT_LE(fonts.count(), withMissing);
    TEditorSettings read;
    form.GetValues(read);
    EXPECT_EQ(read.standardBasicFontName, settings.standardBasicFontName);
}

}  // namespace
}  // namespace qw
