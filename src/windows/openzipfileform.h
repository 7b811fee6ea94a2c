// The archive chooser ("Open compressed file..."): the members of an archive that the editor
// opens, as large or small icons, a list or a table of name, size, type, time, attributes and
// CRC; OK (or a double-click) takes the selected member.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

#include "archives/archive.h"

class QAction;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qw {

// The members as rows of six columns.
class TArchiveMemberModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TArchiveMemberModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetMembers(std::vector<TArchiveMember> members);
    const std::vector<TArchiveMember>& Members() const { return members_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TArchiveMember> members_;
};

class TOpenZipFileForm : public QDialog {
    Q_OBJECT

public:
    explicit TOpenZipFileForm(QWidget* parent = nullptr);

    // Shows the members of `archive` modally; the chosen member's name, empty when cancelled.
    QString Execute(const QString& archive, const std::vector<TArchiveMember>& members);

    // For callers and tests that run the dialog themselves.
    void SetMembers(const std::vector<TArchiveMember>& members);
    QString SelectedMember() const;
    void SelectRow(int row);

    QTableView* FileListView() const { return table_; }
    QPushButton* OkButton() const { return ok_; }
    QAction* LargesymbolsAction() const { return large_; }
    QAction* SmallsymbolsAction() const { return small_; }
    QAction* ListAction() const { return list_; }
    QAction* DetailsAction() const { return details_; }

private:
    void showAs(QAction* view);
    void updateOk();

    TArchiveMemberModel* model_;
    QStackedWidget* views_;
    QTableView* table_;
    QListView* icons_;
    QPushButton* ok_;
    QAction* large_;
    QAction* small_;
    QAction* list_;
    QAction* details_;
};

}  // namespace qw
