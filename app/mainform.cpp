#include "mainform.h"

#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

#include "editor/builtin_charsets.h"
#include "editor/gui/clipboard.h"
#include "editor/gui/opening.h"
#include "editor/undo.h"
#include "library/dispatch.h"
#include "windows/charactergridform.h"
#include "windows/patterneditform.h"
#include "windows/selectfontform.h"

namespace qw {
namespace {

// The family's title prefix: the name followed by four blanks.
const QString titlePrefix = QStringLiteral("Quillwork    ");

// The Open dialog's filter: every kind the file library reads, then all files.
QString openFilter() {
    Tfiletypeset loadable;
    for (int kind = 0; kind < filetypeCount; ++kind)
        if (CanLoadKind(filetypes(kind))) loadable.set(std::size_t(kind));
    QStringList filters;
    for (const TFileFilterEntry& entry : FileFilterEntries(
             loadable, CategoryBit(fc_allsupported) | CategoryBit(fc_allfiles), sf_supported)) {
        QString patterns = QString::fromStdString(entry.patterns);
        patterns.replace(';', ' ');
        filters << QString::fromStdString(entry.description) + " (" + patterns + ")";
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace

Tmainform::Tmainform(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), blocks_(std::make_unique<TSpectrumFile>()), ui_(this), programFolder_(programFolder) {
    InstallBuiltinCharsets(document_.Charsets(), programFolder.toStdString());
    editor_ = new TEditorView(document_, palette_, this);
    setCentralWidget(editor_);

    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* openAction = addCtrlAction(fileMenu, QStringLiteral("&Open file ..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openAction, &QAction::triggered, this, &Tmainform::openFileDialog);
    fileMenu->addSeparator();
    QAction* exitAction = fileMenu->addAction(QStringLiteral("E&xit"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    buildEditMenu();
    buildInsertMenu();

    QToolBar* viewBar = addToolBar(QStringLiteral("View"));
    viewBar->setObjectName(QStringLiteral("ViewToolbar"));
    zoomBox_ = new QComboBox(viewBar);
    for (int zoom = 1; zoom <= 8; ++zoom) zoomBox_->addItem(QString::number(zoom * 100) + " %", zoom);
    zoomBox_->setFocusPolicy(Qt::NoFocus);
    viewBar->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) editor_->SetZoom(zoomBox_->itemData(index).toInt());
    });

    connect(editor_, &TEditorView::editStateChanged, this, &Tmainform::UpdateCommands);

    resize(900, 640);
    updateTitle();
    UpdateCommands();
    editor_->setFocus();
}

Tmainform::~Tmainform() {
    // The editor area refers to the document: it goes first.
    delete editor_;
}

bool Tmainform::OpenFile(const QString& path, int block) {
    if (path.isEmpty()) return false;
    if (!QFileInfo::exists(path)) {
        ui_.error("File does not exist!");
        return false;
    }
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    auto blocks = std::make_unique<TSpectrumFile>();
    filetypes kind = invalidfile;
    if (!LoadContainerFile(file, *blocks, ui_, &kind)) return false;
    if (block < 0) block = DefaultEditableBlock(*blocks);
    if (block < 0) {
        ui_.error("No BASIC program or variables block in " + file);
        return false;
    }
    // Listed into a fresh document first, so that a failure leaves the open one alone.
    TEditorDocument listed;
    listed.settings = document_.settings;
    listed.Charsets() = document_.Charsets();
    if (!OpenBlockInDocument(listed, *blocks, block, ui_)) return false;

    document_ = std::move(listed);
    blocks_ = std::move(blocks);
    path_ = QString::fromStdString(file);
    kind_ = kind;
    // A loaded block starts a new history.
    editor_->Recorder().RecordChange(undokind::restart);
    editor_->View().InvalidateLayout();
    editor_->ScrollTo(0, 0);
    editor_->CaretMoved();
    editor_->SetFileInfo(QString::fromStdString(FileTypeText(kind_)), path_);
    zoomBox_->setCurrentIndex(document_.settings.zoom - 1);
    updateTitle();
    UpdateCommands();
    return true;
}

void Tmainform::SetZoom(int zoom) {
    editor_->SetZoom(zoom);
    zoomBox_->setCurrentIndex(editor_->Zoom() - 1);
}

void Tmainform::openFileDialog() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open file"), QFileInfo(path_).path(),
                                                      openFilter());
    if (!path.isEmpty()) OpenFile(path);
}

QAction* Tmainform::addCtrlAction(QMenu* menu, const QString& caption, QKeySequence shortcut) {
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    ctrlShortcuts_.emplace_back(action, shortcut);
    return action;
}

void Tmainform::buildEditMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Edit"));
    menu->addAction(editor_->UndoAction());
    menu->addAction(editor_->RedoAction());
    menu->addSeparator();
    menu->addAction(editor_->CutAction());
    menu->addAction(editor_->CopyAction());
    menu->addAction(editor_->PasteAction());
    menu->addAction(editor_->SelectAllAction());
}

void Tmainform::buildInsertMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Insert"));
    connect(menu->addAction(QStringLiteral("Insert &control code ...")), &QAction::triggered, this,
            &Tmainform::insertControlCode);
    connect(menu->addAction(QStringLiteral("Insert &special character ...")), &QAction::triggered, this,
            &Tmainform::insertSpecialCharacter);
    connect(menu->addAction(QStringLiteral("Insert number code ...")), &QAction::triggered, this,
            &Tmainform::insertNumberCode);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Insert &transparent 8x8 block")), &QAction::triggered, this,
            [this] { insertBlock(false); });
    connect(menu->addAction(QStringLiteral("Insert &coloured 8x8 block")), &QAction::triggered, this,
            [this] { insertBlock(true); });
    // Edits the pattern (and attribute) of the 8x8 block just before the caret.
    QAction* editBlock = menu->addAction(QStringLiteral("&Edit 8x8 block ..."));
    connect(editBlock, &QAction::triggered, this, &Tmainform::editBlockBeforeCaret);
    connect(menu, &QMenu::aboutToShow, this,
            [this, editBlock] { editBlock->setEnabled(editor_->Editor().BlockBeforeCaret().has_value()); });
    const auto addRotations = [this](QMenu* submenu, bool coloured) {
        for (const int degrees : {0, 90, 180, 270})
            connect(submenu->addAction(QString::number(degrees) + QChar(0x00B0)), &QAction::triggered, this,
                    [this, coloured, degrees] { insertScreenAsBlocks(coloured, degrees); });
    };
    addRotations(menu->addMenu(QStringLiteral("Insert screen as coloured blocks")), true);
    addRotations(menu->addMenu(QStringLiteral("Insert screen as transparent blocks")), false);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Insert &file object")), &QAction::triggered, this,
            &Tmainform::insertFileObject);
    connect(menu->addAction(QStringLiteral("Change current f&ont")), &QAction::triggered, this, &Tmainform::changeFont);
}

void Tmainform::UpdateCommands() {
    // The editor area has refreshed its own commands; the window's Ctrl shortcuts follow it.
    const bool shortcutsOn = editor_->CtrlShortcutsOn();
    if (shortcutsOn != shortcutsOn_) {
        shortcutsOn_ = shortcutsOn;
        for (const auto& [action, shortcut] : ctrlShortcuts_)
            action->setShortcut(shortcutsOn ? shortcut : QKeySequence());
    }
}

void Tmainform::runCommand(bool changed) {
    editor_->CommandDone(changed);
    editor_->setFocus();
}

void Tmainform::insertControlCode() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Enter control code"),
                                               QStringLiteral("Enter one or a group of control code(s) (decimal):"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty()) runCommand(editor_->Editor().InsertControlCodes(QStringToCp1252(text)));
}

void Tmainform::insertNumberCode() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Enter integer or floating point number"),
                                               QStringLiteral("Enter integer or floating point number:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok && !text.isEmpty()) runCommand(editor_->Editor().InsertNumberCode(QStringToCp1252(text), ui_));
}

void Tmainform::insertSpecialCharacter() {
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
    }
    connect(&grid, &TCharacterGridForm::insertCharacter, this,
            [this](int code) { runCommand(editor_->Editor().InsertSpecialCharacter(code)); });
    grid.exec();
}

void Tmainform::insertBlock(bool coloured) {
    Tpatterneditform form(palette_, this);
    TBlockItem block;
    block.coloured = coloured;
    if (!form.EditPattern(coloured, block.pattern, block.attribute)) return;
    runCommand(editor_->Editor().InsertBlock(block));
}

void Tmainform::editBlockBeforeCaret() {
    std::optional<TBlockItem> block = editor_->Editor().BlockBeforeCaret();
    if (!block) return;
    Tpatterneditform form(palette_, this);
    if (!form.EditPattern(block->coloured, block->pattern, block->attribute)) return;
    runCommand(editor_->Editor().EditBlockBeforeCaret(*block));
}

void Tmainform::insertScreenAsBlocks(bool coloured, int degrees) {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Insert screen"), QFileInfo(path_).path(),
                                                      QStringLiteral("Screen files (*.scr);;All files (*)"));
    if (path.isEmpty()) return;
    runCommand(editor_->Editor().InsertScreenAsBlocks(path.toStdString(), coloured, degrees, ui_));
}

void Tmainform::insertFileObject() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Insert file object"),
                                                      QFileInfo(path_).path(), QStringLiteral("All files (*)"));
    if (path.isEmpty()) return;
    runCommand(editor_->Editor().InsertFileObject(path.toStdString(), ui_));
}

void Tmainform::changeFont() {
    TEditor& editor = editor_->Editor();
    TLineState state;
    const bool known = editor.StateAtCaret(state);
    std::string name = known ? document_.FontName(state.fontIndex) : document_.BaseFontName();
    const int zoom = std::max(1, document_.settings.zoom);
    int size = known && state.fontHeight > 0 ? state.fontHeight / zoom : document_.BaseFontHeight();
    Tselectfontform form(palette_, programFolder_, this);
    if (!form.Execute(document_.Charsets(), known ? state.charset : 1, size, name)) return;
    runCommand(editor.ChangeFont(name, size));
}

void Tmainform::updateTitle() {
    QString title = titlePrefix;
    if (!path_.isEmpty() && kind_ != invalidfile)
        title += "[" + QFontMetrics(font()).elidedText(path_, Qt::ElideMiddle, 400) + "]";
    setWindowTitle(title);
}

}  // namespace qw
