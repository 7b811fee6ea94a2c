#include "windows/filelistform.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "common/format.h"
#include "windows/blockcomposerform.h"
#include "windows/byteeditorform.h"
#include "windows/datablockcomposerform.h"
#include "windows/fileattributesform.h"
#include "windows/headerchangerform.h"
#include "windows/pulsesequenceform.h"
#include "windows/blockicons.h"
#include "windows/blocklistmodel.h"
#include "windows/blockpicturesview.h"

namespace qw {
namespace {

// Messages and questions go to the caller's interface; progress drives the window's bar,
// which is visible while at least one progress display is open.
class TProgressBarUserInterface : public TForwardingUserInterface {
public:
    TProgressBarUserInterface(TUserInterface& ui, QProgressBar& bar) : TForwardingUserInterface(&ui), bar_(bar) {}

    void progressBegin(const std::string&, std::int64_t maximum) override {
        ++depth_;
        maximum_ = std::max<std::int64_t>(0, maximum);
        bar_.show();
        bar_.setRange(0, scaled(maximum_));
        bar_.setValue(0);
        repaint();
    }

    // The bar takes a new value only when it may paint: QProgressBar repaints at once on each
    // visible change, which for a tape of thousands of blocks cost more than the load itself.
    bool progress(std::int64_t position) override {
        if (depth_ == 0 || !due()) return true;
        bar_.setValue(scaled(std::clamp<std::int64_t>(position, 0, maximum_)));
        repaint();
        return true;
    }

    void progressEnd() override {
        if (depth_ == 0 || --depth_ > 0) return;
        bar_.hide();
        bar_.reset();
    }

    // Closes every display still open (a reader that began one and never ended it).
    void EndAll() {
        if (depth_ == 0) return;
        depth_ = 1;
        progressEnd();
    }

private:
    // The bar counts in int; long operations are scaled down to fit.
    int scaled(std::int64_t value) const {
        if (maximum_ <= 1000000) return static_cast<int>(value);
        return static_cast<int>(value * 1000000 / maximum_);
    }

    // The bar paints at most every 50 ms.
    bool due() const { return !shown_.isValid() || shown_.elapsed() >= 50; }

    // Lets the bar paint; user input waits until the operation is over, so the document cannot
    // be changed under the running operation.
    void repaint() {
        shown_.start();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QProgressBar& bar_;
    int depth_ = 0;
    std::int64_t maximum_ = 0;
    QElapsedTimer shown_;
};

bool clipboardHasBlocks() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(blockClipboardMimeType);
}

}  // namespace

TFileListForm::TFileListForm(TUserInterface& ui, QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("FileWindow"));
    setWindowTitle(QStringLiteral("File window ..."));

    auto* body = new QWidget(this);
    toolBar_ = new QToolBar(body);
    toolBar_->setIconSize(QSize(kBlockIconSize, kBlockIconSize));
    listView_ = new QTableView(body);
    listView_->setObjectName(QStringLiteral("fileListView"));
    infoLine_ = new QLabel(QStringLiteral("Double-click to change current block"), body);
    progress_ = new QProgressBar(body);
    progress_->setTextVisible(false);
    progress_->hide();

    auto* infoRow = new QHBoxLayout;
    infoRow->setContentsMargins(4, 2, 4, 2);
    infoRow->addWidget(infoLine_);
    infoRow->addWidget(progress_, 1);
    auto* listPage = new QWidget(body);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(listView_, 1);
    listLayout->addLayout(infoRow);
    picturesView_ = new TBlockPicturesView(body);
    pages_ = new QStackedWidget(body);
    pages_->addWidget(listPage);
    pages_->addWidget(picturesView_);
    pageTabs_ = new QTabBar(body);
    pageTabs_->setObjectName(QStringLiteral("PageTabs"));
    pageTabs_->setShape(QTabBar::RoundedSouth);
    pageTabs_->addTab(QStringLiteral("all blocks list"));
    pageTabs_->addTab(QStringLiteral("visual blocks list"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(pages_, 1);
    layout->addWidget(pageTabs_);
    setWidget(body);

    barUi_ = std::make_unique<TProgressBarUserInterface>(ui, *progress_);
    control_ = std::make_unique<TBlockListControl>(*barUi_);
    model_ = new TBlockListModel(*control_, this);
    composer_ = new TBlockComposerForm(this);
    dataComposer_ = new TDataBlockComposerForm(this);
    byteEditor_ = new TByteEditorForm(this);
    pulseEditor_ = new TPulseSequenceForm(this);
    headerChanger_ = new THeaderChangerForm(this);
    attributesForm_ = new TFileAttributesForm(this);

    pictureModel_ = new TBlockPictureModel(*control_, this);
    picturesView_->setModel(pictureModel_);
    listView_->setModel(model_);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setShowGrid(false);
    listView_->setWordWrap(false);
    listView_->setAlternatingRowColors(false);
    listView_->verticalHeader()->hide();
    listView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    listView_->verticalHeader()->setDefaultSectionSize(std::max(kBlockIconSize + 4, fontMetrics().height() + 4));
    listView_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listView_->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < TBlockListModel::kColumnCount; ++column)
        listView_->setColumnWidth(column, TBlockListModel::ColumnWidth(column));
    // The descriptions' column takes the width the others leave.
    listView_->horizontalHeader()->setSectionResizeMode(TBlockListModel::bc_info, QHeaderView::Stretch);

    // ---- Commands ----
    undoAction_ = addCommand(QStringLiteral("&Undo"), QStringLiteral("EditUndoAction"),
                             style()->standardIcon(QStyle::SP_ArrowBack), &TFileListForm::undoBlocks);
    redoAction_ = addCommand(QStringLiteral("&Redo"), QStringLiteral("EditRedoAction"),
                             style()->standardIcon(QStyle::SP_ArrowForward), &TFileListForm::redoBlocks);
    toolBar_->addSeparator();
    copyAction_ = addCommand(QStringLiteral("&Copy"), QStringLiteral("EditCopyAction"),
                             BlockCommandIcon(TBlockCommandIcon::ci_copy), &TFileListForm::copyBlocks);
    cutAction_ = addCommand(QStringLiteral("Cu&t"), QStringLiteral("EditCutAction"),
                            BlockCommandIcon(TBlockCommandIcon::ci_cut), &TFileListForm::cutBlocks);
    pasteAction_ = addCommand(QStringLiteral("&Paste"), QStringLiteral("EditPasteAction"),
                              BlockCommandIcon(TBlockCommandIcon::ci_paste), &TFileListForm::pasteBlocks);
    toolBar_->addSeparator();
    createProgramHeaderAction_ =
        addCommand(QStringLiteral("Create program header"), QStringLiteral("CreateProgramHeaderAction"),
                   BlockTypeIcon(tapeprogramheader), &TFileListForm::createProgramHeader);
    createProgramBlockAction_ =
        addCommand(QStringLiteral("Create program block"), QStringLiteral("CreateProgramBlockAction"),
                   BlockTypeIcon(programblock), nullptr);
    connect(createProgramBlockAction_, &QAction::triggered, this, [this] { createBlock(false); });
    createVariablesBlockAction_ =
        addCommand(QStringLiteral("Create variables block"), QStringLiteral("CreateVariablesBlockAction"),
                   BlockTypeIcon(varsblock), nullptr);
    connect(createVariablesBlockAction_, &QAction::triggered, this, [this] { createBlock(true); });
    createTimexScreensAction_ =
        addCommand(QStringLiteral("Create Timex screens block"), QStringLiteral("CreateTimexScreensBlockAction"),
                   BlockTypeIcon(timexhicolorscreensblock), nullptr);
    createIfliScreensAction_ =
        addCommand(QStringLiteral("Create IFLI screens block"), QStringLiteral("CreateIfliScreensBlockAction"),
                   BlockTypeIcon(ifliscreensblock), nullptr);
    createTimexScreensAction_->setEnabled(false);
    createIfliScreensAction_->setEnabled(false);
    toolBar_->addSeparator();
    deleteAction_ = addCommand(QStringLiteral("Delete"), QStringLiteral("DeleteAction"),
                               BlockCommandIcon(TBlockCommandIcon::ci_delete), &TFileListForm::deleteBlocks);
    renameAction_ = addCommand(QStringLiteral("Rename file..."), QStringLiteral("RenameFileAction"), QIcon(),
                               &TFileListForm::renameFile);
    toolBar_->addSeparator();
    moveDownAction_ = addCommand(QStringLiteral("Move down"), QStringLiteral("MoveDownAction"),
                                 BlockCommandIcon(TBlockCommandIcon::ci_movedown), nullptr);
    connect(moveDownAction_, &QAction::triggered, this, [this] { moveBlocks(true); });
    moveUpAction_ = addCommand(QStringLiteral("Move up"), QStringLiteral("MoveUpAction"),
                               BlockCommandIcon(TBlockCommandIcon::ci_moveup), nullptr);
    connect(moveUpAction_, &QAction::triggered, this, [this] { moveBlocks(false); });
    toolBar_->addSeparator();
    explodeAction_ = addCommand(QStringLiteral("Explode block"), QStringLiteral("ExplodeAction"),
                                BlockCommandIcon(TBlockCommandIcon::ci_explode), &TFileListForm::explodeBlock);
    // The block tools.
    toolBar_->addSeparator();
    composeAction_ = addCommand(QStringLiteral("Add/insert a new datablock..."), QStringLiteral("ComposeAction"),
                                BlockCommandIcon(TBlockCommandIcon::ci_compose), &TFileListForm::composeBlocks);
    editBytesAction_ = addCommand(QStringLiteral("Byte editor..."), QStringLiteral("ModifyAction"),
                                  BlockCommandIcon(TBlockCommandIcon::ci_bytes), &TFileListForm::editBytes);
    editPulsesAction_ = addCommand(QStringLiteral("Pulse sequence editor..."), QStringLiteral("PulseSequenceAction"),
                                   BlockCommandIcon(TBlockCommandIcon::ci_pulses), &TFileListForm::editPulses);
    headerChangerAction_ = addCommand(QStringLiteral("Header changer..."), QStringLiteral("HeaderChangerAction"),
                                      BlockCommandIcon(TBlockCommandIcon::ci_header), &TFileListForm::changeHeader);
    attributesAction_ = addCommand(QStringLiteral("File attributes..."), QStringLiteral("FileAttributesAction"),
                                   BlockCommandIcon(TBlockCommandIcon::ci_attributes), &TFileListForm::changeAttributes);
    // Editing the selected block in a family tool (Quillwork 4, Colourcrafter 3, Forgemark 7).
    toolBar_->addSeparator();
    const struct {
        const char* caption;
        const char* name;
        int tool;
    } modifiers[] = {{"Edit with Quillwork", "ModifyWithQuillworkAction", 4},
                     {"Edit with Colourcrafter", "ModifyWithColourcrafterAction", 3},
                     {"Edit with Forgemark", "ModifyWithForgemarkAction", 7}};
    for (const auto& modifier : modifiers) {
        QAction* action = addCommand(QString::fromLatin1(modifier.caption), QString::fromLatin1(modifier.name),
                                     QIcon(), nullptr);
        const int tool = modifier.tool;
        connect(action, &QAction::triggered, this, [this, tool] {
            const std::vector<int> rows = Selection();
            if (rows.size() == 1 && OnModifyWithTool) OnModifyWithTool(tool, rows.front());
        });
        modifyActions_.push_back(action);
    }

    // Undo, Redo, the clipboard commands and Delete act only while the list has the focus, so
    // that they never take the keys from the editor.
    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {undoAction_, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {redoAction_, QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {copyAction_, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {cutAction_, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {pasteAction_, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {deleteAction_, QKeySequence(Qt::Key_Delete)},
    };
    for (const auto& [action, keys] : shortcuts) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        listView_->addAction(action);
    }

    // ---- Events ----
    updateTimer_ = new QTimer(this);
    updateTimer_->setSingleShot(true);
    updateTimer_->setInterval(0);
    connect(updateTimer_, &QTimer::timeout, this, &TFileListForm::UpdateActions);

    connect(listView_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { activateRow(index.row()); });
    // Enter opens the block at the list's cursor, as a double click does.
    auto* open = new QAction(this);
    open->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    open->setShortcutContext(Qt::WidgetShortcut);
    listView_->addAction(open);
    connect(open, &QAction::triggered, this, [this] { activateRow(listView_->currentIndex().row()); });
    connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFileListForm::scheduleUpdate);
    connect(model_, &TBlockListModel::Refreshed, this, &TFileListForm::scheduleUpdate);
    connect(model_, &TBlockListModel::Refreshed, this, [this] {
        if (pages_->currentIndex() == fp_visual) pictureModel_->Refresh();
    });
    connect(pageTabs_, &QTabBar::currentChanged, this, [this](int page) {
        if (page == fp_visual) pictureModel_->Refresh();
        pages_->setCurrentIndex(page);
    });
    connect(picturesView_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { activateRow(pictureModel_->BlockOfRow(index.row())); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TFileListForm::updatePaste);

    control_->OnRefresh = [this] {
        model_->Refresh();
        scheduleUpdate();
    };
    OnAskName = [this](const QString& current) -> std::optional<QString> {
        bool accepted = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Rename file..."),
                                                   QStringLiteral("New file name:"), QLineEdit::Normal, current, &accepted);
        if (!accepted) return std::nullopt;
        return name;
    };
    control_->OnComposeHeader = [this](const std::string& caption, const TBlockArray& types) {
        return composer_->Execute(QString::fromStdString(caption), types, HeaderNameLength(types));
    };

    UpdateActions();
}

TFileListForm::~TFileListForm() {
    // The models unhook themselves from the document, so they go before the control.
    picturesView_->setModel(nullptr);
    delete pictureModel_;
    pictureModel_ = nullptr;
    listView_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
    control_.reset();
}

QAction* TFileListForm::addCommand(const QString& text, const QString& name, const QIcon& icon,
                                   void (TFileListForm::*slot)()) {
    auto* action = new QAction(icon, text, this);
    action->setObjectName(name);
    toolBar_->addAction(action);
    if (slot) connect(action, &QAction::triggered, this, slot);
    return action;
}

// ---- Called by the main window ----

bool TFileListForm::LoadContainerFile(const QString& path, bool implodeTzxGroups, filetypes* kind) {
    bool loaded = false;
    {
        // The bar shows for the whole load, also when the reader reports no progress.
        TProgressScope bar(barUi_.get(), true, 0);
        loaded = control_->LoadContainerFile(QFile::encodeName(path).toStdString(), implodeTzxGroups, kind);
    }
    static_cast<TProgressBarUserInterface*>(barUi_.get())->EndAll();
    model_->Refresh();
    if (loaded && control_->CurrentBlock() >= 0) SetSelection({control_->CurrentBlock()});
    UpdateActions();
    return loaded;
}

void TFileListForm::ClearContainer() {
    control_->ClearContainer();
    model_->Refresh();
    UpdateActions();
}

bool TFileListForm::WriteBackCurrentBlock() { return control_->WriteBackCurrentBlock(); }

bool TFileListForm::SaveBlockList(const QString& fileName) {
    return control_->SaveBlockList(QFile::encodeName(fileName).toStdString());
}

// ---- Pages ----

void TFileListForm::ShowPage(TPage page) { pageTabs_->setCurrentIndex(page); }

void TFileListForm::SetPalette(const TULAColorPalette* palette) { pictureModel_->SetPalette(palette); }

void TFileListForm::PaletteChanged() { pictureModel_->PaletteChanged(); }

// ---- Selection ----

std::vector<int> TFileListForm::Selection() const {
    std::vector<int> rows;
    for (const QModelIndex& index : listView_->selectionModel()->selectedIndexes()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TFileListForm::SetSelection(const std::vector<int>& rows) {
    QItemSelection selection;
    const int count = model_->rowCount();
    int first = -1;
    for (int row : rows) {
        if (row < 0 || row >= count) continue;
        selection.select(model_->index(row, 0), model_->index(row, TBlockListModel::kColumnCount - 1));
        if (first < 0 || row < first) first = row;
    }
    QItemSelectionModel* model = listView_->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first >= 0) {
        model->setCurrentIndex(model_->index(first, 0), QItemSelectionModel::NoUpdate);
        listView_->scrollTo(model_->index(first, 0));
    }
    scheduleUpdate();
}

// ---- Command states ----

void TFileListForm::scheduleUpdate() { updateTimer_->start(); }

void TFileListForm::UpdateActions() {
    updateTimer_->stop();
    const TBlockListStates states = control_->States(Selection());
    copyAction_->setEnabled(states.copy);
    cutAction_->setEnabled(states.cut);
    deleteAction_->setEnabled(states.cut);
    moveUpAction_->setEnabled(states.moveUp);
    moveDownAction_->setEnabled(states.moveDown);
    explodeAction_->setEnabled(states.explode);
    editBytesAction_->setEnabled(states.editBytes);
    editPulsesAction_->setEnabled(states.editPulses);
    headerChangerAction_->setEnabled(states.headerChanger);
    attributesAction_->setEnabled(states.attributes);
    for (QAction* action : modifyActions_) action->setEnabled(OnModifyWithTool && Selection().size() == 1);
    renameAction_->setEnabled(states.rename);
    // Undo and Redo name the step they would take.
    const TBlockHistory& history = control_->History();
    undoAction_->setEnabled(history.CanUndo());
    redoAction_->setEnabled(history.CanRedo());
    undoAction_->setToolTip(history.CanUndo() ? "Undo " + QString::fromStdString(history.UndoCaption())
                                              : QStringLiteral("Undo"));
    redoAction_->setToolTip(history.CanRedo() ? "Redo " + QString::fromStdString(history.RedoCaption())
                                              : QStringLiteral("Redo"));
    const bool programs = InBlockArray(control_->allowedTypes, programblock);
    createProgramHeaderAction_->setVisible(programs);
    createProgramBlockAction_->setVisible(programs);
    createVariablesBlockAction_->setVisible(programs);
    updatePaste();
}

void TFileListForm::updatePaste() { pasteAction_->setEnabled(clipboardHasBlocks()); }

// ---- Commands ----

void TFileListForm::activateRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    SetSelection({row});
    control_->SetCurrentBlock(row);
    model_->Refresh();
    scheduleUpdate();
}

void TFileListForm::undoBlocks() {
    if (!control_->Undo()) return;
    model_->Refresh();
    SetSelection({});
}

void TFileListForm::redoBlocks() {
    if (!control_->Redo()) return;
    model_->Refresh();
    SetSelection({});
}

void TFileListForm::copyBlocks() {
    bytestring data;
    if (!control_->CopyBlocks(Selection(), data)) return;
    auto* mime = new QMimeData;
    mime->setData(blockClipboardMimeType, QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TFileListForm::cutBlocks() {
    bytestring data;
    const std::vector<int> selection = Selection();
    if (!control_->CutBlocks(selection, data)) return;
    auto* mime = new QMimeData;
    mime->setData(blockClipboardMimeType, QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
    model_->Refresh();
    if (!selection.empty() && model_->rowCount() > 0)
        listView_->selectionModel()->setCurrentIndex(model_->index(std::min(selection.front(), model_->rowCount() - 1), 0),
                                                     QItemSelectionModel::NoUpdate);
    scheduleUpdate();
}

void TFileListForm::pasteBlocks() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(blockClipboardMimeType)) return;
    const QByteArray bytes = mime->data(blockClipboardMimeType);
    const std::vector<int> pasted =
        control_->PasteBlocks(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Selection());
    model_->Refresh();
    if (!pasted.empty()) SetSelection(pasted);
    scheduleUpdate();
}

void TFileListForm::createProgramHeader() {
    control_->AddEmptyProgram(TAddMode::am_headeronly, invalidfile, true);
    model_->Refresh();
    scheduleUpdate();
}

void TFileListForm::createBlock(bool variables) {
    const bool added = variables ? control_->AddEmptyVariables(TAddMode::am_blockonly, invalidfile, true)
                                 : control_->AddEmptyProgram(TAddMode::am_blockonly, invalidfile, true);
    model_->Refresh();
    if (added) SetSelection({model_->rowCount() - 1});
    scheduleUpdate();
}

void TFileListForm::deleteBlocks() {
    const std::vector<int> selection = Selection();
    if (selection.empty()) return;
    if (!control_->DeleteBlocks(selection)) return;
    model_->Refresh();
    // Keep the place in the list without selecting anything, so that a second Delete does
    // not remove blocks the user has not picked.
    if (model_->rowCount() > 0)
        listView_->selectionModel()->setCurrentIndex(model_->index(std::min(selection.front(), model_->rowCount() - 1), 0),
                                                     QItemSelectionModel::NoUpdate);
    scheduleUpdate();
}

void TFileListForm::moveBlocks(bool down) {
    std::vector<int> moved;
    if (!control_->MoveBlocks(Selection(), down, &moved)) return;
    model_->Refresh();
    SetSelection(moved);
}

void TFileListForm::explodeBlock() {
    const std::vector<int> selection = Selection();
    if (selection.empty()) return;
    if (!control_->ExplodeBlock(selection.front())) return;
    model_->Refresh();
    SetSelection({selection.front()});
}

void TFileListForm::renameFile() {
    const std::vector<int> selection = Selection();
    if (selection.size() != 1) return;
    const int row = selection.front();
    blocktypes type;
    std::string params;
    control_->Document().GetBlockParams(row, type, params);
    const QString current = QString::fromStdString(ParamField(params, 1));
    const std::optional<QString> name = OnAskName ? OnAskName(current) : std::nullopt;
    if (!name || name->isEmpty()) return;
    if (!control_->RenameFile(row, name->toStdString())) return;
    model_->Refresh();
    SetSelection({row});
}

void TFileListForm::composeBlocks() {
    const std::vector<int> added = dataComposer_->Execute(*control_, Selection());
    model_->Refresh();
    if (!added.empty()) SetSelection(added);
    scheduleUpdate();
}

void TFileListForm::editBytes() {
    const std::vector<int> selection = Selection();
    if (selection.size() != 1) return;
    byteEditor_->Execute(*control_, selection.front());
    model_->Refresh();
    SetSelection(selection);
}

void TFileListForm::editPulses() {
    const std::vector<int> selection = Selection();
    int first = 0;
    int last = 0;
    if (!PulseBlockRun(control_->Document(), selection, first, last)) return;
    if (!pulseEditor_->Execute(*control_, selection)) return;
    model_->Refresh();
    // The new pulse blocks start where the old ones did.
    SetSelection({first});
}

void TFileListForm::changeHeader() {
    const std::vector<int> selection = Selection();
    if (!headerChanger_->Execute(*control_, selection)) return;
    model_->Refresh();
    SetSelection({headerChanger_->HeaderIndex()});
}

void TFileListForm::changeAttributes() {
    const std::vector<int> selection = Selection();
    if (selection.size() != 1 || !attributesForm_->Execute(*control_, selection.front())) return;
    model_->Refresh();
    SetSelection(selection);
}

void TFileListForm::closeEvent(QCloseEvent* event) {
    if (OnWindowClose) OnWindowClose();
    QDockWidget::closeEvent(event);
}

}  // namespace qw
