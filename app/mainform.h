// The main window: the editor area with the document of the open file's program.
#pragma once

#include <QComboBox>
#include <QMainWindow>
#include <QString>

#include <QAction>
#include <QKeySequence>

#include <memory>
#include <utility>
#include <vector>

#include "editor/document.h"
#include "editor/gui/editorview.h"
#include "editor/gui/messageboxui.h"
#include "graphics/palette.h"
#include "library/filekinds.h"
#include "library/spectrumfile.h"

namespace qw {

class Tmainform : public QMainWindow {
    Q_OBJECT

public:
    // `programFolder` is where the character sets beside the program are looked for.
    explicit Tmainform(const QString& programFolder, QWidget* parent = nullptr);
    ~Tmainform() override;

    // Opens a file and lists block `block` (-1: the first program, else the first variables
    // block) in the editor. On failure a message is shown and the open file stays as it was.
    bool OpenFile(const QString& path, int block = -1);

    // The zoom factor 1..8 (the zoom box follows).
    void SetZoom(int zoom);

    TEditorView& Editor() { return *editor_; }
    TEditorDocument& Document() { return document_; }

    // Gives the window's Ctrl shortcuts to their actions only while the Sinclair keyboard
    // emulation is not in force (Ctrl is symbol shift then); the edit commands are the editor
    // area's.
    void UpdateCommands();

private:
    void openFileDialog();
    void updateTitle();
    void buildEditMenu();
    void buildInsertMenu();
    // An action with a Ctrl shortcut that the emulation takes away.
    QAction* addCtrlAction(QMenu* menu, const QString& caption, QKeySequence shortcut);
    // Runs a controller command and lets the editor area catch up.
    void runCommand(bool changed);
    void insertControlCode();
    void insertNumberCode();
    void insertSpecialCharacter();
    void insertBlock(bool coloured);
    void editBlockBeforeCaret();
    void insertScreenAsBlocks(bool coloured, int degrees);
    void insertFileObject();
    void changeFont();

    TULAColorPalette palette_;
    TEditorDocument document_;
    std::unique_ptr<TSpectrumFile> blocks_;
    TMessageBoxUserInterface ui_;
    TEditorView* editor_;
    QComboBox* zoomBox_;
    QString programFolder_;
    QString path_;
    std::vector<std::pair<QAction*, QKeySequence>> ctrlShortcuts_;
    bool shortcutsOn_ = true;
    filetypes kind_ = invalidfile;
};

}  // namespace qw
