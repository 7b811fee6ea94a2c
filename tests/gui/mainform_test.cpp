// The main window: the command set, the flow from a file to the editor and back, the
// unsaved-changes question, last used files, dropped files and the shortcut rule.
#include "gui/mainform.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/format.h"
#include "document/items.h"
#include "gui/opening.h"
#include "library/dispatch.h"
#include "library/disks/disk_fixtures.h"
#include "library/spectrumfile.h"
#include "support/corpus.h"
#include "support/loader_images.h"
#include "support/recording_ui.h"
#include "support/tape_fixtures.h"
#include "support/temp_folder.h"
#include "windows/filelistform.h"

namespace qw {
namespace {

constexpr unsigned PRINT = 0xF5;

QString qs(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QString withoutAmpersands(QString text) { return text.remove('&'); }

// A tape of one small program: made by zmakebas when it is installed, else the bundled sample.
std::filesystem::path makeTape(const test::TTempFolder& folder, const std::string& name) {
    const std::filesystem::path tape = folder.Path() / name;
    if (!QStandardPaths::findExecutable(QStringLiteral("zmakebas")).isEmpty()) {
        const std::string listing = folder.Write(name + ".bas", "10 PRINT \"HELLO\"\n20 GO TO 10\n");
        QProcess process;
        process.start(QStringLiteral("zmakebas"), {QStringLiteral("-o"), qs(tape), QString::fromStdString(listing)});
        if (process.waitForFinished(30000) && process.exitCode() == 0 && std::filesystem::exists(tape)) return tape;
    }
    std::filesystem::copy_file(qw::test::sourceDataDir() / "sample.tap", tape,
                               std::filesystem::copy_options::overwrite_existing);
    return tape;
}

// The document's lines joined with "|", caret marker left out.
std::string documentText(const TEditorDocument& document) {
    std::string text;
    for (std::size_t row = 0; row < document.LineCount(); ++row) {
        if (row) text += '|';
        for (const char c : document.Line(row))
            if (static_cast<unsigned char>(c) != cc_caret) text += c;
    }
    return text;
}

// The records of a TAP file: flag byte and data (checksum checked).
struct TTapRecord {
    int flag = -1;
    bytestring data;
};

bool readTapRecords(const bytestring& tap, std::vector<TTapRecord>& records) {
    std::size_t at = 0;
    while (at + 2 <= tap.size()) {
        const std::size_t length = getWordLE(tap, at);
        at += 2;
        if (length < 2 || at + length > tap.size()) return false;
        unsigned check = 0;
        for (std::size_t i = 0; i < length; ++i) check ^= byteAt(tap, at + i);
        if (check != 0) return false;
        records.push_back({byteAt(tap, at), tap.substr(at + 1, length - 2)});
        at += length;
    }
    return at == tap.size();
}

// The main window shown on the offscreen platform, its dialogs answered by the test.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override { window = makeWindow(); }

    std::unique_ptr<TMainForm> makeWindow() {
        auto made = std::make_unique<TMainForm>(QString());
        made->SetUserInterface(&ui);
        made->chooseOpenFile = [this](const QString&, const QString&, const QString&) {
            ++openDialogs;
            return openAnswer;
        };
        made->chooseSaveFile = [this](const QString&, const QString&, const QString& filter, const QString& name) {
            ++saveDialogs;
            saveFilters.push_back(filter);
            saveNames.push_back(name);
            return saveAnswer;
        };
        made->chooseNewFile = [this](filetypes) { return newAnswer; };
        made->askText = [](const QString&, const QString&, const QString&) { return std::nullopt; };
        made->FileList().Control().OnComposeHeader = [](const std::string&, const TBlockArray& types) {
            return std::optional<THeaderChoice>(THeaderChoice{types.front(), "myprog", 0});
        };
        made->resize(900, 640);
        made->show();
        made->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(made.get()));
        made->Editor().PaintBox()->setFocus();
        return made;
    }

    QWidget* box() const { return window->Editor().PaintBox(); }
    QAction* action(const char* name) const {
        QAction* found = window->Action(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void typeText(const char* text) {
        window->Editor().PaintBox()->setFocus();
        QTest::keyClicks(box(), QString::fromLatin1(text));
    }
    // A modified text document, as after typing into a new window.
    void makeModifiedText() {
        typeText("hello");
        ASSERT_TRUE(window->Modified());
    }

    test::TRecordingUserInterface ui;
    test::TTempFolder folder;
    std::unique_ptr<TMainForm> window;
    QString openAnswer, saveAnswer;
    std::optional<TNewFileChoice> newAnswer;
    int openDialogs = 0, saveDialogs = 0;
    std::vector<QString> saveFilters, saveNames;
};

TEST_F(MainFormTest, TypedLineIsSavedIntoTheTapeWithTheHeaderInStep) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    EXPECT_TRUE(window->ContainerMode());
    EXPECT_EQ(window->Document().Mode(), em_basic);
    const TBlockListControl& control = window->FileList().Control();
    ASSERT_GE(control.CurrentBlock(), 0);
    EXPECT_EQ(control.Document().GetBlockType(control.CurrentBlock()), programblock);
    EXPECT_FALSE(action("FileSaveAction")->isEnabled());
    EXPECT_EQ(window->windowTitle(), "prog.tap[*] - Quillwork");

    // The Sinclair keyboard emulation is on: "p" in K mode is PRINT.
    QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box(), Qt::Key_Return);
    typeText("30p1");
    ASSERT_TRUE(window->Modified());
    ASSERT_TRUE(action("FileSaveAction")->isEnabled());
    action("FileSaveAction")->trigger();
    EXPECT_EQ(saveDialogs, 0) << "a saveable name is saved without a dialog";
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    EXPECT_FALSE(window->Modified());
    EXPECT_FALSE(action("FileSaveAction")->isEnabled());

    // The raw file: a program header whose length fields match the data record behind it.
    std::vector<TTapRecord> records;
    ASSERT_TRUE(readTapRecords(test::readFileBytes(tape), records));
    ASSERT_GE(records.size(), 2u);
    ASSERT_EQ(records[0].flag, 0);
    ASSERT_EQ(records[0].data.size(), 17u);
    EXPECT_EQ(byteAt(records[0].data, 0), 0) << "program header";
    ASSERT_EQ(records[1].flag, 0xFF);
    EXPECT_EQ(getWordLE(records[0].data, 11), records[1].data.size());
    EXPECT_EQ(getWordLE(records[0].data, 15), records[1].data.size()) << "no variables";
    // Line 30 is the last line of the program: number 30 big-endian, PRINT, "1" and its
    // hidden number.
    const bytestring& program = records[1].data;
    std::size_t at = 0, lastLine = 0;
    int lastNumber = -1;
    while (at + 4 <= program.size()) {
        lastNumber = byteAt(program, at) * 256 + byteAt(program, at + 1);
        lastLine = at;
        at += 4 + getWordLE(program, at + 2);
    }
    EXPECT_EQ(at, program.size());
    EXPECT_EQ(lastNumber, 30);
    EXPECT_EQ(program.substr(lastLine + 4, 3), bytesOf({PRINT, '1', 0x0E}));

    // The library reads it back and lists the new line.
    TSpectrumFile reloaded;
    test::TRecordingUserInterface quiet;
    ASSERT_TRUE(LoadContainerFile(tape.string(), reloaded, quiet));
    TEditorDocument listed;
    ASSERT_TRUE(OpenBlockInDocument(listed, reloaded, DefaultEditableBlock(reloaded), quiet));
    const std::string text = documentText(listed);
    const std::size_t line30 = text.find("|  30");
    ASSERT_NE(line30, std::string::npos) << text;
    const std::string line = text.substr(line30 + 1, text.find('|', line30 + 1) - line30 - 1);
    EXPECT_NE(line.find(char(PRINT)), std::string::npos) << line;
    EXPECT_NE(line.find('1', 4), std::string::npos) << line;

    // And so does another program that lists Spectrum tapes.
    if (QStandardPaths::findExecutable(QStringLiteral("listbasic")).isEmpty()) GTEST_SKIP() << "listbasic absent";
    QProcess listbasic;
    listbasic.start(QStringLiteral("listbasic"), {qs(tape)});
    ASSERT_TRUE(listbasic.waitForFinished(30000));
    const QString listing = QString::fromLatin1(listbasic.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("\\b30\\s+PRINT\\s*1\\b")))) << listing.toStdString();
}

TEST_F(MainFormTest, CancelInTheQuestionStopsNewOpenAndExit) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    makeModifiedText();
    const std::string before = documentText(window->Document());
    newAnswer = TNewFileChoice{luntertapefile};
    openAnswer = qs(tape);
    const struct {
        const char* command;
        std::function<void()> run;
    } commands[] = {
        {"new", [&] { action("FileNewAction")->trigger(); }},
        {"open", [&] { action("FileOpenAction")->trigger(); }},
        {"last used", [&] { window->OpenFile(qs(tape)); }},
        {"exit", [&] { action("FileExitAction")->trigger(); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.command);
        ui.questions.clear();
        command.run();
        ASSERT_EQ(ui.questions.size(), 1u);
        // A new document has no name yet: the question calls it "Untitled".
        EXPECT_EQ(ui.questions.front(), "Untitled\r\nhas been changed. Do you want to save it?");
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->ContainerMode());
        EXPECT_EQ(documentText(window->Document()), before);
        EXPECT_TRUE(window->Modified());
    }
    EXPECT_EQ(saveDialogs, 0);
}

TEST_F(MainFormTest, UnchangedDocumentIsReplacedWithoutAQuestion) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    newAnswer = TNewFileChoice{qwefile};
    action("FileNewAction")->trigger();
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_FALSE(window->ContainerMode());
    EXPECT_EQ(window->Document().Mode(), em_text);
    EXPECT_TRUE(window->Document().IsEmpty());
    EXPECT_TRUE(window->FileList().isHidden());
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(MainFormTest, AnswersYesAndNoToTheQuestion) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    // No: the changes are given up.
    makeModifiedText();
    ui.answers = {TAnswer::an_no};
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(window->Document().Mode(), em_basic);

    // Yes with a file of its own: saved, then the new file opens.
    QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box(), Qt::Key_Return);
    typeText("40 p7");
    ASSERT_TRUE(window->Modified());
    ui.questions.clear();
    ui.answers = {TAnswer::an_yes};
    newAnswer = TNewFileChoice{qwefile};
    action("FileNewAction")->trigger();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions.front(), "Your file has been changed. Do you want to save it?");
    EXPECT_EQ(window->Document().Mode(), em_text);
    TSpectrumFile reloaded;
    ASSERT_TRUE(LoadContainerFile(tape.string(), reloaded, ui));
    TEditorDocument listed;
    ASSERT_TRUE(OpenBlockInDocument(listed, reloaded, DefaultEditableBlock(reloaded), ui));
    EXPECT_NE(documentText(listed).find("  40"), std::string::npos);

    // Yes without a name, and the Save As dialog cancelled: nothing happens.
    makeModifiedText();
    ui.answers = {TAnswer::an_yes};
    saveAnswer.clear();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(window->Modified());
}

TEST_F(MainFormTest, UnsupportedExtensionIsReportedAndTheFileStaysOpen) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    const std::string before = documentText(window->Document());
    const QString title = window->windowTitle();
    // (Archives open through the chooser: see mainform_archive_test.cpp.)
    for (const char* name : {"picture.xyz", "noextension"}) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        const std::string path = folder.Write(name, "some bytes");
        EXPECT_FALSE(window->OpenFile(QString::fromStdString(path)));
        ASSERT_EQ(ui.texts().size(), 1u);
        EXPECT_EQ(ui.texts().front(), "File extension " + std::string(FileNameExtension(name)) +
                                          " not supported. File not loaded!");
        EXPECT_EQ(documentText(window->Document()), before);
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_TRUE(window->ContainerMode());
    }
    // The dialog's own check: a name that does not exist.
    ui.messages.clear();
    openAnswer = qs(folder.Path() / "gone.tap");
    action("FileOpenAction")->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"File does not exist!"});
}

TEST_F(MainFormTest, FailedLoadDoesNotLeaveAnEmptyListUnderTheOldName) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    const bytestring original = test::readFileBytes(tape);
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    const std::string broken = folder.Write("broken.tzx", "this is no tape");
    EXPECT_FALSE(window->OpenFile(QString::fromStdString(broken)));
    EXPECT_FALSE(ui.messages.empty());
    // The window still holds the tape it names; saving writes it, not an empty list.
    EXPECT_EQ(window->FileName().Path(), tape.string());
    EXPECT_GE(window->FileList().Control().CurrentBlock(), 0);
    ui.messages.clear();
    ASSERT_TRUE(window->Save());
    std::vector<TTapRecord> records;
    ASSERT_TRUE(readTapRecords(test::readFileBytes(tape), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].data.substr(0, 2), bytesOf({0, 10})) << "line 10";
    EXPECT_EQ(records[1].data.size(), original.size() - 2 - 19 - 2 - 2) << "the program as it was";
}

// A tape cut short: its program opens with the reader's message as a warning, and saving asks
// for a new name, so that the damaged file keeps what the reader could not read.
TEST_F(MainFormTest, DamagedTapeOpensWhatCanBeReadAndIsSavedUnderANewName) {
    const std::filesystem::path good = makeTape(folder, "prog.tap");
    const bytestring damaged = test::readFileBytes(good) + test::TapRecord(0xFF, bytestring(200, 'x')).substr(0, 50);
    const std::string path = folder.Write("damaged.tap", damaged);
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(path)));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::mk_warning);
    // The reader's message, with the file and the last block read before the damage.
    EXPECT_EQ(ui.messages[0].text.rfind("Invalid block length! (" + path + ", after block 0", 0), 0u) << ui.messages[0].text;
    const TBlockListControl& control = window->FileList().Control();
    ASSERT_GE(control.CurrentBlock(), 0);
    EXPECT_EQ(control.Document().GetBlockType(control.CurrentBlock()), programblock);
    EXPECT_NE(documentText(window->Document()).find("  10"), std::string::npos);
    EXPECT_TRUE(window->FileName().NeedsName());

    typeText("1");
    saveAnswer.clear();  // the dialog is cancelled
    EXPECT_FALSE(window->Save());
    EXPECT_EQ(saveDialogs, 1);
    saveAnswer = qs(folder.Path() / "repaired.tap");
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(saveDialogs, 2);
    EXPECT_EQ(test::readFileBytes(path), damaged);
    std::vector<TTapRecord> records;
    ASSERT_TRUE(readTapRecords(test::readFileBytes(folder.Path() / "repaired.tap"), records));
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(window->FileName().Path(), (folder.Path() / "repaired.tap").string());
    EXPECT_FALSE(window->FileName().NeedsName());
}

// The program started without a file shows the bundled sample as a new document: saving asks
// for a name and the sample stays as it is.
TEST_F(MainFormTest, CopyOfASampleIsANewDocumentWithoutAName) {
    const std::filesystem::path sample = makeTape(folder, "sample.tap");
    const bytestring original = test::readFileBytes(sample);
    ASSERT_TRUE(window->OpenCopy(qs(sample)));
    EXPECT_TRUE(window->ContainerMode());
    EXPECT_GE(window->FileList().Control().CurrentBlock(), 0);
    EXPECT_TRUE(window->FileName().Path().empty());
    EXPECT_EQ(window->FileName().Kind(), luntertapefile);
    EXPECT_TRUE(window->Settings().lastUsedFiles.Paths().empty());

    typeText("1");
    saveAnswer = qs(folder.Path() / "mine.tap");
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(test::readFileBytes(sample), original);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "mine.tap"));
}

TEST_F(MainFormTest, ProgramWhoseLineRunsPastTheBlockOpensAndSavesIntact) {
    const std::filesystem::path good = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(good)));
    // Line 10 claims 200 bytes, the block holds 6.
    const bytestring program = bytesOf({0, 10, 200, 0, PRINT, 13});
    const bytestring tape = test::TapRecord(0, test::TapeHeader(0, "broken", 6, 10, 6)) + test::TapRecord(0xFF, program);
    const std::string broken = folder.Write("broken.tap", tape);
    ui.messages.clear();
    EXPECT_TRUE(window->OpenFile(QString::fromStdString(broken)));
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Size of program line 10 exceeds file size!"});
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::mk_warning);
    EXPECT_GE(window->FileList().Control().CurrentBlock(), 0);
    EXPECT_EQ(documentText(window->Document()), "") << "no whole line, nothing of the previous program";
    // Saving keeps the bytes that could not be listed.
    ui.messages.clear();
    window->Document().SetModified(true);
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(test::readFileBytes(broken), tape);
}

TEST_F(MainFormTest, DroppingThreeFilesOpensOnlyTheFirst) {
    const std::filesystem::path first = makeTape(folder, "first.tap");
    const std::filesystem::path second = makeTape(folder, "second.tap");
    const std::filesystem::path third = makeTape(folder, "third.tap");
    const auto drop = [this](const std::vector<std::filesystem::path>& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths) urls << QUrl::fromLocalFile(qs(path));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    };
    drop({first, second, third});
    EXPECT_EQ(window->FileName().Path(), first.string());
    EXPECT_EQ(window->Settings().lastUsedFiles.Paths(), std::vector<std::string>{first.string()});

    drop({folder.Path() / "missing.tap", second});
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Cannot load dropped file!"});
    EXPECT_EQ(window->FileName().Path(), first.string());
}

TEST_F(MainFormTest, LastUsedListKeepsTenNewestFirstAndRebuildsItsMenu) {
    std::vector<std::filesystem::path> tapes;
    for (int i = 0; i < 12; ++i) tapes.push_back(makeTape(folder, "tape" + std::to_string(i) + ".tap"));
    QMenu* menu = window->LastUsedMenu();
    EXPECT_FALSE(menu->menuAction()->isEnabled()) << "empty list";
    for (const auto& tape : tapes) ASSERT_TRUE(window->OpenFile(qs(tape)));
    const auto& paths = window->Settings().lastUsedFiles.Paths();
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths.front(), tapes[11].string());
    EXPECT_EQ(paths.back(), tapes[2].string());

    // Re-opening a listed file moves it to the top.
    ASSERT_TRUE(window->OpenFile(qs(tapes[5])));
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths.front(), tapes[5].string());
    EXPECT_EQ(std::count(paths.begin(), paths.end(), tapes[5].string()), 1);

    emit menu->aboutToShow();
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 12);
    EXPECT_TRUE(items[0]->toolTip() == qs(tapes[5]));
    EXPECT_TRUE(items[10]->isSeparator());
    EXPECT_EQ(items[11]->text(), "&Clear last used files list");
    EXPECT_TRUE(menu->menuAction()->isEnabled());

    // Choosing an entry opens that file; a file that is gone is passed over.
    items[1]->trigger();
    EXPECT_EQ(window->FileName().Path(), tapes[11].string());
    std::filesystem::remove(tapes[4]);
    emit menu->aboutToShow();
    items = menu->actions();
    const auto gone = std::find_if(items.begin(), items.end(),
                                   [&](QAction* item) { return item->toolTip() == qs(tapes[4]); });
    ASSERT_NE(gone, items.end());
    (*gone)->trigger();
    EXPECT_EQ(window->FileName().Path(), tapes[11].string());
    EXPECT_TRUE(ui.messages.empty());

    menu->actions().back()->trigger();
    EXPECT_TRUE(window->Settings().lastUsedFiles.Empty());
    EXPECT_FALSE(menu->menuAction()->isEnabled());
}

TEST_F(MainFormTest, NewDocumentAsksForANameAndRefusesIllegalExtensions) {
    makeModifiedText();
    // Not a kind at all, and a container kind for a text: both refused with their message.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {{"notes.xyz", "Illegal file extension! File not saved."},
                   {"notes.tap", "Illegal file extension. File not saved."}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        saveAnswer = qs(folder.Path() / c.name);
        EXPECT_FALSE(window->Save());
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / c.name));
        EXPECT_TRUE(window->Modified());
    }
    // The dialog offers the document kinds, not the tape kinds.
    ASSERT_FALSE(saveFilters.empty());
    EXPECT_TRUE(saveFilters.back().contains("*.qwe"));
    EXPECT_FALSE(saveFilters.back().contains("*.tzx"));

    saveAnswer = qs(folder.Path() / "notes.txt");
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(test::readFileBytes(folder.Path() / "notes.txt").substr(0, 5), "hello");
    EXPECT_FALSE(window->Modified());
    EXPECT_EQ(window->FileName().Kind(), textfile);
    EXPECT_TRUE(window->windowTitle().contains("notes.txt"));
    EXPECT_EQ(window->Editor().Status().path, (folder.Path() / "notes.txt").string());

    // From now on Save needs no dialog.
    const int dialogs = saveDialogs;
    typeText(" world");
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(saveDialogs, dialogs);
    EXPECT_EQ(test::readFileBytes(folder.Path() / "notes.txt").substr(0, 11), "hello world");
}

TEST_F(MainFormTest, NewTapeStartsWithHeaderAndOpenProgramAndSavesUnderAName) {
    newAnswer = TNewFileChoice{luntertapefile};
    action("FileNewAction")->trigger();
    EXPECT_TRUE(window->ContainerMode());
    EXPECT_FALSE(window->FileList().isHidden());
    EXPECT_TRUE(action("ShowFileAction")->isChecked());
    EXPECT_EQ(window->Document().Mode(), em_basic);
    const TBlockListControl& control = window->FileList().Control();
    ASSERT_EQ(control.Document().GetBlockCount(), 2);
    EXPECT_EQ(control.Document().GetBlockType(0), tapeprogramheader);
    EXPECT_EQ(control.CurrentBlock(), 1);
    EXPECT_FALSE(window->Modified());

    typeText("10 p2");
    saveAnswer = qs(folder.Path() / "new.tap");
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_TRUE(saveFilters.back().contains("*.tzx")) << "container kinds offered";
    EXPECT_FALSE(saveFilters.back().contains("*.qwe"));
    std::vector<TTapRecord> records;
    ASSERT_TRUE(readTapRecords(test::readFileBytes(folder.Path() / "new.tap"), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].data.substr(1, 10), "myprog    ");
    EXPECT_EQ(getWordLE(records[0].data, 11), records[1].data.size());
    EXPECT_EQ(records[1].data.substr(0, 2), bytesOf({0, 10})) << "line 10";
}

TEST_F(MainFormTest, NewTapeWithAnAutoLoaderOpensTheStarterProgram) {
    newAnswer = TNewFileChoice{tzxfile, lk_turbo};
    action("FileNewAction")->trigger();
    EXPECT_TRUE(window->ContainerMode());
    const TBlockListControl& control = window->FileList().Control();
    ASSERT_EQ(control.Document().GetBlockCount(), 12);
    EXPECT_EQ(control.Document().GetDescription1(0), "PROGR \"loader\" LINE 0");
    EXPECT_EQ(control.CurrentBlock(), 10) << "the starter program";
    EXPECT_EQ(window->Document().Mode(), em_basic);
    EXPECT_FALSE(window->Modified());

    // A loader that cannot be built leaves the empty program of a tape without loader.
    newAnswer = TNewFileChoice{luntertapefile, lk_betabasic30};
    action("FileNewAction")->trigger();
    EXPECT_EQ(control.Document().GetBlockCount(), 2);
    EXPECT_EQ(control.CurrentBlock(), 1);
}

// A disk with a file whose sectors lie outside it opens with a warning and, like a damaged tape,
// is saved only under a new name: its own file keeps what the disk holds of that file.
TEST_F(MainFormTest, DiskWithAnUnreadableFileIsSavedUnderANewName) {
    bytestring image = test::TrdImage(0x16);
    test::PutTrdFile(image, 0, "prog", 'B', 5, 5, test::TrdBasic(bytesOf({0, 10, 1, 0, 13}), 10), 16);
    image.replace(16, 16, test::TrdEntry("far", 'C', 0, 512, 2, 0, 200));
    image[2048 + 0xE4] = 2;
    const std::string path = folder.Write("damaged.trd", image);
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(path)));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::mk_warning);
    EXPECT_EQ(ui.messages[0].text, Format(kDamagedDiskMessage, {1}));
    EXPECT_TRUE(window->FileName().NeedsName());
    saveAnswer = qs(folder.Path() / "copy.trd");
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(test::readFileBytes(path), image);
}

// A new +D disk with the Beta BASIC loader: the disk's description, the loader's files under
// MGT headers, the starter program open; saved and opened again, the disk holds them.
TEST_F(MainFormTest, NewMgtDiskWithThePlusDLoaderOpensTheStarterProgram) {
    const std::filesystem::path data = folder.Path() / "data";
    test::WriteStandInImages(data / "Tarnhollow" / "Quillwork");
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    newAnswer = TNewFileChoice{mgtfile, lk_betabasic40plusdmgt};
    action("FileNewAction")->trigger();
    if (saved)
        setenv("XDG_DATA_HOME", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    const TBlockListControl& control = window->FileList().Control();
    const TSpectrumFile& document = control.Document();
    const int loader = document.FindBlockOfType(0, mgtprogramlineheader);
    ASSERT_GT(loader, 0) << "after the disk's description";
    EXPECT_EQ(document.FindBlockOfType(0, commondisktypeinfo) >= 0, true);
    EXPECT_EQ(document.GetDescription1(loader), "PROGR \"Autoload\" LINE 2");
    EXPECT_EQ(document.GetDescription1(document.GetBlockCount() - 2), "PROGR \"myprog\" LINE 0");
    EXPECT_EQ(control.CurrentBlock(), document.GetBlockCount() - 1) << "the starter program";
    EXPECT_EQ(window->Document().Mode(), em_basic);
    EXPECT_FALSE(window->Modified());

    saveAnswer = qs(folder.Path() / "boot.mgt");
    ASSERT_TRUE(window->Save());
    ASSERT_EQ(std::filesystem::file_size(folder.Path() / "boot.mgt"), 819200u);
    ASSERT_TRUE(window->OpenFile(qs(folder.Path() / "boot.mgt")));
    const TSpectrumFile& reopened = window->FileList().Control().Document();
    int headers = 0;
    for (int i = 0; i < reopened.GetBlockCount(); ++i)
        headers += reopened.GetBlockType(i) == mgtprogramlineheader || reopened.GetBlockType(i) == mgtbyteheader;
    EXPECT_EQ(headers, 4);
}

TEST_F(MainFormTest, SaveAsWritesTheContainerInTheNewKind) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    saveAnswer = qs(folder.Path() / "prog.tzx");
    ASSERT_TRUE(window->SaveAs());
    EXPECT_EQ(saveNames.back(), qs(tape));
    EXPECT_EQ(test::readFileBytes(folder.Path() / "prog.tzx").substr(0, 8), "ZXTape!\x1A");
    EXPECT_EQ(window->FileName().Kind(), tzxfile);
    EXPECT_TRUE(window->windowTitle().contains("prog.tzx"));
    EXPECT_EQ(window->Editor().Status().fileType, "*.tzx-file");
    EXPECT_EQ(window->Settings().lastUsedFiles.Paths().front(), (folder.Path() / "prog.tzx").string());
}

TEST_F(MainFormTest, CtrlShortcutsOnlyWhileTheEmulationIsNotInForce) {
    const char* const ctrlCommands[] = {"FileNewAction", "FileOpenAction", "FileSaveAction", "EditUndoAction",
                                        "EditCopyAction", "EditPasteAction", "EditSearchReplaceAction",
                                        "InverseAction", "Ink0Action", "Ink7Action"};
    const char* const altCommands[] = {"ShowFileAction", "ItalicAction", "NormalTextAction", "Paper0Action",
                                       "Paper7Action"};
    const auto expectShortcuts = [&](bool ctrlOn) {
        for (const char* name : ctrlCommands) EXPECT_EQ(action(name)->shortcut().isEmpty(), !ctrlOn) << name;
        for (const char* name : altCommands) EXPECT_FALSE(action(name)->shortcut().isEmpty()) << name;
    };
    expectShortcuts(true);  // Text mode
    ASSERT_TRUE(window->OpenFile(qs(makeTape(folder, "prog.tap"))));
    expectShortcuts(false);  // Basic mode with the emulation on
    EXPECT_EQ(action("Ink3Action")->shortcut(), QKeySequence());
    // Without the emulation Ctrl is Ctrl again.
    action("SinclairKeyboardAction")->trigger();
    expectShortcuts(true);
    EXPECT_EQ(action("Ink3Action")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    action("SinclairKeyboardAction")->trigger();
    expectShortcuts(false);
    newAnswer = TNewFileChoice{qwefile};
    action("FileNewAction")->trigger();
    expectShortcuts(true);
}

TEST_F(MainFormTest, CommandStatesFollowTheEditorMode) {
    const struct {
        const char* name;
        bool text;
        bool basic;
    } cases[] = {
        {"FontAction", true, false},
        {"BasicFontAction", false, true},
        {"searchlinenumberAction", false, true},
        {"AutonumerateAction", true, false},
        {"AutonumerateStartAction", true, false},
        {"ItalicAction", true, false},
        {"UpperTextAction", true, false},
        {"NormalTextAction", true, false},
        {"SmallAction", true, true},
        {"InsertFileAction", true, false},
        {"InsertTransparentBlockAction", true, false},
        {"InsertFileAsColouredBlocks90Action", true, false},
        {"InsertFileAsTransparentBlocks270Action", true, false},
        {"InsertControlCodeAction", true, true},
        {"ReplaceTokensAction", false, true},  // needs a token set
        {"ForceLetterModeAction", false, true},
        {"ShowFileAction", false, true},       // container mode
        {"FileSaveAsAction", true, true},
        {"RenumberAction", false, true},
        {"SyntaxCheckAction", false, true},
        {"ScanVariablesAction", false, true},
        {"SendToBrickmereAction", false, true},  // Basic mode with a block file open
        {"EditColouredBlockAction", false, false},  // no block before the caret
    };
    const auto check = [&](bool basic) {
        for (const auto& c : cases) {
            QAction* found = action(c.name);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->isEnabled(), basic ? c.basic : c.text) << c.name << (basic ? " in Basic mode" : " in Text mode");
        }
    };
    check(false);
    ASSERT_TRUE(window->OpenFile(qs(makeTape(folder, "prog.tap"))));
    check(true);
    EXPECT_TRUE(action("Tokens48kAction")->isChecked() || action("Tokens128kAction")->isChecked());
}

// The renumber command: the dialog's options renumber the program and its plain targets, as one
// undoable step; the saved tape holds the new numbers.
TEST_F(MainFormTest, RenumberCommandRenumbersTheProgramUndoably) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    std::vector<TRenumberOptions> shown;
    window->chooseRenumber = [&](const TRenumberOptions& initial) {
        shown.push_back(initial);
        return std::optional<TRenumberOptions>(TRenumberOptions{100, 5, 0, 65535});
    };
    const std::string before = documentText(window->Document());
    ASSERT_TRUE(action("RenumberAction")->isEnabled());
    action("RenumberAction")->trigger();
    ASSERT_EQ(shown.size(), 1u);
    const std::string after = documentText(window->Document());
    EXPECT_EQ(after.substr(0, 4), " 100") << after;
    EXPECT_NE(after.find("| 105"), std::string::npos) << after;
    EXPECT_TRUE(window->Modified());
    EXPECT_TRUE(ui.messages.empty());

    action("EditUndoAction")->trigger();
    EXPECT_EQ(documentText(window->Document()), before);
    action("EditRedoAction")->trigger();
    EXPECT_EQ(documentText(window->Document()), after);

    // The dialog opens with the last options again.
    action("RenumberAction")->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].start, 100);
    EXPECT_EQ(shown[1].step, 5);

    ASSERT_TRUE(window->Save());
    TSpectrumFile saved;
    test::TRecordingUserInterface quiet;
    ASSERT_TRUE(LoadContainerFile(tape.string(), saved, quiet));
    const std::string_view program = saved.GetBlockData(DefaultEditableBlock(saved));
    ASSERT_GE(program.size(), 2u);
    EXPECT_EQ(byteAt(program, 0) * 256 + byteAt(program, 1), 100);
}

// A line typed at the end of a program is kept there only when the user says so.
TEST_F(MainFormTest, SavingALineTypedOutOfOrderAsksToSortTheLines) {
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box(), Qt::Key_Return);
    typeText("5p1");
    ui.answers = {TAnswer::an_yes};
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Sort the program lines as a Spectrum would?"});
    EXPECT_EQ(documentText(window->Document()).substr(0, 4), "   5") << "the editor shows the sorted program";
    std::vector<TTapRecord> records;
    ASSERT_TRUE(readTapRecords(test::readFileBytes(tape), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].data.substr(0, 2), bytesOf({0, 5})) << "line 5 first";
    EXPECT_FALSE(window->Modified());
}

TEST_F(MainFormTest, TokenStyleAndColourCommandsActAtTheCaret) {
    typeText("ab");
    action("Tokens128kAction")->trigger();
    action("BoldAction")->trigger();
    action("Ink2Action")->trigger();
    action("Paper8Action")->trigger();  // transparent with no paper code before the caret: nothing
    const bytestring codes = bytesOf({cc_tokenmode, 2, cc_style, st_bold, st_bold, cc_ink, 2});
    EXPECT_EQ(window->Document().Line(0), "ab" + codes + bytesOf({cc_caret}));
    EXPECT_TRUE(action("Tokens128kAction")->isChecked());
    EXPECT_FALSE(action("Tokens48kAction")->isChecked());
    EXPECT_TRUE(action("BoldAction")->isChecked());
    EXPECT_FALSE(action("ItalicAction")->isChecked());
    EXPECT_TRUE(action("ReplaceTokensAction")->isEnabled()) << "a token set is in force at the caret";
    // Each command is its own undo step.
    action("EditUndoAction")->trigger();
    EXPECT_EQ(window->Document().Line(0), "ab" + codes.substr(0, 5) + bytesOf({cc_caret}));
}

TEST_F(MainFormTest, DialogModeLabelsStatesAndSave) {
    std::vector<std::pair<blocktypes, bytestring>> sent;
    window->sendToHost = [&](blocktypes type, const bytestring& data) {
        sent.emplace_back(type, data);
        return true;
    };
    window->SetHostingMode(THostingMode::hm_dialog);
    window->Editor().PaintPending(false);
    EXPECT_EQ(window->Editor().Status().path, "Editing datablock from main program...");
    EXPECT_EQ(window->Editor().Status().fileType, "");
    for (const char* name : {"FileNewAction", "FileOpenAction", "FileSaveAsAction", "ShowFileAction", "FileSaveAction"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(window->LastUsedMenu()->menuAction()->isEnabled());

    // Without changes, Save closes the window and sends nothing.
    EXPECT_TRUE(window->Save());
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(window->isVisible());

    // With changes the program goes to the host, then the window closes.
    window = makeWindow();
    window->sendToHost = [&](blocktypes type, const bytestring& data) {
        sent.emplace_back(type, data);
        return true;
    };
    ASSERT_TRUE(window->OpenFile(qs(makeTape(folder, "prog.tap"))));
    window->SetHostingMode(THostingMode::hm_dialog);
    QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box(), Qt::Key_Return);
    typeText("50 p5");
    EXPECT_FALSE(window->close()) << "Cancel keeps the window open";
    EXPECT_EQ(ui.questions.back(), "Your editor content has changed. Do you want to accept it?");
    ui.answers = {TAnswer::an_yes};
    EXPECT_TRUE(window->close());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, programblock);
    EXPECT_NE(sent[0].second.find(bytesOf({0, 50})), std::string::npos);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainFormTest, ObjectMenuShowsForASelectedObjectWhichSavesToAFile) {
    const std::string payload = folder.Write("data.tap", "object bytes");
    EXPECT_FALSE(window->ObjectMenu()->menuAction()->isVisible());
    ASSERT_TRUE(window->Editor().Editor().InsertFileObject(payload, ui));
    window->Editor().CommandDone(true);
    // Select exactly the object (it is the first item of the line).
    TEditorDocument& document = window->Document();
    const std::int32_t length = static_cast<std::int32_t>(ItemLength(document.Line(0), 1));
    document.SetSelection({1, 0}, {1 + length, 0});
    window->UpdateCommands();
    EXPECT_TRUE(window->ObjectMenu()->menuAction()->isVisible());
    EXPECT_TRUE(action("ExecuteObjectAction")->isEnabled());

    saveAnswer = qs(folder.Path() / "out.bin");
    action("SaveObjectAsAction")->trigger();
    EXPECT_EQ(saveNames.back(), "embedded.tap");
    EXPECT_EQ(test::readFileBytes(folder.Path() / "out.bin"), test::readFileBytes(payload));

    document.SetSelection({1, 0}, {length, 0});
    window->UpdateCommands();
    EXPECT_FALSE(window->ObjectMenu()->menuAction()->isVisible());
}

TEST_F(MainFormTest, MenusToolbarsAndTheHiddenMenuBar) {
    QStringList titles;
    for (QAction* menu : window->menuBar()->actions()) titles << withoutAmpersands(menu->text());
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Text", "Ink", "Paper", "Bright", "Flash", "Basic",
                                   "Insert", "Object", "Tools", "Options", "Help"}));
    QStringList bars;
    for (QToolBar* bar : window->ToolBars()) bars << bar->objectName();
    for (const char* name : {"FileToolbar", "EditToolbar", "ViewToolbar", "TextToolbar", "InkToolbar",
                             "PaperToolbar", "BasicToolbar", "InsertToolbar"})
        EXPECT_TRUE(bars.contains(QString::fromLatin1(name))) << name;

    // The Toolbars menu has one checked item per toolbar; unchecking hides the toolbar.
    QMenu* toolbars = window->findChild<QMenu*>(QStringLiteral("ToolbarsMenu"));
    ASSERT_NE(toolbars, nullptr);
    QToolBar* ink = window->findChild<QToolBar*>(QStringLiteral("InkToolbar"));
    QAction* inkItem = nullptr;
    for (QAction* item : toolbars->actions())
        if (item->text() == "Ink") inkItem = item;
    ASSERT_NE(inkItem, nullptr);
    EXPECT_TRUE(inkItem->isChecked());
    inkItem->trigger();
    EXPECT_TRUE(ink->isHidden());

    // Hiding the menu bar puts the way back into the context menu.
    QAction* mainMenu = toolbars->actions().front();
    mainMenu->trigger();
    EXPECT_TRUE(window->menuBar()->isHidden());
    std::unique_ptr<QMenu> popup(window->createPopupMenu());
    ASSERT_NE(popup, nullptr);
    QAction* reactivate = nullptr;
    for (QAction* item : popup->actions())
        if (item->text() == "&Reactivate main menu bar") reactivate = item;
    ASSERT_NE(reactivate, nullptr);
    reactivate->trigger();
    EXPECT_FALSE(window->menuBar()->isHidden());
    popup.reset(window->createPopupMenu());
    for (QAction* item : popup->actions()) EXPECT_NE(item->text(), "&Reactivate main menu bar");

    QMenu* charsets = window->CharacterSetMenu();
    ASSERT_EQ(charsets->actions().size(), 18);
    EXPECT_EQ(charsets->actions().front()->text(), "ANSI");
    EXPECT_EQ(charsets->actions().back()->text(), "OEM");
}

TEST_F(MainFormTest, FileListToggleFollowsTheBlockListWindow) {
    EXPECT_FALSE(action("ShowFileAction")->isEnabled());
    ASSERT_TRUE(window->OpenFile(qs(makeTape(folder, "prog.tap"))));
    TFileListForm& list = window->FileList();
    EXPECT_FALSE(list.isHidden());
    action("ShowFileAction")->trigger();
    EXPECT_TRUE(list.isHidden());
    action("ShowFileAction")->trigger();
    EXPECT_FALSE(list.isHidden());
    list.close();
    EXPECT_FALSE(action("ShowFileAction")->isChecked());
}

TEST_F(MainFormTest, CommandsHaveTheirCaptionsAndShortcuts) {
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    } commands[] = {
        {"FileNewAction", "&New file ...", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"FileSaveAsAction", "Save &as ...", {}},
        {"PrintPreviewAction", "&Print ...", {}},
        {"ShowFileAction", "Toggle &file list display", QKeySequence(Qt::ALT | Qt::Key_F)},
        {"EditSelectAllAction", "Select &all", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"EditSearchReplaceAction", "&Search/Replace ...", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"searchlinenumberAction", "Search l&ine number", {}},
        {"AutonumerateStartAction", "Autonumerate Start value", {}},
        {"ShowRasterJumpAction", "Show raster &jump on 8x8 blocks", {}},
        {"UpperTextAction", "&High", {}},
        {"SmallAction", "&Small", QKeySequence(Qt::ALT | Qt::Key_S)},
        {"InverseAction", "In&verse mode", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"Ink8Action", "Ink &8 (transparent)", {}},
        {"Ink5Action", "Ink &5 (cyan)", QKeySequence(Qt::CTRL | Qt::Key_5)},
        {"Paper6Action", "Paper &6 (yellow)", QKeySequence(Qt::ALT | Qt::Key_6)},
        {"Bright8Action", "Bright &8 (transparent)", {}},
        {"Flash1Action", "Flash &1", {}},
        {"Tokens128kAction", "Show tokens as 12&8k", {}},
        {"TokensBeta4Action", "Show tokens as B&eta Basic 4", {}},
        {"InsertFileAsTransparentBlocks180Action", "180\u00b0", {}},
        {"InsertNumberCodeAction", "Insert number code ...", {}},
        {"SendToGlimmerdAction", "Send to Glimmerd", {}},
        {"KeyboardAction", "Toggle virtual &keyboard", {}},
        {"OptionsAction", "&Options dialog...", {}},
        {"AboutAction", "About Quillwork Second Edition ...", {}},
    };
    for (const auto& c : commands) {
        QAction* found = action(c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(found->shortcut(), c.shortcut) << c.name;
    }
}

// ---- What a new user sees: title, status line, questions, dialogs ----

TEST_F(MainFormTest, TitleAndStatusLineShowTheFileAndWhetherItChanged) {
    EXPECT_EQ(window->windowTitle(), "Untitled[*] - Quillwork");
    EXPECT_FALSE(window->isWindowModified());
    const std::filesystem::path tape = makeTape(folder, "prog.tap");
    ASSERT_TRUE(window->OpenFile(qs(tape)));
    EXPECT_EQ(window->windowTitle(), "prog.tap[*] - Quillwork");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->Editor().Status().modified, "");

    QTest::keyClick(box(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box(), Qt::Key_Return);
    typeText("30p1");
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->Editor().Status().modified, "modified");
    ASSERT_TRUE(window->Save());
    // At once, not only after the next change.
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->Editor().Status().modified, "");

    // A change of the file's blocks is a change of the file.
    const int header = window->FileList().Control().CurrentBlock() - 1;
    window->FileList().SetSelection({header});
    window->FileList().UpdateActions();
    window->FileList().DeleteAction()->trigger();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->Editor().Status().modified, "modified");
}

TEST_F(MainFormTest, FileDialogFiltersShowEachPatternOnce) {
    QString openFilter;
    window->chooseOpenFile = [&openFilter](const QString&, const QString&, const QString& filter) {
        openFilter = filter;
        return QString();
    };
    window->OpenFileDialog();
    makeModifiedText();
    saveAnswer.clear();
    window->SaveAs();
    ASSERT_FALSE(saveFilters.empty());
    EXPECT_TRUE(saveFilters.back().split(";;").contains("Quillwork files (*.qwe)")) << saveFilters.back().toStdString();
    for (const QString& filter : openFilter.split(";;") + saveFilters.back().split(";;")) {
        // One list of patterns at the end, as Qt reads it: blanks between the patterns.
        EXPECT_EQ(filter.count(QStringLiteral("(*")), 1) << filter.toStdString();
        EXPECT_TRUE(filter.endsWith(')')) << filter.toStdString();
        EXPECT_FALSE(filter.contains(';')) << filter.toStdString();
    }
}

TEST_F(MainFormTest, OpeningAFolderSaysItIsAFolder) {
    const QString path = qs(folder.Path());
    const std::string message = QDir::toNativeSeparators(path).toStdString() + " is a folder, not a file. File not loaded!";
    EXPECT_FALSE(window->OpenFile(path));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{message});
    ui.messages.clear();
    openAnswer = path;
    action("FileOpenAction")->trigger();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{message});
    ui.messages.clear();
    EXPECT_FALSE(window->OpenFile(qs(folder.Path() / "gone.tap")));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"File does not exist!"});
}

TEST_F(MainFormTest, BlockToOpenIsTheNumberTheBlockListShows) {
    // Blocks 0001 and 0002 describe the file; 0003 and 0005 are headers, 0004 and 0006 the
    // programs.
    const bytestring one = bytesOf({0, 10, 5, 0, PRINT, '"', 'A', '"', 13});
    const bytestring two = bytesOf({0, 20, 5, 0, PRINT, '"', 'B', '"', 13});
    const std::string tape = folder.Write(
        "two.tap", test::TapRecord(0, test::TapeHeader(0, "one", 9, 32768, 9)) + test::TapRecord(0xFF, one) +
                       test::TapRecord(0, test::TapeHeader(0, "two", 9, 32768, 9)) + test::TapRecord(0xFF, two));
    ASSERT_TRUE(window->OpenFile(QString::fromStdString(tape), 6));
    const TBlockListControl& control = window->FileList().Control();
    EXPECT_EQ(control.Document().GetBlockNumberText(control.CurrentBlock()), "0006");
    EXPECT_EQ(control.Document().GetBlockDataString(control.CurrentBlock()), two);
    EXPECT_TRUE(ui.messages.empty());

    ASSERT_TRUE(window->OpenFile(QString::fromStdString(tape), 5));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Block 0005 holds no BASIC program or variables"});
    EXPECT_EQ(control.Document().GetBlockNumberText(control.CurrentBlock()), "0004") << "the first program";
}

}  // namespace
}  // namespace qw
