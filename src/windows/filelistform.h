// The block list window: the blocks of the open container file in a table, the current block
// (the one open in the editor) marked, and the block-level commands on a toolbar. A dock
// widget of the main window that can float. The logic is TBlockListControl's; the main window
// talks to this window only through the control's events and the calls below.
#pragma once

#include <QDockWidget>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/userinterface.h"
#include "library/blocklist.h"

class QAction;
class QIcon;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTimer;
class QToolBar;

namespace qw {

class TBlockListModel;
class TBlockComposerForm;
class TByteEditorForm;
class TDataBlockComposerForm;
class TFileAttributesForm;
class THeaderChangerForm;
class TPulseSequenceForm;
class TBlockPictureModel;
class TBlockPicturesView;
class TULAColorPalette;

// The MIME type of the block clipboard data ("Brickmere file": a length word, a meta file).
inline const QString blockClipboardMimeType = QStringLiteral("application/x-brickmere-file");

class TFileListForm : public QDockWidget {
    Q_OBJECT

public:
    // `ui` shows the control's messages and questions (and the loading progress).
    explicit TFileListForm(TUserInterface& ui, QWidget* parent = nullptr);
    ~TFileListForm() override;

    TBlockListControl& Control() { return *control_; }
    TBlockListModel& Model() { return *model_; }
    QTableView* ListView() const { return listView_; }

    // Called when the window is closed by the user (the main window unchecks its toggle).
    std::function<void()> OnWindowClose;
    // Edit block `row` in family tool `tool` hosted in a dialog (the Modify-with commands).
    std::function<void(int tool, int row)> OnModifyWithTool;

    // ---- Called by the main window ----
    bool LoadContainerFile(const QString& path, bool implodeTzxGroups, filetypes* kind = nullptr);
    void ClearContainer();
    bool WriteBackCurrentBlock();
    bool SaveBlockList(const QString& fileName);

    // The selected rows, sorted.
    std::vector<int> Selection() const;
    void SetSelection(const std::vector<int>& rows);

    // Recomputes the command states now (normally done when the application is idle).
    void UpdateActions();

    // The two pages, "all blocks list" and "visual blocks list", switched by the tabs below.
    enum TPage { fp_list = 0, fp_visual = 1 };
    QTabBar* PageTabs() const { return pageTabs_; }
    void ShowPage(TPage page);
    // The visual page: thumbnails of the blocks that hold a picture; a click makes the block
    // current. Its colours are those of `palette` (the default ones until one is set).
    TBlockPicturesView* PicturesView() const { return picturesView_; }
    TBlockPictureModel& PictureModel() { return *pictureModel_; }
    void SetPalette(const TULAColorPalette* palette);
    // The palette changed: the thumbnails are drawn again.
    void PaletteChanged();

    // The toolbar commands (for tests and for the main window's menus).
    QAction* UndoAction() const { return undoAction_; }
    QAction* RedoAction() const { return redoAction_; }
    QAction* CopyAction() const { return copyAction_; }
    QAction* CutAction() const { return cutAction_; }
    QAction* PasteAction() const { return pasteAction_; }
    QAction* CreateProgramHeaderAction() const { return createProgramHeaderAction_; }
    QAction* CreateProgramBlockAction() const { return createProgramBlockAction_; }
    QAction* CreateVariablesBlockAction() const { return createVariablesBlockAction_; }
    QAction* DeleteAction() const { return deleteAction_; }
    QAction* MoveDownAction() const { return moveDownAction_; }
    QAction* MoveUpAction() const { return moveUpAction_; }
    QAction* ExplodeAction() const { return explodeAction_; }
    QAction* RenameAction() const { return renameAction_; }
    // Asks for a file's new name (the rename command); nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString& current)> OnAskName;
    // Shown but always disabled with this host.
    QAction* CreateTimexScreensAction() const { return createTimexScreensAction_; }
    QAction* CreateIfliScreensAction() const { return createIfliScreensAction_; }

    // The block tools: the data block composer, the byte editor, the pulse sequence editor, the
    // header changer, the file attributes.
    QAction* ComposeAction() const { return composeAction_; }
    QAction* EditBytesAction() const { return editBytesAction_; }
    QAction* EditPulsesAction() const { return editPulsesAction_; }
    QAction* HeaderChangerAction() const { return headerChangerAction_; }
    QAction* AttributesAction() const { return attributesAction_; }
    TFileAttributesForm* AttributesForm() const { return attributesForm_; }
    THeaderChangerForm* HeaderChanger() const { return headerChanger_; }
    TDataBlockComposerForm* DataComposer() const { return dataComposer_; }
    TByteEditorForm* ByteEditor() const { return byteEditor_; }
    TPulseSequenceForm* PulseEditor() const { return pulseEditor_; }

    // The dialog behind OnComposeHeader, and the loading progress bar.
    TBlockComposerForm* Composer() const { return composer_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* InfoLine() const { return infoLine_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void activateRow(int row);
    void undoBlocks();
    void redoBlocks();
    void copyBlocks();
    void cutBlocks();
    void pasteBlocks();
    void updatePaste();
    void createProgramHeader();
    void createBlock(bool variables);
    void deleteBlocks();
    void moveBlocks(bool down);
    void explodeBlock();
    void renameFile();
    void composeBlocks();
    void editBytes();
    void editPulses();
    void changeHeader();
    void changeAttributes();
    void scheduleUpdate();
    QAction* addCommand(const QString& text, const QString& name, const QIcon& icon, void (TFileListForm::*slot)());

    // The caller's interface with the progress shown in this window's bar; the control talks
    // through it, so it is made before and destroyed after the control.
    std::unique_ptr<TUserInterface> barUi_;
    std::unique_ptr<TBlockListControl> control_;
    TBlockListModel* model_ = nullptr;
    QTableView* listView_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTabBar* pageTabs_ = nullptr;
    TBlockPictureModel* pictureModel_ = nullptr;
    TBlockPicturesView* picturesView_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* infoLine_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* createProgramHeaderAction_ = nullptr;
    QAction* createProgramBlockAction_ = nullptr;
    QAction* createVariablesBlockAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* moveDownAction_ = nullptr;
    QAction* moveUpAction_ = nullptr;
    QAction* explodeAction_ = nullptr;
    QAction* renameAction_ = nullptr;
    QAction* createTimexScreensAction_ = nullptr;
    QAction* createIfliScreensAction_ = nullptr;
    std::vector<QAction*> modifyActions_;
    QAction* composeAction_ = nullptr;
    QAction* editBytesAction_ = nullptr;
    QAction* editPulsesAction_ = nullptr;
    QAction* headerChangerAction_ = nullptr;
    THeaderChangerForm* headerChanger_ = nullptr;
    QAction* attributesAction_ = nullptr;
    TFileAttributesForm* attributesForm_ = nullptr;
    TDataBlockComposerForm* dataComposer_ = nullptr;
    TByteEditorForm* byteEditor_ = nullptr;
    TPulseSequenceForm* pulseEditor_ = nullptr;
    TBlockComposerForm* composer_ = nullptr;
    QTimer* updateTimer_ = nullptr;
};

}  // namespace qw
