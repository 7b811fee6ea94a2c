// The block tools' dialogs over a block list: the byte editor, the pulse sequence editor and
// the data block composer, each changing the document as one undo step.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/blocklist.h"
#include "library/disks/fileheaders.h"
#include "library/tap.h"
#include "support/recording_ui.h"
#include "support/tape_fixtures.h"
#include "support/temp_folder.h"
#include "windows/blocklistmodel.h"
#include "windows/byteeditorform.h"
#include "windows/datablockcomposerform.h"
#include "windows/fileattributesform.h"
#include "windows/headerchangerform.h"
#include "windows/filelistform.h"
#include "windows/pulsesequenceform.h"

namespace qw {
namespace {

using test::TapeHeader;
using test::TapRecord;

// A byte as the byte editor shows it: "0Ah".
QString Hex(int value) { return QString::number(value, 16).toUpper().rightJustified(2, '0') + "h"; }

// A control over a tape: 0, 1 file information, 2 bytes header "code", 3 its 4 bytes,
// 4 a broken data block.
class BlockToolForms : public testing::Test {
protected:
    BlockToolForms() : control(ui) {
        control.OnGetFileKind = [] { return luntertapefile; };
        const bytestring tap = TapRecord(0, TapeHeader(3, "code", 4, 40000, 32768)) +
                               TapRecord(255, bytesOf({1, 2, 3, 4})) + TapRecord(255, "xyz", 0x11);
        EXPECT_NE(LoadContainerDocument(control.Document(), tap, "t.tap", ui), invalidfile);
    }

    test::TRecordingUserInterface ui;
    TBlockListControl control;
};

TEST_F(BlockToolForms, ByteEditorTypesFindsAndShowsTheChecksum) {
    TByteEditorForm form;
    ASSERT_TRUE(form.Setup(control, 3));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Byte editor - [0004] Standard data"));
    EXPECT_EQ(form.ChecksumLabel()->text(), "Flag FFh, checksum " + Hex(255 ^ 1 ^ 2 ^ 3 ^ 4));
    form.View()->setFocus();
    QTest::keyClicks(form.View(), "4142");
    EXPECT_EQ(form.View()->Editor().Bytes(), bytesOf({0x41, 0x42, 3, 4}));
    // Insert mode and the character pane.
    QTest::keyClick(form.View(), Qt::Key_Insert);
    QTest::keyClick(form.View(), Qt::Key_Tab);
    QTest::keyClicks(form.View(), "Z");
    EXPECT_EQ(form.View()->Editor().Bytes(), bytesOf({0x41, 0x42, 'Z', 3, 4}));
    EXPECT_NE(form.StatusLabel()->text().indexOf("5 bytes, changed"), -1) << form.StatusLabel()->text().toStdString();
    QTest::keyClick(form.View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.View()->Editor().Bytes(), bytesOf({0x41, 0x42, 3, 4}));

    form.FindEdit()->setText("03 04");
    EXPECT_TRUE(form.FindNext(true));
    EXPECT_EQ(form.View()->Editor().SelectionStart(), 2);
    form.FindEdit()->setText("05");
    EXPECT_FALSE(form.FindNext(true));
    EXPECT_NE(form.StatusLabel()->text().indexOf("Not found: 05"), -1);
    form.FindEdit()->setText("0G");
    EXPECT_FALSE(form.FindNext(true));
    form.OffsetEdit()->setText("0x9");
    EXPECT_FALSE(form.GoToOffset());
    EXPECT_NE(form.StatusLabel()->text().indexOf("No offset 0x9 in 4 bytes"), -1);
    form.OffsetEdit()->setText("1");
    EXPECT_TRUE(form.GoToOffset());
    EXPECT_EQ(form.View()->Editor().Caret(), 1);
    EXPECT_EQ(form.ChecksumLabel()->text(), "Flag FFh, checksum " + Hex(255 ^ 0x41 ^ 0x42 ^ 3 ^ 4));

    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(control.Document().GetBlockData(3), bytesOf({0x41, 0x42, 3, 4}));
    EXPECT_EQ(control.History().UndoCaption(), "Edit bytes");
}

TEST_F(BlockToolForms, ByteEditorOffersToCorrectABrokenChecksum) {
    TByteEditorForm form;
    ASSERT_TRUE(form.Setup(control, 4));
    EXPECT_FALSE(form.CorrectChecksumBox()->isHidden());
    EXPECT_EQ(form.ChecksumLabel()->text(), "Flag FFh, stored checksum 11h (right: " + Hex(255 ^ 'x' ^ 'y' ^ 'z') + ")");
    // Nothing changed: nothing to apply.
    EXPECT_FALSE(form.Apply());
    form.CorrectChecksumBox()->setChecked(true);
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(control.Document().GetBlockType(4), standardblock);

    // The header's bytes: its description follows them.
    ASSERT_TRUE(form.Setup(control, 2));
    EXPECT_TRUE(form.CorrectChecksumBox()->isHidden());
    form.View()->Editor().MoveTo(1);
    form.View()->Editor().OverwriteBytes("CODE");
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(control.Document().GetDescription1(2), "BYTES \"CODE\" CODE 40000,4");
}

TEST_F(BlockToolForms, ByteEditorOnlyShowsBytesItCannotChange) {
    control.Document().AddFormattedBlock(dskbyteheader, {"CODE.BIN", 32768, 3, "..."}, bytestring(140, 'x'), 140, -1);
    TByteEditorForm form;
    ASSERT_TRUE(form.Setup(control, 5));
    EXPECT_FALSE(form.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
    QTest::keyClicks(form.View(), "00");
    EXPECT_EQ(form.View()->Editor().Bytes(), bytestring(140, 'x'));
    EXPECT_EQ(form.ChecksumLabel()->text(), QStringLiteral("No tape record: no checksum"));
}

TEST_F(BlockToolForms, PulseEditorEditsPairsAndShowsTheTotals) {
    control.OnGetFileKind = [] { return tzxfile; };
    control.Document().AddInfoBlock(tzxpuretone, {3000, 2168});
    control.Document().AddInfoBlock(tzxgenericpulses, {"667, 735"});
    TPulseSequenceForm form;
    ASSERT_TRUE(form.Setup(control, {5, 6}));
    TPulsePairModel* model = form.Model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->data(model->index(0, TPulsePairModel::pc_time), Qt::DisplayRole).toString(),
              QStringLiteral("1858.286 ms"));
    EXPECT_EQ(form.TotalsLabel()->text(), QStringLiteral("3 entries, 3002 pulses, 6505402 T-states, 1.8587 s"));
    ASSERT_TRUE(model->setData(model->index(0, TPulsePairModel::pc_count), 20, Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, TPulsePairModel::pc_length), "x", Qt::EditRole));
    model->InsertPair(3, {1000, 2});
    model->MovePair(3, 2);
    model->RemovePair(1);
    EXPECT_EQ(model->Pairs(), (std::vector<TPulsePair>{{2168, 20}, {1000, 2}, {735, 1}}));
    EXPECT_EQ(form.TotalsLabel()->text(), QStringLiteral("3 entries, 23 pulses, 46095 T-states, 0.0132 s"));
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(control.Document().GetDescription2(5), "2168 *20, 1000 *2, 735");
    EXPECT_EQ(control.History().UndoCaption(), "Edit pulses");

    // A pair the file cannot hold keeps the dialog open with the reason.
    ASSERT_TRUE(form.Setup(control, {5}));
    model->setData(model->index(0, TPulsePairModel::pc_length), 70000, Qt::EditRole);
    form.Buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(ui.texts().back(), "Pulse entry 1: the pulse length must lie in 0..65535");
    EXPECT_FALSE(form.Setup(control, {2}));  // a header: no pulses
}

TEST_F(BlockToolForms, ComposerTakesFilesAndBytesOfABlock) {
    test::TTempFolder folder;
    const std::string bin = folder.Write("loader.bin", bytestring(300, 'c'));
    const std::string bas = folder.Write("arrays.bas", "10 REM\r\nVar q: NumArray(2) = 5, 6\r\nVar t$: StrArray(3) = \"abc\"\r\n");
    TDataBlockComposerForm form;
    form.Setup(control, {2});
    EXPECT_EQ(form.PlaceBox()->currentIndex(), TDataBlockComposerForm::cp_after);
    EXPECT_FALSE(form.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("Choose a file to take the data from"));

    form.SetSourceFile(QString::fromStdString(bin));
    EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("loader"));
    form.AddressBox()->setValue(50000);
    EXPECT_TRUE(form.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("300 bytes"));
    // After the selected header's file: after its data.
    EXPECT_EQ(form.Apply(), (std::vector<int>{4, 5}));
    EXPECT_EQ(control.Document().GetDescription1(4), "BYTES \"loader\" CODE 50000,300");

    form.Setup(control, {2});
    form.SetSourceFile(QString::fromStdString(bas));
    form.KindBox()->setCurrentIndex(4);  // characters array
    ASSERT_EQ(form.ArrayBox()->count(), 1);
    EXPECT_EQ(form.ArrayBox()->itemText(0), QStringLiteral("t$()"));
    form.PlaceBox()->setCurrentIndex(TDataBlockComposerForm::cp_before);
    EXPECT_EQ(form.Apply(), (std::vector<int>{2, 3}));
    EXPECT_EQ(control.Document().GetDescription2(2), "t$();  Len:6");

    // Bytes of a block: CODE of a part of them; a SCREEN$ of the wrong size is refused.
    form.Setup(control, {5});
    ASSERT_TRUE(form.BlockSource()->isEnabled());
    form.BlockSource()->setChecked(true);
    form.OffsetBox()->setValue(1);
    form.LengthBox()->setValue(2);
    form.KindBox()->setCurrentIndex(1);
    EXPECT_FALSE(form.Buttons()->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("A SCREEN$ is 6912 bytes long, this data 2 bytes"));
    form.KindBox()->setCurrentIndex(0);
    form.NameEdit()->setText("part");
    form.PlaceBox()->setCurrentIndex(TDataBlockComposerForm::cp_end);
    const int count = control.Document().GetBlockCount();
    EXPECT_EQ(form.Apply(), (std::vector<int>{count, count + 1}));
    EXPECT_EQ(control.Document().GetBlockData(count + 1), bytesOf({2, 3}));
    EXPECT_EQ(control.History().UndoCaption(), "Compose blocks");
}

TEST_F(BlockToolForms, HeaderChangerShowsTheHeaderAndItsDataLengths) {
    THeaderChangerForm form;
    ASSERT_TRUE(form.Setup(control, {3}));  // the data: its header is changed
    EXPECT_EQ(form.HeaderIndex(), 2);
    EXPECT_EQ(form.TypeBox()->currentIndex(), 3);
    EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("code"));
    EXPECT_EQ(form.AddressBox()->value(), 40000);
    EXPECT_TRUE(form.AddressBox()->isEnabled());
    EXPECT_FALSE(form.LengthBox()->isEnabled());
    EXPECT_EQ(form.LengthBox()->value(), 4);
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("The lengths follow the 4 bytes of data after the header."));
    EXPECT_FALSE(form.Apply());  // nothing changed

    form.TypeBox()->setCurrentIndex(0);
    EXPECT_FALSE(form.AddressBox()->isEnabled());
    EXPECT_TRUE(form.LineCheck()->isEnabled());
    EXPECT_TRUE(form.ProgramLengthBox()->isEnabled());
    EXPECT_EQ(form.ProgramLengthBox()->value(), 4);
    form.LineCheck()->setChecked(true);
    form.LineBox()->setValue(100);
    form.NameEdit()->setText("loader");
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(control.Document().GetDescription1(2), "PROGR \"loader\" LINE 100");
    EXPECT_EQ(control.Document().GetBlockType(3), programblock);
    EXPECT_EQ(control.History().UndoCaption(), "Change header");

    // Now cut into a program: its program length follows the data too.
    ASSERT_TRUE(form.Setup(control, {2}));
    EXPECT_FALSE(form.ProgramLengthBox()->isEnabled());
    EXPECT_FALSE(form.Setup(control, {0}));
}

TEST(FileAttributesForm, ShowsTheFlagsOfTheFilesFamily) {
    test::TRecordingUserInterface ui;
    TBlockListControl control(ui);
    control.OnGetFileKind = [] { return dskfile; };
    TSpectrumFile& document = control.Document();
    document.AddFileKindBlocks(dskfile, "", false, 0);
    ASSERT_TRUE(AppendNewDiskBlocks(document, dskformat_180k_plus3));
    ASSERT_FALSE(control.ComposeFile({ck_code, "CODE.BIN", 32768, -1, 'a', "abc", {}}, -1).empty());
    const int header = document.GetBlockCount() - 2;

    TFileAttributesForm form;
    ASSERT_TRUE(form.Setup(control, header));
    EXPECT_TRUE(form.SystemBox()->isEnabled());
    EXPECT_TRUE(form.UserBox()->isEnabled());
    EXPECT_FALSE(form.HiddenBox()->isEnabled());  // shown, but +3DOS hides by the system flag
    EXPECT_FALSE(form.Apply());  // nothing changed
    form.ReadOnlyBox()->setChecked(true);
    form.ArchiveBox()->setChecked(true);
    form.UserBox()->setValue(7);
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(document.GetDescription2(header), "Attr:\"R.A7\"");
    EXPECT_EQ(control.History().UndoCaption(), "Change attributes");
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(document.GetDescription2(header), "Attr:\"...\"");
    EXPECT_FALSE(form.Setup(control, header + 1));  // the data
}

TEST(FileAttributesForm, DisablesWhatTheFormatHasNot) {
    struct Case {
        filetypes kind;
        blocktypes format;
        bool readOnly, system, hidden, ok;
    };
    for (const Case& c : {Case{mgtfile, mgtformat, true, false, true, true},
                          Case{trdfile, trdformat_ds80tracks, false, false, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        test::TRecordingUserInterface ui;
        TBlockListControl control(ui);
        control.OnGetFileKind = [&] { return c.kind; };
        TSpectrumFile& document = control.Document();
        document.AddFileKindBlocks(c.kind, "", false, 0);
        ASSERT_TRUE(AppendNewDiskBlocks(document, c.format));
        ASSERT_FALSE(control.ComposeFile({ck_code, "CODE", 32768, -1, 'a', "abc", {}}, -1).empty());
        const int header = document.GetBlockCount() - 2;
        TFileAttributesForm form;
        ASSERT_TRUE(form.Setup(control, header));
        EXPECT_EQ(form.ReadOnlyBox()->isEnabled(), c.readOnly);
        EXPECT_EQ(form.SystemBox()->isEnabled(), c.system);
        EXPECT_EQ(form.ArchiveBox()->isEnabled(), c.system);
        EXPECT_EQ(form.UserBox()->isEnabled(), c.system);
        EXPECT_EQ(form.HiddenBox()->isEnabled(), c.hidden);
        EXPECT_EQ(form.Buttons()->button(QDialogButtonBox::Ok)->isEnabled(), c.ok);
        if (!c.hidden) continue;
        form.HiddenBox()->setChecked(true);
        ASSERT_TRUE(form.Apply());
        EXPECT_EQ(document.GetDescription2(header), "Attr:\".H\"");
    }
}

TEST(BlockToolCommands, FollowTheSelection) {
    test::TRecordingUserInterface ui;
    TFileListForm window(ui);
    TBlockListControl& control = window.Control();
    control.Document().AddBlock(standardblock, "abc", 3, -1);
    control.Document().AddInfoBlock(tzxpuretone, {300, 2168});
    control.Document().AddInfoBlock(tzxtextblock, {"text"});
    window.Model().Refresh();
    struct Case {
        std::vector<int> selection;
        bool bytes, pulses, header;
    };
    const Case cases[] = {{{}, false, false, false},     {{0}, true, false, false}, {{1}, false, true, false},
                          {{2}, false, false, false},    {{0, 1}, false, false, false}};
    for (const Case& c : cases) {
        window.SetSelection(c.selection);
        window.UpdateActions();
        EXPECT_TRUE(window.ComposeAction()->isEnabled());
        EXPECT_EQ(window.EditBytesAction()->isEnabled(), c.bytes) << c.selection.size();
        EXPECT_EQ(window.EditPulsesAction()->isEnabled(), c.pulses) << c.selection.size();
        EXPECT_EQ(window.HeaderChangerAction()->isEnabled(), c.header) << c.selection.size();
    }
}

}  // namespace
}  // namespace qw
