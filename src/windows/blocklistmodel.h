// The rows of the block list window: one row per block of the control's document, the block
// number and descriptor fields 3 to 10 as columns, the current block marked.
//
// The model follows the document through its change notifications: rows whose fields changed
// are redrawn, insertions, deletions and moves reset the model (the window then sets the
// selection it wants), and nothing is taken over while an update bracket is open.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <functional>

#include "library/blocklist.h"

namespace qw {

class TBlockListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn : int {
        bc_number,
        bc_type,
        bc_info,
        bc_length,
        bc_address,
        bc_skip,
        bc_expand,
        bc_crc,
        bc_pause,
    };
    static constexpr int kColumnCount = 9;

    // Roles beyond Qt's: the block type (int), whether the row is the current block, whether
    // the host can edit it.
    enum TRole : int {
        br_type = Qt::UserRole + 1,
        br_current,
        br_editable,
    };

    // Column titles and their widths in pixels (the view applies them).
    static QString ColumnTitle(int column);
    static int ColumnWidth(int column);

    // The model hooks the document's change events (calling handlers set before it on) and
    // gives them back when destroyed; it must not outlive the control.
    explicit TBlockListModel(TBlockListControl& control, QObject* parent = nullptr);
    ~TBlockListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes over the document's recorded changes and the current block (nothing while an
    // update bracket is open). Emits Refreshed.
    void Refresh();
    // Rebuilds all rows.
    void Reset();

signals:
    // The rows were brought in step with the document.
    void Refreshed();

private:
    void rowChanged(int row);

    TBlockListControl& control_;
    int rows_ = 0;
    int shownCurrent_ = -1;
    std::function<void()> previousOnModified_;
    std::function<void(bool)> previousOnUpdateBracket_;
};

}  // namespace qw
