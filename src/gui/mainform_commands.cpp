// The main window's commands on the editor and their states.
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

#include "common/safefile.h"
#include "editor/currentobject.h"
#include "gui/mainform.h"
#include "gui/printing.h"
#include "library/dispatch.h"
#include "platform/clipboard.h"
#include "windows/charactergridform.h"
#include "windows/patterneditform.h"
#include "windows/selectfontform.h"

namespace qw {

// Recomputes the enabled and checked state of the commands named below from the hosting mode, the
// document's mode, the state at the caret and whether anything is unsaved. It then passes the
// token set to the virtual keyboard and switches the Ctrl shortcuts. It returns at once while
// there is no editor view, since every step reads it.
void TMainForm::UpdateCommands() {
    if (!editor_) return;
    TEditor& editor = editor_->Editor();
    const bool dialog = hosting_ == THostingMode::hm_dialog;
    const bool text = document_.Mode() == em_text;
    TLineState state;
    // When the caret's state is not known, each style check below comes out unchecked, so no marks
    // from an earlier caret position remain.
    const bool known = editor.StateAtCaret(state);
    // Action's result is used without a test, so every name passed to these two helpers must be a
    // command registered under that object name.
    const auto enable = [this](const char* name, bool on) { Action(QString::fromLatin1(name))->setEnabled(on); };
    const auto check = [this](const char* name, bool on) { Action(QString::fromLatin1(name))->setChecked(on); };

    // Files.
    enable("FileNewAction", !dialog);
    enable("FileOpenAction", !dialog);
    enable("FileSaveAsAction", !dialog);
    // In dialog mode all four file commands are off; outside it, Save is offered only while the
    // editor or the open file's blocks have unsaved changes.
    enable("FileSaveAction", !dialog && Modified());
    // The title's marker and the status line show whether the file has unsaved changes: the
    // editor's, or those of the open file's blocks.
    setWindowModified(Modified());
    editor_->ShowModified(Modified());
    enable("ShowFileAction", !dialog && containerMode_);
    // The whole last used submenu is disabled while its list is empty, rather than showing an
    // empty menu.
    lastUsedMenu_->menuAction()->setEnabled(!dialog && !settings_.lastUsedFiles.Empty());
    // Run file needs either unsaved content or a file name that can be saved.
    enable("RunFileAction", !dialog && (Modified() || fileName_.Saveable()));
    enable("SendToBrickmereAction", !text && containerMode_);
    enable("SendToGlimmerdAction", !text && containerMode_);

    // Editing.
    enable("searchlinenumberAction", !text);
    // The edit commands follow the block before the caret: a transparent block enables only the
    // transparent one, a coloured block only the coloured one, and with no block both are off.
    const std::optional<TBlockItem> block = editor.BlockBeforeCaret();
    enable("EditTransparentBlockAction", block && !block->coloured);
    enable("EditColouredBlockAction", block && block->coloured);
    // Outside Text mode `numbered` is false, so the two autonumber commands are unchecked as well
    // as disabled there.
    const bool numbered = text && editor.CaretLineNumbered();
    enable("AutonumerateStartAction", text);
    enable("AutonumerateAction", text);
    check("AutonumerateStartAction", numbered);
    check("AutonumerateAction", numbered);

    // Styles: the check marks show the style at the caret; in Basic and Vars mode only Small
    // (the document's base style) is offered.
    enable("FontAction", text);
    // Pairs each style command with its bit in state.style. For example, with italic and bold set
    // at the caret in Text mode, ItalicAction and BoldAction are checked and the other four are
    // unchecked.
    const struct {
        const char* name;
        std::uint8_t bit;
    } styles[] = {{"ItalicAction", st_italic}, {"UnderlineAction", st_underline}, {"BoldAction", st_bold},
                  {"WideAction", st_wide},     {"UpperTextAction", st_high},      {"LowerTextAction", st_low}};
    for (const auto& style : styles) {
        enable(style.name, text);
        check(style.name, text && known && (state.style & style.bit) != 0);
    }
    enable("NormalTextAction", text);
    // In Text mode Small follows the caret's st_small bit; in Basic and Vars mode it shows the
    // document's BasicSmall setting wherever the caret is.
    check("SmallAction", text ? known && (state.style & st_small) != 0 : document_.BasicSmall());
    // Inverse is checked in every mode, whenever the caret's state is known and inverse.
    check("InverseAction", known && state.inverse);

    // Basic.
    enable("BasicFontAction", !text);
    enable("RenumberAction", document_.Mode() == em_basic);
    enable("SyntaxCheckAction", !text);
    enable("ScanVariablesAction", !text);
    // In Text mode this is the caret's token mode, or 0 when the state is unknown; otherwise it is
    // the document's set. The values 1 to 4 check exactly one token command, and 0 checks none and
    // disables Replace tokens and Force letter mode.
    const int tokenSet = text ? (known ? state.tokenMode : 0) : document_.TokenSet();
    check("Tokens48kAction", tokenSet == 1);
    check("Tokens128kAction", tokenSet == 2);
    check("TokensBeta3Action", tokenSet == 3);
    check("TokensBeta4Action", tokenSet == 4);
    enable("ReplaceTokensAction", tokenSet != 0);
    enable("ForceLetterModeAction", tokenSet != 0);

    // Inserting blocks, screens and objects is for texts.
    for (const char* name : {"InsertFileAction", "InsertTransparentBlockAction", "InsertColouredBlockAction"})
        enable(name, text);
    // Forms eight names such as "InsertFileAsColouredBlocks90Action" from the two kinds and four
    // angles; each of them must be registered.
    for (const QString& kind : {QStringLiteral("Coloured"), QStringLiteral("Transparent")})
        for (const int degrees : {0, 90, 180, 270})
            Action(QStringLiteral("InsertFileAs%1Blocks%2Action").arg(kind).arg(degrees))->setEnabled(text);

    // The Object menu is visible only while FindCurrentObject returns true for the document; the
    // row and position it fills are not used here.
    std::size_t objectRow = 0, objectPosition = 0;
    objectMenu_->menuAction()->setVisible(FindCurrentObject(document_, objectRow, objectPosition));

    updateKeyboard(tokenSet);

    // Ctrl is symbol shift while the emulation is in force: the Ctrl shortcuts go with it.
    ctrlShortcuts_.SetOn(editor_->CtrlShortcutsOn());
}

// Checks the character-set command whose data equals the caret's charset; when the caret's state
// is unknown, none is checked.
void TMainForm::refreshCharsetMenu() {
    TLineState state;
    const bool known = editor_->Editor().StateAtCaret(state);
    for (QAction* action : charsetActions_) action->setChecked(known && action->data().toInt() == state.charset);
}

// The common ending of the editing commands: it tells the view whether the document changed, then
// gives the focus back to the editor after the menu, toolbar or dialog.
void TMainForm::runCommand(bool changed) {
    editor_->CommandDone(changed);
    editor_->setFocus();
}

// The input box starts at "0". On cancel nothing happens; otherwise the editor parses the
// converted text and reports through ui_.
void TMainForm::goToLineNumber() {
    const std::optional<QString> text =
        askText(QStringLiteral("GO TO line number"), QStringLiteral("Enter a line number"), QStringLiteral("0"));
    if (!text) return;
    runCommand(editor_->Editor().GoToLineNumber(QStringToCp1252(*text), ui_));
}

// Repeats the Basic-mode test so that a call outside Basic mode does nothing. The accepted options
// are kept before renumbering, so the next dialog starts from them whatever the result.
void TMainForm::renumber() {
    if (document_.Mode() != em_basic) return;
    const std::optional<TRenumberOptions> options = chooseRenumber(renumberOptions_);
    if (!options) return;
    renumberOptions_ = *options;
    runCommand(editor_->Editor().Renumber(*options, ui_));
}

// An empty answer is treated like a cancel; the editor reads the text as decimal codes.
void TMainForm::insertControlCode() {
    const std::optional<QString> text = askText(QStringLiteral("Enter control code"),
                                                QStringLiteral("Enter one or a group of control code(s) (decimal):"),
                                                QString());
    if (text && !text->isEmpty()) runCommand(editor_->Editor().InsertControlCodes(QStringToCp1252(*text)));
}

void TMainForm::insertNumberCode() {
    const std::optional<QString> text = askText(QStringLiteral("Enter integer or floating point number"),
                                                QStringLiteral("Enter integer or floating point number:"), QString());
    if (text && !text->isEmpty()) runCommand(editor_->Editor().InsertNumberCode(QStringToCp1252(*text), ui_));
}

// Shows the glyphs of the caret's font, or of the base font when the state is unknown. A font
// whose glyph data is not exactly charsetSize bytes falls back to the standard set. When glyphs
// are found the grid gets no font name; otherwise it gets the name and an empty table.
void TMainForm::insertSpecialCharacter() {
    TEditor& editor = editor_->Editor();
    TLineState state;
    const bool known = editor.StateAtCaret(state);
    const std::string fontName = known ? document_.FontName(state.fontIndex) : document_.BaseFontName();
    TCharacterGridForm grid(this);
    if (FontTypeOf(fontName) == ft_windows) {
        grid.Setup(fontName, {}, known ? state.charset : 1);
    } else {
        // Spectrum fonts show their own 8x8 glyphs; a CHX font shows the standard set.
        const bytestring* glyphs = document_.Charsets().GlyphData(fontName);
        if (!glyphs || glyphs->size() != charsetSize) glyphs = document_.Charsets().Standard();
        grid.Setup(glyphs ? std::string() : fontName, glyphs ? *glyphs : bytestring(), known ? state.charset : 1);
        grid.SetCharacters(&CharsetCharacters(fontName));
    }
    // Each character chosen while the modal grid is open is inserted at once, so several can be
    // inserted before it closes.
    connect(&grid, &TCharacterGridForm::insertCharacter, this,
            [this](int code) { runCommand(editor_->Editor().InsertSpecialCharacter(code)); });
    grid.exec();
}

void TMainForm::insertBlock(bool coloured) {
    TPatternEditForm form(palette_, this);
    TBlockItem block;
    block.coloured = coloured;
    // EditPattern fills the pattern and attribute; a cancel inserts nothing.
    if (!form.EditPattern(coloured, block.pattern, block.attribute)) return;
    runCommand(editor_->Editor().InsertBlock(block));
}

void TMainForm::editBlockBeforeCaret(bool coloured) {
    std::optional<TBlockItem> block = editor_->Editor().BlockBeforeCaret();
    // Works only when the block before the caret is of the requested kind; the edited copy then
    // replaces it.
    if (!block || block->coloured != coloured) return;
    TPatternEditForm form(palette_, this);
    if (!form.EditPattern(block->coloured, block->pattern, block->attribute)) return;
    runCommand(editor_->Editor().EditBlockBeforeCaret(*block));
}

void TMainForm::insertScreenAsBlocks(bool coloured, int degrees) {
    const QString path = chooseOpenFile(QStringLiteral("Insert screen"), insertFolder_,
                                        QStringLiteral("Screen files (*.scr);;All files (*)"));
    if (path.isEmpty()) return;
    // Remembers the folder for the next insert or object save, which share insertFolder_.
    insertFolder_ = QFileInfo(path).absolutePath();
    runCommand(editor_->Editor().InsertScreenAsBlocks(path.toStdString(), coloured, degrees, ui_));
}

void TMainForm::insertFileObject() {
    const QString path = chooseOpenFile(QStringLiteral("Insert file object"), insertFolder_,
                                        QStringLiteral("All files (*)"));
    if (path.isEmpty()) return;
    insertFolder_ = QFileInfo(path).absolutePath();
    runCommand(editor_->Editor().InsertFileObject(path.toStdString(), ui_));
}

void TMainForm::changeFont() {
    TEditor& editor = editor_->Editor();
    TLineState state;
    const bool known = editor.StateAtCaret(state);
    std::string name = known ? document_.FontName(state.fontIndex) : document_.BaseFontName();
    const int zoom = std::max(1, document_.settings.zoom);
    // The caret's font height is divided by the zoom (at least 1); for example, a height of 24 at
    // zoom 3 gives size 12. When the state is unknown or the height is 0, the base height is used.
    int size = known && state.fontHeight > 0 ? state.fontHeight / zoom : document_.BaseFontHeight();
    TSelectFontForm form(palette_, programFolder_, this);
    if (!form.Execute(document_.Charsets(), known ? state.charset : 1, size, name)) return;
    runCommand(editor.ChangeFont(name, size));
}

void TMainForm::saveObjectAs() {
    TEmbeddedObject object;
    // Does nothing unless an embedded object is at the caret. The proposed name comes from
    // ObjectDefaultFileName, and the object's bytes are written with messages going to ui_.
    if (!CurrentObject(document_, object)) return;
    const QString name = QString::fromStdString(ObjectDefaultFileName(object));
    const QString path = chooseSaveFile(QStringLiteral("Save object as"), insertFolder_,
                                        QStringLiteral("All files (*.*)"), name);
    if (path.isEmpty()) return;
    SaveFile(path.toStdString(), object.data, ui_);
}

void TMainForm::printPreview() {
    TDocumentPrintSource source(editor_->View());
    ShowPrintPreview(source, ui_, this);
}

void TMainForm::aboutBox() {
    // Goes straight to QMessageBox instead of ui_, so this box is modal even when ui_ has been
    // replaced.
    QMessageBox::about(this, QStringLiteral("About Quillwork"),
                       QStringLiteral("<b>Quillwork Second Edition</b> %1<br><br>"
                                      "An editor of ZX Spectrum BASIC programs, variables areas and "
                                      "attributed Spectrum text.")
                           .arg(QStringLiteral(QW_VERSION)));
}

}  // namespace qw
