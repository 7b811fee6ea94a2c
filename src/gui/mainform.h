// The main window: the editor area on the document of the open file, the command set in
// menus, on toolbars and as shortcuts, the block list window of a container file docked below,
// and the flow from a file to the editor and back (open, new, save, save as, last used files,
// dropped files, the unsaved-changes question and the close query).
//
// Dialogs go through replaceable hooks and messages through a replaceable TUserInterface, so
// that tests drive the window without anything modal.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "archives/archive.h"
#include "basic/syntaxcheck.h"
#include "basic/syntaxhelp.h"
#include "common/bytes.h"
#include "common/userinterface.h"
#include "document/document.h"
#include "editor/commandline.h"
#include "editor/filename.h"
#include "editor/settings.h"
#include "graphics/palette.h"
#include "gui/ctrlshortcuts.h"
#include "gui/editorview.h"
#include "library/blocktypes.h"
#include "library/filekinds.h"
#include "links/exchange.h"
#include "platform/messageboxui.h"
#include "windows/newfileform.h"
#include "windows/renumberform.h"

namespace qw {

class TFileListForm;
class THelpForm;
class TKeyboardForm;
class TSearchTextForm;
class TULAPaletteForm;
class TVariableScanForm;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // `programFolder` is where the character sets beside the program are looked for.
    explicit TMainForm(const QString& programFolder, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Hooks for the dialogs (defaults: the Qt dialogs) ----
    // An existing file to open; empty when cancelled.
    std::function<QString(const QString& caption, const QString& folder, const QString& filter)> chooseOpenFile;
    // A file name to save under (`name` is the proposed one); empty when cancelled.
    std::function<QString(const QString& caption, const QString& folder, const QString& filter, const QString& name)>
        chooseSaveFile;
    // The new-file dialog; nothing when cancelled.
    std::function<std::optional<TNewFileChoice>(filetypes initial)> chooseNewFile;
    // An input box; nothing when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text)> askText;
    // The renumbering dialog, shown with the last options; nothing when cancelled.
    std::function<std::optional<TRenumberOptions>(const TRenumberOptions& initial)> chooseRenumber;
    // Dialog mode: receives the edited program or variables area when the editing is accepted.
    // Its presence means that there is a host.
    std::function<bool(blocktypes type, const bytestring& data)> sendToHost;
    // The member of an archive to open, from the chooser; empty when cancelled.
    std::function<QString(const QString& archive, const std::vector<TArchiveMember>& members)> chooseArchiveMember;
    // Sends a block to a family tool (starting it when asked); false when no tool took it.
    std::function<bool(int tool, std::string_view descriptor, std::string_view data, bool startIfMissing)>
        sendToSibling;

    // Messages and questions go here; nullptr restores the message boxes.
    void SetUserInterface(TUserInterface* ui);
    TUserInterface& Ui() { return ui_; }

    // ---- Settings and hosting mode ----
    TEditorSettings& Settings() { return settings_; }
    // Applies every value of Settings() to the editor, the view and the toolbars.
    void ApplySettings();
    THostingMode HostingMode() const { return hosting_; }
    void SetHostingMode(THostingMode mode);
    bool WriteProtection() const { return writeProtection_; }

    // ---- Start-up and shut-down ----
    // What the window does before it is first shown: the switches of the command line (write
    // protection, hosting mode), then the hosting mode's settings, window positions, last
    // used list and toolbar positions from the store. The command line's file (with block
    // number `block` open) is opened once the event loop runs, so that its messages have a window;
    // with `asCopy` (the bundled sample, when no file was named) it opens as OpenCopy does.
    void Start(const TCommandLine& commandLine, const TSettingsStore& store, int block = -1, bool asCopy = false);
    // Reads the hosting mode's settings from the store and applies them.
    void ReadSettingsFrom(const TSettingsStore& store);
    // Writes "Path", the settings, the window positions, the last used list and the toolbar
    // positions under the hosting mode's key.
    void WriteSettingsTo(TSettingsStore& store, const std::string& programPath) const;
    // The options dialog; its values are applied at once.
    void OptionsDialog();
    // The ULA Plus palette editor on the shared palette (kept in the settings).
    void PaletteEditor();
    const TULAColorPalette& Palette() const { return palette_; }

    // ---- Links to other programs (mainform_links.cpp) ----
    // Answers the family's tools under `name` (default: the name of this editor, or of this
    // process in dialog mode). False when the name is taken by another running editor.
    bool ListenForSiblings(const QString& name = {});
    TExchangeServer* Exchange() const { return exchange_; }
    // Handles a record another tool sent on connection `from`.
    void ReceiveRecord(TExchangeConnection* from, const TDecodedRecord& decoded);
    // The send-to commands: the program or variables area to tool `tool`.
    void SendToSibling(int tool);
    // Run file and Execute object with the applications table.
    void RunFile();
    void ExecuteObject();

    // ---- Files ----
    // Opens a file: a container into the block list window (with the block of block number
    // `block`, as the block list shows it, open when it is 0 or more), a document kind into
    // the editor. False when nothing was opened.
    bool OpenFile(const QString& path, int block = -1);
    // Opens a copy of the file as a new document without a name: saving asks for one, so the
    // file itself is never written, and it does not enter the last used files.
    bool OpenCopy(const QString& path, int block = -1);
    // The Open command: file dialog, then OpenFile.
    bool OpenFileDialog();
    // The New command: the new-file dialog, then NewFile(kind).
    bool NewFileDialog();
    // After the unsaved-changes question: an empty file of the kind (a disk image of the format,
    // or of the kind's first format), with the auto loader when one is chosen.
    bool NewFile(filetypes kind, blocktypes diskFormat = noblock, TLoaderKind loader = lk_none);
    bool Save();
    bool SaveAs();
    // The unsaved-changes question; false when the user cancelled (or a save failed).
    bool ConfirmDiscard();
    // The editor's document or the block list changed since the last load or save.
    bool Modified() const;
    const TFileName& FileName() const { return fileName_; }
    bool ContainerMode() const { return containerMode_; }

    // ---- Parts ----
    TEditorView& Editor() { return *editor_; }
    TEditorDocument& Document() { return document_; }
    TFileListForm& FileList() { return *fileList_; }
    // The command of that object name ("FileSaveAction"); nullptr when none.
    QAction* Action(const QString& name) const;
    QMenu* LastUsedMenu() const { return lastUsedMenu_; }
    QMenu* ObjectMenu() const { return objectMenu_; }
    QMenu* CharacterSetMenu() const { return charsetMenu_; }
    QComboBox* ZoomBox() const { return zoomBox_; }
    const std::vector<QToolBar*>& ToolBars() const { return toolBars_; }

    // ---- Syntax check and scan ----
    // Checks the document's syntax (SyntaxCheckAction): the result shows in the status line, an
    // error puts the caret on it.
    void CheckSyntax();
    // Runs the variables and procedures scan and shows the "Basic analysis..." window.
    void ScanVariables();
    // The check result the status line shows: -1 none (syntax help), 0 okay, 1 an error.
    int CheckState() const { return checkState_; }
    TVariableScanForm* ScanForm() const { return scanForm_; }
    // The syntax-help entries for the keyword under the caret, the shown one first chosen.
    const TSyntaxHelpChoice& SyntaxHelpChoice() const { return helpChoice_; }
    QMenu* SyntaxHelpPopup() const { return syntaxHelpPopup_; }

    // The zoom factor 1..8 (the zoom box follows).
    void SetZoom(int zoom);

    // Refreshes the command states for the editor's state (after every key, mouse action,
    // command and paint). Gives the Ctrl shortcuts only while the Sinclair keyboard emulation
    // is not in force, since Ctrl is symbol shift then.
    void UpdateCommands();
    // Rebuilds the last used files menu from the settings' list.
    void RebuildLastUsedMenu();

    // The toolbar list, and "&Reactivate main menu bar" while the menu bar is hidden.
    QMenu* createPopupMenu() override;

    // ---- Tool windows (made once, shown by their commands) ----
    TSearchTextForm& SearchForm() { return *searchForm_; }
    TKeyboardForm& KeyboardForm() { return *keyboardForm_; }
    THelpForm& HelpForm() { return *helpForm_; }
    // F1: in Basic mode the keyword reference's entry for the keyword under the caret when it
    // has one, else the guide's page of the window that has the focus.
    void ShowHelpForFocus();
    // The guide's page for a window or control: the nearest "helpTopic" property up its
    // parents, else the contents.
    QString HelpTopicOf(const QWidget* widget) const;
    bool ContextHelpMode() const { return contextHelpMode_; }

signals:
    // The close query was answered: the window closes now (settings can be written).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Watches the application's keys for the virtual keyboard and its clicks for context help.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction (mainform.cpp).
    QAction* addCommand(const char* name, const QString& caption, QKeySequence shortcut = {});
    QAction* addCheckCommand(const char* name, const QString& caption, QKeySequence shortcut = {});
    QToolBar* addBar(const char* name, const QString& caption);
    void adoptEditorAction(QAction* action, const char* name);
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildTextMenu();
    void buildColourMenus();
    void buildBasicMenu();
    void buildInsertMenu();
    void buildObjectToolsOptionsHelpMenus();
    void buildToolBars();
    void connectFileList();
    void setDefaultHooks();

    // Syntax check, syntax help and scan (mainform_syntax.cpp).
    void buildSyntaxCheck();
    TSyntaxCheckOptions syntaxCheckOptions() const;
    void showCheckResult(const TSyntaxCheckResult& result);
    bool syntaxCheckCaption(THelpCaption& caption) const;
    bool syntaxHelpCaption(THelpCaption& caption);
    void showSyntaxHelpPopup();
    void goToScannedLine(int line);

    // Commands (mainform_commands.cpp).
    void runCommand(bool changed);
    void insertControlCode();
    void insertNumberCode();
    void insertSpecialCharacter();
    void insertBlock(bool coloured);
    void editBlockBeforeCaret(bool coloured);
    void insertScreenAsBlocks(bool coloured, int degrees);
    void insertFileObject();
    void changeFont();
    void goToLineNumber();
    void renumber();
    void saveObjectAs();
    void printPreview();
    void aboutBox();
    void refreshCharsetMenu();

    // Tool windows: search dialog, virtual keyboard, help (mainform_tools.cpp).
    void buildToolWindows();
    void showSearchDialog();
    TSearchOptions searchOptions() const;
    void searchText();
    void replaceText();
    void replaceAllTexts();
    void goToItem();
    // Tells the virtual keyboard the state at the caret.
    void updateKeyboard(int tokenSet);
    void setKeyboardShown(bool shown);
    void startContextHelp();
    void readToolWindowSettings();
    void writeToolWindowSettings(TEditorSettings& settings) const;

    // Files (mainform_files.cpp).
    bool openFile(const QString& path, int block, bool asCopy);
    bool loadContainer(const QString& path, int block, bool asCopy);
    bool loadDocument(const QString& path, filetypes kind, bool asCopy);
    // The name of a file just loaded: its path, or none for a copy.
    void setLoadedName(const std::string& path, filetypes kind, bool asCopy, bool damaged);
    // Lists a block's bytes into the editor, replacing the document.
    bool loadBlockIntoEditor(blocktypes type, std::string_view data);
    // A new document was put into the editor: fresh history, layout, scrolled to the top.
    void documentReplaced();
    // An empty Text-mode document in the editor.
    void clearEditor();
    bool storeEditorContent(blocktypes type, bytestring& out);
    bool saveTo(const std::string& path, filetypes kind);
    bool saveInDialogMode();
    void setContainerMode(bool on);
    void fileSavedOrLoaded(const std::string& path);
    void reloadCharsets();
    // The Beta BASIC images of the auto loaders: beside the program, in the user's data folder,
    // then in the installed data folder (DefaultLoaderImageFolders).
    static TLoaderImages loaderImages();
    void updateTitle();
    QString openFilter() const;
    QString saveFilter(QString* selected) const;
    QString elided(const QString& text, int pixels) const;
    // Extracts the chosen member of an archive; its path, or empty when nothing is to be opened.
    QString extractArchiveMember(const QString& archive, std::unique_ptr<QTemporaryDir>& folder);

    // Links (mainform_links.cpp).
    void receiveBlock(TExchangeConnection* from, const TDecodedRecord& decoded);
    bool listReceived(blocktypes type, std::string_view data, int undoKind);
    void closeRequest();
    void setDefaultLinkHooks();
    // Edits block `row` of the open file in family tool `tool`, hosted in a dialog.
    void modifyWithTool(int tool, int row);

    TULAColorPalette palette_;
    TEditorDocument document_;
    TMessageBoxUserInterface messageBoxUi_;
    TForwardingUserInterface ui_;
    TEditorSettings settings_;
    TFileName fileName_;
    THostingMode hosting_ = THostingMode::hm_normal;
    bool writeProtection_ = false;  // kept for the host tools; nothing in the editor reads it
    TEditorView* editor_ = nullptr;
    TFileListForm* fileList_ = nullptr;
    TSearchTextForm* searchForm_ = nullptr;
    TKeyboardForm* keyboardForm_ = nullptr;
    THelpForm* helpForm_ = nullptr;
    bool keyboardPlaced_ = false;    // the keyboard has a place to keep (shown or read)
    bool contextHelpMode_ = false;   // the next click shows the help of what it hits
    bool swallowRelease_ = false;    // the release of that click is not passed on
    TULAPaletteForm* paletteForm_ = nullptr;  // made when first opened
    QComboBox* zoomBox_ = nullptr;
    QString programFolder_;
    QString openFolder_;
    QString insertFolder_;
    TRenumberOptions renumberOptions_;
    bool containerMode_ = false;
    bool containerChanged_ = false;
    bool closing_ = false;
    bool closeQuery_ = false;  // the close query's question is being asked

    TExchangeServer* exchange_ = nullptr;
    QPointer<TExchangeConnection> host_;  // dialog mode: the tool whose block is edited
    int closeRequests_ = 0;               // close requests being handled
    // The private folder of the open archive member, and the archive it came from.
    std::unique_ptr<QTemporaryDir> archiveFolder_;
    QString archivePath_;
    std::unique_ptr<QTemporaryDir> objectFolder_;  // objects written for Execute object

    QMenu* lastUsedMenu_ = nullptr;
    QMenu* objectMenu_ = nullptr;
    QMenu* charsetMenu_ = nullptr;
    QMenu* toolbarsMenu_ = nullptr;
    QAction* mainMenuAction_ = nullptr;
    QAction* reactivateMenuAction_ = nullptr;
    std::vector<QToolBar*> toolBars_;
    QHash<QString, QAction*> actions_;
    TCtrlShortcuts ctrlShortcuts_;
    std::vector<QAction*> charsetActions_;
    std::vector<QAction*> wideActions_;
    std::vector<QAction*> smallActions_;

    int checkState_ = -1;
    std::string checkMessage_;
    TSyntaxHelp syntaxHelp_;
    TSyntaxHelpChoice helpChoice_;
    int helpEditorMode_ = -1;  // the modes the help was loaded for
    int helpTokenMode_ = -1;
    TVariableScanForm* scanForm_ = nullptr;
    QMenu* syntaxHelpPopup_ = nullptr;
};

}  // namespace qw
