// The block list window: its model, its commands, the block clipboard, the loading progress
// bar, the program header composer and the block icons.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/blocklist.h"
#include "library/tap.h"
#include "support/recording_ui.h"
#include "support/tape_fixtures.h"
#include "support/temp_folder.h"
#include "windows/blockcomposerform.h"
#include "windows/blockicons.h"
#include "windows/blocklistmodel.h"
#include "windows/filelistform.h"

namespace qw {
namespace {

// ---- A small tape built in memory ----

// One BASIC line: number (big-endian), length, PRINT "text", ENTER.
bytestring printLine(int number, const std::string& text) {
    bytestring body;
    appendByte(body, 0xF5);  // PRINT
    body += "\"" + text + "\"";
    appendByte(body, 0x0D);
    bytestring line;
    appendByte(line, static_cast<unsigned>(number >> 8));
    appendByte(line, static_cast<unsigned>(number & 0xFF));
    appendWordLE(line, static_cast<unsigned>(body.size()));
    return line + body;
}

struct TTape {
    bytestring bytes;
    bytestring programOne;
    bytestring programTwo;
};

// Program "ONE", program "TWO" (autostart 20), and 3 bytes of code "code".
TTape smallTape() {
    TTape tape;
    tape.programOne = printLine(10, "A");
    tape.programTwo = printLine(20, "B") + printLine(30, "C");
    const int one = static_cast<int>(tape.programOne.size());
    const int two = static_cast<int>(tape.programTwo.size());
    tape.bytes += test::TapRecord(0, test::TapeHeader(0, "ONE", one, 32768, one));
    tape.bytes += test::TapRecord(255, tape.programOne);
    tape.bytes += test::TapRecord(0, test::TapeHeader(0, "TWO", two, 20, two));
    tape.bytes += test::TapRecord(255, tape.programTwo);
    tape.bytes += test::TapRecord(0, test::TapeHeader(3, "code", 3, 40000, 32768));
    tape.bytes += test::TapRecord(255, bytestring("\x01\x02\x03", 3));
    return tape;
}

// ---- The window over a loaded tape, with a host that edits program and variables blocks ----

class FileListFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBlockListControl& control = form.Control();
        control.OnIsEditable = [](blocktypes type, std::string_view, const TBlockInfo&, int) {
            return type == programblock || type == varsblock;
        };
        control.OnAcceptWriteBack = [](blocktypes, const TBlockInfo&) { return true; };
        control.OnLoadContent = [this](blocktypes, std::string_view data, const TBlockInfo&) {
            editor = bytestring(data);
            return true;
        };
        control.OnStoreContent = [this](blocktypes, bytestring& out, const TBlockInfo&) {
            if (!storable) return false;
            out = editor;
            return true;
        };
        control.OnCurrentBlockChanged = [this](int index, blocktypes, const TBlockInfo&, int, std::string_view) {
            opened.push_back(index);
        };
        form.resize(900, 400);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const std::string path = folder.Write("small.tap", tape.bytes);
        ASSERT_TRUE(form.LoadContainerFile(QString::fromStdString(path), false));
        ASSERT_TRUE(ui.messages.empty());
        opened.clear();
    }

    TBlockListModel& model() { return form.Model(); }
    TSpectrumFile& document() { return form.Control().Document(); }

    // Rows of a block type, in order.
    std::vector<int> rowsOf(blocktypes type) {
        std::vector<int> rows;
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, 0).data(TBlockListModel::br_type).toInt() == type) rows.push_back(row);
        return rows;
    }

    // The program block whose bytes are `program`.
    int programRow(const bytestring& program) {
        for (int row : rowsOf(programblock))
            if (document().GetBlockDataString(row) == program) return row;
        return -1;
    }

    QString text(int row, int column) { return model().index(row, column).data().toString(); }

    void doubleClick(int row) {
        QTableView* view = form.ListView();
        const QRect cell = view->visualRect(model().index(row, TBlockListModel::bc_type));
        // A double click as the window system delivers it: a press, then the double click.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    // Lets the window recompute its command states as it does when idle.
    static void idle() { QCoreApplication::processEvents(); }

    test::TRecordingUserInterface ui;
    TFileListForm form{ui};
    test::TTempFolder folder{"qw_filelist_"};
    TTape tape = smallTape();
    bytestring editor;
    bool storable = true;
    std::vector<int> opened;
};

TEST_F(FileListFormTest, ColumnsHaveTheirTitlesAndWidths) {
    struct TCase {
        int column;
        const char* title;
        int width;
    };
    const TCase cases[] = {
        {TBlockListModel::bc_number, "No.:", 75},          {TBlockListModel::bc_type, "Block type/name:", 180},
        {TBlockListModel::bc_info, "Additional info:", 180}, {TBlockListModel::bc_length, "Length:", 60},
        {TBlockListModel::bc_address, "Address:", 60},     {TBlockListModel::bc_skip, "Skip:", 60},
        {TBlockListModel::bc_expand, "Expand:", 60},       {TBlockListModel::bc_crc, "CRC:", 90},
        {TBlockListModel::bc_pause, "Pause:", 80},
    };
    ASSERT_EQ(model().columnCount(), static_cast<int>(std::size(cases)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(model().headerData(c.column, Qt::Horizontal).toString(), QString::fromLatin1(c.title));
        EXPECT_EQ(TBlockListModel::ColumnWidth(c.column), c.width);
        if (c.column != TBlockListModel::bc_info) {
            EXPECT_EQ(form.ListView()->columnWidth(c.column), c.width);
        }
    }
}

TEST_F(FileListFormTest, DescriptionColumnTakesTheFreeWidth) {
    QTableView* view = form.ListView();
    const auto columnsWidth = [view] {
        int width = 0;
        for (int column = 0; column < TBlockListModel::kColumnCount; ++column) width += view->columnWidth(column);
        return width;
    };
    for (const int windowWidth : {1100, 1400}) {
        SCOPED_TRACE(windowWidth);
        form.resize(windowWidth, 400);
        idle();
        EXPECT_EQ(columnsWidth(), view->viewport()->width());
        EXPECT_GT(view->columnWidth(TBlockListModel::bc_info), TBlockListModel::ColumnWidth(TBlockListModel::bc_info));
    }
}

TEST_F(FileListFormTest, EnterOpensTheBlockAtTheCursor) {
    QTableView* view = form.ListView();
    form.activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const int two = programRow(tape.programTwo);
    form.SetSelection({two});
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(form.Control().CurrentBlock(), two);
    EXPECT_EQ(opened, std::vector<int>{two});
    const int one = programRow(tape.programOne);
    form.SetSelection({one});
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.Control().CurrentBlock(), one);
}

TEST_F(FileListFormTest, UndoAndRedoTakeBackBlockCommandsFromTheList) {
    QTableView* view = form.ListView();
    form.activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    idle();
    EXPECT_FALSE(form.UndoAction()->isEnabled());
    EXPECT_FALSE(form.RedoAction()->isEnabled());
    EXPECT_EQ(form.UndoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(form.RedoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));

    const int rows = model().rowCount();
    const int code = rowsOf(tapebyteheader).at(0);
    form.SetSelection({code});
    form.UpdateActions();
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(model().rowCount(), rows - 1);
    idle();
    EXPECT_TRUE(form.UndoAction()->isEnabled());
    EXPECT_EQ(form.UndoAction()->toolTip(), "Undo Delete blocks");

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model().rowCount(), rows);
    EXPECT_EQ(document().GetBlockType(code), tapebyteheader);
    idle();
    EXPECT_FALSE(form.UndoAction()->isEnabled());
    EXPECT_TRUE(form.RedoAction()->isEnabled());

    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model().rowCount(), rows - 1);
    idle();
    form.UndoAction()->trigger();
    EXPECT_EQ(model().rowCount(), rows);
    // The open block stayed open throughout.
    EXPECT_EQ(form.Control().CurrentBlock(), programRow(tape.programOne));
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileListFormTest, RowsShowTheBlockNumberAndDescriptorFields) {
    ASSERT_EQ(model().rowCount(), document().GetBlockCount());
    for (int row = 0; row < model().rowCount(); ++row) {
        SCOPED_TRACE(row);
        const TBlockRow block = document().GetBlockRow(row);
        EXPECT_EQ(text(row, TBlockListModel::bc_number).toStdString(), block.caption);
        for (int column = 1; column < TBlockListModel::kColumnCount; ++column)
            EXPECT_EQ(text(row, column).toStdString(), block.columns[static_cast<std::size_t>(column - 1)]) << column;
    }
    // The tape's own blocks, found by what they hold.
    const int one = programRow(tape.programOne);
    const int two = programRow(tape.programTwo);
    ASSERT_GE(one, 0);
    ASSERT_GT(two, one);
    EXPECT_EQ(text(one, TBlockListModel::bc_length).toInt(), static_cast<int>(tape.programOne.size()));
    EXPECT_EQ(text(two, TBlockListModel::bc_length).toInt(), static_cast<int>(tape.programTwo.size()));
    const std::vector<int> headers = rowsOf(tapeprogramheader);
    const std::vector<int> lineHeaders = rowsOf(tapeprogramlineheader);
    ASSERT_EQ(headers.size(), 1u);
    ASSERT_EQ(lineHeaders.size(), 1u);
    EXPECT_TRUE(text(headers[0], TBlockListModel::bc_type).contains("ONE"));
    EXPECT_TRUE(text(lineHeaders[0], TBlockListModel::bc_type).contains("TWO"));
    EXPECT_TRUE(text(lineHeaders[0], TBlockListModel::bc_type).contains("20"));
    EXPECT_EQ(rowsOf(tapebyteheader).size(), 1u);
}

TEST_F(FileListFormTest, CurrentRowIsYellowAndMarkedEditableRowsAreNotGrey) {
    const int current = form.Control().CurrentBlock();
    ASSERT_EQ(current, programRow(tape.programOne));  // the first editable block
    EXPECT_EQ(form.Selection(), std::vector<int>{current});
    for (int row = 0; row < model().rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex first = model().index(row, 0);
        const bool isCurrent = row == current;
        const blocktypes type = document().GetBlockType(row);
        const bool editable = type == programblock || type == varsblock;
        EXPECT_EQ(first.data(TBlockListModel::br_current).toBool(), isCurrent);
        EXPECT_EQ(first.data(TBlockListModel::br_editable).toBool(), editable);
        for (int column = 0; column < TBlockListModel::kColumnCount; ++column) {
            const QVariant background = model().index(row, column).data(Qt::BackgroundRole);
            if (isCurrent)
                EXPECT_EQ(background.value<QBrush>().color(), QColor(Qt::yellow)) << column;
            else
                EXPECT_FALSE(background.isValid()) << column;
            const QVariant foreground = model().index(row, column).data(Qt::ForegroundRole);
            EXPECT_EQ(foreground.isValid() && foreground.value<QBrush>().color() == QColor(Qt::gray), !editable)
                << column;
        }
        // The first column's picture: the marker slot, then the type icon.
        const QPixmap picture = first.data(Qt::DecorationRole).value<QPixmap>();
        ASSERT_EQ(picture.size(), QSize(2 * kBlockIconSize, kBlockIconSize));
        const QImage image = picture.toImage();
        bool markerDrawn = false;
        for (int y = 0; y < kBlockIconSize; ++y)
            for (int x = 0; x < kBlockIconSize; ++x) markerDrawn = markerDrawn || qAlpha(image.pixel(x, y)) != 0;
        EXPECT_EQ(markerDrawn, isCurrent);
        EXPECT_EQ(image.copy(kBlockIconSize, 0, kBlockIconSize, kBlockIconSize),
                  BlockTypePixmap(type).toImage().convertToFormat(image.format()));
    }
}

TEST_F(FileListFormTest, DoubleClickMakesTheRowCurrentThroughTheControl) {
    const int one = programRow(tape.programOne);
    const int two = programRow(tape.programTwo);
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);

    doubleClick(two);
    EXPECT_EQ(form.Control().CurrentBlock(), two);
    EXPECT_EQ(opened, std::vector<int>{two});
    EXPECT_EQ(editor, tape.programTwo);
    EXPECT_EQ(form.Selection(), std::vector<int>{two});
    EXPECT_TRUE(model().index(two, 0).data(TBlockListModel::br_current).toBool());
    EXPECT_FALSE(model().index(one, 0).data(TBlockListModel::br_current).toBool());
    // Both rows were redrawn.
    std::set<int> redrawn;
    for (const QList<QVariant>& signal : changed)
        for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row) redrawn.insert(row);
    EXPECT_TRUE(redrawn.count(one));
    EXPECT_TRUE(redrawn.count(two));

    // The current block again: nothing happens.
    doubleClick(two);
    EXPECT_EQ(opened, std::vector<int>{two});

    // The editor cannot be stored: the old block stays current, the error box shows.
    storable = false;
    doubleClick(one);
    EXPECT_EQ(form.Control().CurrentBlock(), two);
    EXPECT_EQ(opened, std::vector<int>{two});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, form.Control().WriteBackErrorText(two));
    EXPECT_TRUE(model().index(two, 0).data(TBlockListModel::br_current).toBool());
}

TEST_F(FileListFormTest, CopyAndPasteGoThroughTheSystemClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("plain text"));
    idle();
    EXPECT_FALSE(form.PasteAction()->isEnabled());

    const int two = programRow(tape.programTwo);
    const int header = rowsOf(tapeprogramlineheader).at(0);
    form.SetSelection({header, two});
    form.UpdateActions();
    ASSERT_TRUE(form.CopyAction()->isEnabled());
    form.CopyAction()->trigger();
    const QMimeData* mime = clipboard->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat(blockClipboardMimeType));
    EXPECT_TRUE(form.PasteAction()->isEnabled());

    // Pasting at the first row inserts both blocks there and selects them.
    const int before = model().rowCount();
    const bytestring bytesBefore = document().GetBlockDataString(before - 1);
    form.SetSelection({0});
    form.PasteAction()->trigger();
    ASSERT_EQ(model().rowCount(), before + 2);
    EXPECT_EQ(form.Selection(), (std::vector<int>{0, 1}));
    EXPECT_EQ(document().GetBlockType(0), tapeprogramlineheader);
    EXPECT_EQ(document().GetBlockType(1), programblock);
    EXPECT_EQ(document().GetBlockDataString(1), tape.programTwo);
    EXPECT_EQ(document().GetBlockDataString(before + 1), bytesBefore);
    // The open block moved down with the rest.
    EXPECT_EQ(form.Control().CurrentBlock(), programRow(tape.programOne));

    clipboard->clear();
    idle();
    EXPECT_FALSE(form.PasteAction()->isEnabled());
}

TEST_F(FileListFormTest, ClipboardKeysWorkInTheList) {
    QTableView* view = form.ListView();
    form.activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QGuiApplication::clipboard()->clear();
    form.SetSelection({rowsOf(tapebyteheader).at(0)});
    form.UpdateActions();

    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(blockClipboardMimeType));

    const int before = model().rowCount();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_LT(model().rowCount(), before);
}

TEST_F(FileListFormTest, DeletingTheEditedBlockIsRefused) {
    const int current = form.Control().CurrentBlock();
    const int header = current - 1;  // the header of program ONE
    const int last = model().rowCount() - 1;
    struct TCase {
        std::vector<int> selection;
        bool deletable;
    };
    const TCase cases[] = {
        {{current}, false},
        {{header, current + 1}, false},  // the current block lies in the span
        {{header}, true},
        {{last}, true},
        {{}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selection));
        form.SetSelection(c.selection);
        idle();
        EXPECT_EQ(form.DeleteAction()->isEnabled(), c.deletable);
        EXPECT_EQ(form.CutAction()->isEnabled(), c.deletable);
    }

    // The control's refusal reaches the caller's interface and leaves the list alone.
    const int rows = model().rowCount();
    EXPECT_FALSE(form.Control().DeleteBlocks({header, current}));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kEditedBlockDeleteMessage});
    EXPECT_EQ(model().rowCount(), rows);
    EXPECT_EQ(form.Control().CurrentBlock(), current);

    // Blocks before the current one go, and the current index follows.
    const int two = programRow(tape.programTwo);
    form.SetSelection({0, header});
    idle();
    ASSERT_TRUE(form.DeleteAction()->isEnabled());
    form.DeleteAction()->trigger();
    EXPECT_EQ(model().rowCount(), rows - 2);
    EXPECT_EQ(form.Control().CurrentBlock(), current - 2);
    EXPECT_EQ(programRow(tape.programTwo), two - 2);
    EXPECT_TRUE(model().index(current - 2, 0).data(TBlockListModel::br_current).toBool());
    EXPECT_TRUE(form.Selection().empty());
}

TEST_F(FileListFormTest, CommandStatesFollowTheSelectionWhenIdle) {
    const int last = model().rowCount() - 1;
    struct TCase {
        std::vector<int> selection;
        bool copy, moveUp, moveDown;
    };
    const TCase cases[] = {
        {{}, false, false, false},
        {{0}, true, false, true},
        {{last}, true, true, false},
        {{last - 1, last}, true, true, false},
        {{0, last}, true, false, false},  // not one run
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selection));
        form.SetSelection(c.selection);
        idle();
        EXPECT_EQ(form.CopyAction()->isEnabled(), c.copy);
        EXPECT_EQ(form.MoveUpAction()->isEnabled(), c.moveUp);
        EXPECT_EQ(form.MoveDownAction()->isEnabled(), c.moveDown);
        EXPECT_FALSE(form.ExplodeAction()->isEnabled());
    }
    // This host shows the Timex and IFLI screen commands without offering them.
    EXPECT_TRUE(form.CreateTimexScreensAction()->isVisible());
    EXPECT_FALSE(form.CreateTimexScreensAction()->isEnabled());
    EXPECT_TRUE(form.CreateIfliScreensAction()->isVisible());
    EXPECT_FALSE(form.CreateIfliScreensAction()->isEnabled());
}

// Rename is offered for one header with a file name; the new name goes into the header.
TEST_F(FileListFormTest, RenameGivesTheSelectedHeaderANewName) {
    const int header = rowsOf(tapeprogramheader).front();
    form.SetSelection({header + 1});
    idle();
    EXPECT_FALSE(form.RenameAction()->isEnabled());
    form.SetSelection({header});
    idle();
    ASSERT_TRUE(form.RenameAction()->isEnabled());
    QString asked;
    form.OnAskName = [&asked](const QString& current) -> std::optional<QString> {
        asked = current;
        return QStringLiteral("renamed");
    };
    form.RenameAction()->trigger();
    EXPECT_EQ(asked, QStringLiteral("ONE"));
    EXPECT_EQ(document().GetDescription1(header), "PROGR \"renamed\"");
    EXPECT_EQ(document().GetBlockData(header).substr(1, 10), "renamed   ");
    EXPECT_EQ(form.Selection(), std::vector<int>{header});
}

TEST_F(FileListFormTest, MovedBlocksStaySelected) {
    const int last = model().rowCount() - 1;
    const blocktypes lastType = document().GetBlockType(last);
    const bytestring lastData = document().GetBlockDataString(last);
    form.SetSelection({last});
    idle();
    ASSERT_TRUE(form.MoveUpAction()->isEnabled());
    form.MoveUpAction()->trigger();
    const std::vector<int> selection = form.Selection();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_LT(selection[0], last);
    EXPECT_EQ(document().GetBlockType(selection[0]), lastType);
    EXPECT_EQ(document().GetBlockDataString(selection[0]), lastData);
}

TEST_F(FileListFormTest, ModelFollowsDocumentChanges) {
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
    const int row = rowsOf(tapebyteheader).at(0);

    // A field of one row: that row is redrawn, nothing reset.
    document().SetDescription2(row, "changed");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), row);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), row);
    EXPECT_EQ(text(row, TBlockListModel::bc_info), QStringLiteral("changed"));

    // Inside an update bracket nothing shows until it closes; a new block resets the rows.
    const int rows = model().rowCount();
    document().BeginUpdate();
    document().AddEmptyBlock(varsblock);
    EXPECT_EQ(model().rowCount(), rows);
    EXPECT_EQ(reset.count(), 0);
    document().EndUpdate();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model().rowCount(), rows + 1);
    EXPECT_EQ(model().index(rows, 0).data(TBlockListModel::br_type).toInt(), varsblock);
}

TEST_F(FileListFormTest, ColumnWidthsSurviveAReset) {
    form.ListView()->setColumnWidth(TBlockListModel::bc_type, 123);
    form.SetSelection({model().rowCount() - 1});
    idle();
    form.DeleteAction()->trigger();
    EXPECT_EQ(form.ListView()->columnWidth(TBlockListModel::bc_type), 123);
    EXPECT_EQ(form.ListView()->columnWidth(TBlockListModel::bc_crc), TBlockListModel::ColumnWidth(TBlockListModel::bc_crc));
}

TEST_F(FileListFormTest, ProgramHeaderComesFromTheComposer) {
    const int rows = model().rowCount();
    QString caption;
    QTimer::singleShot(0, &form, [&] {
        TBlockComposerForm* composer = form.Composer();
        caption = composer->windowTitle();
        composer->TypeBox()->setCurrentIndex(1);
        composer->NameEdit()->setText(QStringLiteral("NEWPROG"));
        composer->LineBox()->setValue(20);
        composer->accept();
    });
    form.CreateProgramHeaderAction()->trigger();
    EXPECT_EQ(caption, QString::fromLatin1(kAddProgramHeaderCaption));
    ASSERT_EQ(model().rowCount(), rows + 1);
    EXPECT_EQ(document().GetBlockType(rows), tapeprogramlineheader);
    EXPECT_TRUE(text(rows, TBlockListModel::bc_type).contains("NEWPROG"));

    // Cancelled: nothing is added.
    QTimer::singleShot(0, &form, [&] { form.Composer()->reject(); });
    form.CreateProgramHeaderAction()->trigger();
    EXPECT_EQ(model().rowCount(), rows + 1);

    // A program block is appended, becomes current and is selected.
    form.CreateProgramBlockAction()->trigger();
    ASSERT_EQ(model().rowCount(), rows + 2);
    EXPECT_EQ(form.Control().CurrentBlock(), rows + 1);
    EXPECT_EQ(form.Selection(), std::vector<int>{rows + 1});
    EXPECT_TRUE(model().index(rows + 1, 0).data(TBlockListModel::br_current).toBool());
}

TEST_F(FileListFormTest, ClosingRaisesOnWindowClose) {
    int closed = 0;
    form.OnWindowClose = [&] { ++closed; };
    form.close();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(form.isHidden());
}

// ---- Loading and the progress bar ----

TEST(FileListFormLoad, ProgressBarShowsOnlyWhileLoading) {
    test::TTempFolder folder{"qw_filelist_"};
    const std::string tapePath = folder.Write("small.tap", smallTape().bytes);
    const std::string brokenPath = folder.Write("broken.tap", bytestring("\x05\x00\x00", 3));
    struct TCase {
        const char* name;
        std::string path;
        bool loads;
    };
    const TCase cases[] = {
        {"tape", tapePath, true},
        {"broken tape", brokenPath, false},
        {"missing file", (folder.Path() / "missing.tap").string(), false},
        {"no name", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TRecordingUserInterface ui;
        TFileListForm form(ui);
        form.Control().OnIsEditable = [](blocktypes type, std::string_view, const TBlockInfo&, int) {
            return type == programblock;
        };
        form.Control().OnLoadContent = [](blocktypes, std::string_view, const TBlockInfo&) { return true; };
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.ProgressBar()->isHidden());
        bool shownWhileLoading = false;
        QObject::connect(form.ProgressBar(), &QProgressBar::valueChanged, &form,
                         [&] { shownWhileLoading = shownWhileLoading || !form.ProgressBar()->isHidden(); });
        EXPECT_EQ(form.LoadContainerFile(QString::fromStdString(c.path), false), c.loads);
        EXPECT_TRUE(form.ProgressBar()->isHidden());
        if (!c.path.empty()) {
            EXPECT_TRUE(shownWhileLoading);
        }
        EXPECT_EQ(form.Model().rowCount(), form.Control().Document().GetBlockCount());
        if (!c.loads) {
            EXPECT_EQ(form.Model().rowCount(), 0);
        }
        // Progress never reaches the caller's interface; the information line stays.
        EXPECT_EQ(ui.progressOpen, 0);
        EXPECT_TRUE(ui.positions.empty());
        EXPECT_EQ(form.InfoLine()->text(), QStringLiteral("Double-click to change current block"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("File window ..."));
        EXPECT_EQ(form.objectName(), QStringLiteral("FileWindow"));
    }
}

// ---- The program header composer ----

TEST(BlockComposer, OffersTheHeaderTypesOfAFileKind) {
    struct TCase {
        filetypes kind;
        int nameLength;
    };
    const TCase cases[] = {{luntertapefile, 10}, {microdrivefile, 10}, {dskfile, 12}, {trdfile, 8}, {mgtfile, 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const TBlockArray types = TBlockListControl::ProgramHeaderTypes(c.kind);
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(HeaderNameLength(types), c.nameLength);
        TBlockComposerForm composer;
        composer.Setup(QStringLiteral("Add program header..."), types, HeaderNameLength(types));
        EXPECT_EQ(composer.windowTitle(), QStringLiteral("Add program header..."));
        ASSERT_EQ(composer.TypeBox()->count(), 2);
        EXPECT_EQ(composer.TypeBox()->itemText(0), QStringLiteral("Program"));
        EXPECT_EQ(composer.TypeBox()->itemText(1), QStringLiteral("Program with autostart LINE"));
        EXPECT_EQ(composer.NameEdit()->maxLength(), c.nameLength);

        // The plain header: no line, whatever the line box holds.
        composer.LineBox()->setValue(55);
        EXPECT_FALSE(composer.LineBox()->isEnabled());
        std::optional<THeaderChoice> choice = composer.Choice();
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->type, types[0]);
        EXPECT_EQ(choice->line, 0);

        // The LINE header: the line counts; typed names stop at the format's length.
        composer.TypeBox()->setCurrentIndex(1);
        EXPECT_TRUE(composer.LineBox()->isEnabled());
        QTest::keyClicks(composer.NameEdit(), QStringLiteral("ABCDEFGHIJKLMNOP"));
        choice = composer.Choice();
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->type, types[1]);
        EXPECT_EQ(choice->line, 55);
        EXPECT_EQ(choice->name, std::string("ABCDEFGHIJKLMNOP").substr(0, static_cast<std::size_t>(c.nameLength)));
    }
}

TEST(BlockComposer, LineStaysWithinItsRangeAndSetupStartsAfresh) {
    TBlockComposerForm composer;
    const TBlockArray types{tapeprogramheader, tapeprogramlineheader};
    composer.Setup(QStringLiteral("x"), types, 10);
    composer.TypeBox()->setCurrentIndex(1);
    composer.LineBox()->setValue(12345);
    EXPECT_EQ(composer.LineBox()->value(), kMaxAutostartLine);
    composer.NameEdit()->setText(QStringLiteral("OLD"));

    composer.Setup(QStringLiteral("y"), types, 10);
    EXPECT_EQ(composer.TypeBox()->currentIndex(), 0);
    EXPECT_TRUE(composer.NameEdit()->text().isEmpty());
    EXPECT_EQ(composer.LineBox()->value(), 0);
    EXPECT_FALSE(composer.LineBox()->isEnabled());

    // Nothing offered: no choice, OK disabled.
    composer.Setup(QStringLiteral("z"), {}, 10);
    EXPECT_FALSE(composer.Choice());
    EXPECT_FALSE(composer.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST(BlockComposer, ExecuteGivesTheChoiceOnOkAndNothingOnCancel) {
    TBlockComposerForm composer;
    const TBlockArray types{tapeprogramheader, tapeprogramlineheader};
    QTimer::singleShot(0, &composer, [&] {
        composer.NameEdit()->setText(QStringLiteral("HELLO"));
        composer.Buttons()->button(QDialogButtonBox::Ok)->click();
    });
    const std::optional<THeaderChoice> choice = composer.Execute(QStringLiteral("Add"), types, 10);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->type, tapeprogramheader);
    EXPECT_EQ(choice->name, "HELLO");

    QTimer::singleShot(0, &composer, [&] { composer.Buttons()->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_FALSE(composer.Execute(QStringLiteral("Add"), types, 10));
}

// ---- Block icons ----

TEST(BlockIcons, TypesBelongToTheirFamilies) {
    using F = TBlockIconFamily;
    struct TCase {
        blocktypes type;
        F family;
    };
    const TCase cases[] = {
        {noblock, F::bf_unknown},
        {tapeprogramheader, F::bf_header},
        {tapeprogramlineheader, F::bf_header},
        {tapebyteheader, F::bf_header},
        {dskprogramheader, F::bf_header},
        {mgtexecuteheader, F::bf_header},
        {tapenumheader, F::bf_array},
        {trdalphaheader, F::bf_array},
        {programblock, F::bf_program},
        {standardloader, F::bf_program},
        {varsblock, F::bf_variables},
        {mcodeblock, F::bf_code},
        {standardblock, F::bf_code},
        {screensblock, F::bf_screen},
        {ifliscreensblock, F::bf_screen},
        {ctileblock, F::bf_screen},
        {rampage0block, F::bf_memory},
        {rampage63block, F::bf_memory},
        {tzxsnapshotblock, F::bf_memory},
        {reg1info, F::bf_info},
        {hardwaretype, F::bf_info},
        {tzxtextblock, F::bf_text},
        {tzxarchiveblock, F::bf_text},
        {tzxturbodata, F::bf_pulses},
        {tzxpuredata, F::bf_pulses},
        {tzxgeneralizeddata, F::bf_pulses},
        {cswrecordingblock, F::bf_pulses},
        {tzxpauseblock, F::bf_tapeflow},
        {tzxloopstartblock, F::bf_tapeflow},
        {tzxgroupstartblock, F::bf_group},
        {metablock, F::bf_group},
        {dskformat_180k_plus3, F::bf_disk},
        {commondisksectorinfo, F::bf_disk},
        {trdformat_ss40tracks, F::bf_disk},
        {brokenblock, F::bf_broken},
        {fragmentblock, F::bf_broken},
        {static_cast<blocktypes>(blocktypeCount), F::bf_unknown},
        {static_cast<blocktypes>(0xFFFF), F::bf_unknown},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BlockIconFamily(c.type), c.family) << static_cast<int>(c.type);
}

TEST(BlockIcons, EveryFamilyHasItsOwnPicture) {
    std::vector<QImage> pictures;
    for (int family = 0; family < kBlockIconFamilyCount; ++family) {
        SCOPED_TRACE(family);
        const QImage image = BlockFamilyImage(static_cast<TBlockIconFamily>(family));
        ASSERT_EQ(image.size(), QSize(kBlockIconSize, kBlockIconSize));
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) != 0;
        EXPECT_GT(drawn, 40);  // a readable picture, not a speck
        for (const QImage& other : pictures) EXPECT_NE(image, other);
        pictures.push_back(image);
    }
    std::vector<QImage> commands;
    for (TBlockCommandIcon command :
         {TBlockCommandIcon::ci_copy, TBlockCommandIcon::ci_cut, TBlockCommandIcon::ci_paste,
          TBlockCommandIcon::ci_delete, TBlockCommandIcon::ci_movedown, TBlockCommandIcon::ci_moveup,
          TBlockCommandIcon::ci_explode, TBlockCommandIcon::ci_compose, TBlockCommandIcon::ci_bytes,
          TBlockCommandIcon::ci_pulses, TBlockCommandIcon::ci_header, TBlockCommandIcon::ci_attributes}) {
        const QImage image = BlockCommandImage(command);
        EXPECT_EQ(image.size(), QSize(kBlockIconSize, kBlockIconSize));
        for (const QImage& other : commands) EXPECT_NE(image, other);
        commands.push_back(image);
    }
    // Every type has an icon.
    for (int type = 0; type < blocktypeCount; ++type)
        EXPECT_FALSE(BlockTypeIcon(static_cast<blocktypes>(type)).isNull()) << type;
}

}  // namespace
}  // namespace qw
