#include "windows/openzipfileform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace qw {

// ---- Model ----------------------------------------------------------------------------------

void TArchiveMemberModel::SetMembers(std::vector<TArchiveMember> members) {
    beginResetModel();
    members_ = std::move(members);
    endResetModel();
}

int TArchiveMemberModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(members_.size());
}

int TArchiveMemberModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant TArchiveMemberModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TArchiveMember& member = members_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DecorationRole && index.column() == 0)
        return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    if (role == Qt::TextAlignmentRole && index.column() == 1) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0: return QString::fromStdString(member.name);
        case 1: return QString::number(member.size);
        case 2: return QString::fromStdString(member.type);
        case 3: return QString::fromStdString(member.time);
        case 4: return QString::fromStdString(member.attributes);
        case 5: return QString::fromStdString(member.crc);
        default: return {};
    }
}

QVariant TArchiveMemberModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const captions[6] = {"File name:", "Size:", "Type:", "Time:", "Attrs:", "CRC:"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 6) return {};
    return QString::fromLatin1(captions[section]);
}

// ---- Dialog ---------------------------------------------------------------------------------

TOpenZipFileForm::TOpenZipFileForm(QWidget* parent) : QDialog(parent), model_(new TArchiveMemberModel(this)) {
    setWindowTitle(QStringLiteral("Open compressed file..."));
    resize(640, 360);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("FileListView"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    icons_ = new QListView(this);
    icons_->setModel(model_);
    icons_->setSelectionModel(table_->selectionModel());
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    views_ = new QStackedWidget(this);
    views_->addWidget(table_);
    views_->addWidget(icons_);

    auto* bar = new QToolBar(this);
    auto* group = new QActionGroup(this);
    const auto addView = [&](const char* name, const QString& caption) {
        QAction* action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { showAs(action); });
        return action;
    };
    large_ = addView("LargesymbolsAction", QStringLiteral("Large symbols"));
    small_ = addView("SmallsymbolsAction", QStringLiteral("Small symbols"));
    list_ = addView("ListAction", QStringLiteral("List"));
    details_ = addView("DetailsAction", QStringLiteral("Details"));
    details_->setChecked(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TOpenZipFileForm::updateOk);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(table_), static_cast<QAbstractItemView*>(icons_)})
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid()) accept();
        });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(views_, 1);
    layout->addWidget(buttons);
    updateOk();
}

void TOpenZipFileForm::SetMembers(const std::vector<TArchiveMember>& members) {
    model_->SetMembers(members);
    table_->resizeColumnsToContents();
    updateOk();
}

QString TOpenZipFileForm::SelectedMember() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return QString::fromStdString(model_->Members()[static_cast<std::size_t>(rows.first().row())].name);
}

void TOpenZipFileForm::SelectRow(int row) {
    table_->selectRow(row);
    updateOk();
}

QString TOpenZipFileForm::Execute(const QString& archive, const std::vector<TArchiveMember>& members) {
    setWindowTitle(QStringLiteral("Open compressed file...") + " " + QFileInfo(archive).fileName());
    SetMembers(members);
    if (exec() != QDialog::Accepted) return {};
    return SelectedMember();
}

void TOpenZipFileForm::showAs(QAction* view) {
    if (view == details_) {
        views_->setCurrentWidget(table_);
        return;
    }
    const bool large = view == large_;
    icons_->setViewMode(view == list_ ? QListView::ListMode : QListView::IconMode);
    icons_->setFlow(view == list_ ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // Large icons are arranged anew.
    if (large) icons_->doItemsLayout();
    views_->setCurrentWidget(icons_);
}

void TOpenZipFileForm::updateOk() { ok_->setEnabled(table_->selectionModel()->hasSelection()); }

}  // namespace qw
