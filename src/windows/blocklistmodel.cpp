#include "windows/blocklistmodel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <array>

#include "platform/clipboard.h"
#include "windows/blockicons.h"

namespace qw {
namespace {

struct TColumnSpec {
    const char* title;
    int width;
};

constexpr std::array<TColumnSpec, TBlockListModel::kColumnCount> kColumns = {{
    {"No.:", 75},
    {"Block type/name:", 180},
    {"Additional info:", 180},
    {"Length:", 60},
    {"Address:", 60},
    {"Skip:", 60},
    {"Expand:", 60},
    {"CRC:", 90},
    {"Pause:", 80},
}};

bool validColumn(int column) { return column >= 0 && column < TBlockListModel::kColumnCount; }

}  // namespace

QString TBlockListModel::ColumnTitle(int column) {
    return validColumn(column) ? QString::fromLatin1(kColumns[static_cast<std::size_t>(column)].title) : QString();
}

int TBlockListModel::ColumnWidth(int column) {
    return validColumn(column) ? kColumns[static_cast<std::size_t>(column)].width : 0;
}

TBlockListModel::TBlockListModel(TBlockListControl& control, QObject* parent)
    : QAbstractTableModel(parent), control_(control) {
    TSpectrumFile& document = control_.Document();
    previousOnModified_ = document.OnModified;
    previousOnUpdateBracket_ = document.OnUpdateBracket;
    document.OnModified = [this] {
        if (previousOnModified_) previousOnModified_();
        Refresh();
    };
    document.OnUpdateBracket = [this](bool opened) {
        if (previousOnUpdateBracket_) previousOnUpdateBracket_(opened);
        if (!opened) Refresh();
    };
    document.TakeChanges();
    rows_ = document.GetBlockCount();
    shownCurrent_ = control_.CurrentBlock();
}

TBlockListModel::~TBlockListModel() {
    TSpectrumFile& document = control_.Document();
    document.OnModified = std::move(previousOnModified_);
    document.OnUpdateBracket = std::move(previousOnUpdateBracket_);
}

int TBlockListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TBlockListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TBlockListModel::data(const QModelIndex& index, int role) const {
    // The view may paint while an update bracket holds changes back: rows it still shows
    // may be gone from the document by then.
    const TSpectrumFile& document = control_.Document();
    if (!index.isValid() || index.row() >= rows_ || index.row() >= document.GetBlockCount() ||
        !validColumn(index.column()))
        return {};
    const int row = index.row();
    const bool current = row == control_.CurrentBlock();
    switch (role) {
    case Qt::DisplayRole:
        // One cell's text: the view asks for the cells it shows, one by one.
        if (index.column() == bc_number) return QString::fromStdString(document.GetBlockNumberText(row));
        return Cp1252ToQString(document.GetDescriptorField(row, df_description1 + index.column() - bc_type));
    case Qt::DecorationRole:
        if (index.column() != bc_number) return {};
        return BlockRowPixmap(document.GetBlockType(row), current);
    case Qt::BackgroundRole:
        if (current) return QBrush(QColor(Qt::yellow));
        return {};
    case Qt::ForegroundRole:
        if (!control_.IsEditable(row)) return QBrush(QColor(Qt::gray));
        // Legible on the yellow row whatever the palette's text colour is.
        if (current) return QBrush(QColor(Qt::black));
        return {};
    case br_type: return static_cast<int>(document.GetBlockType(row));
    case br_current: return current;
    case br_editable: return control_.IsEditable(row);
    default: return {};
    }
}

QVariant TBlockListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || !validColumn(section)) return {};
    if (role == Qt::DisplayRole) return ColumnTitle(section);
    return {};
}

Qt::ItemFlags TBlockListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TBlockListModel::rowChanged(int row) {
    if (row < 0 || row >= rows_) return;
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void TBlockListModel::Refresh() {
    TSpectrumFile& document = control_.Document();
    if (document.UpdateCount() > 0) return;
    const TBlockChanges changes = document.TakeChanges();
    const int count = document.GetBlockCount();
    if (changes.structural || count != rows_) {
        beginResetModel();
        rows_ = count;
        shownCurrent_ = control_.CurrentBlock();
        endResetModel();
        emit Refreshed();
        return;
    }
    if (changes.Any() && rows_ > 0) {
        const int first = std::clamp(changes.first, 0, rows_ - 1);
        const int last = std::clamp(changes.last, first, rows_ - 1);
        emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
    }
    const int current = control_.CurrentBlock();
    if (current != shownCurrent_) {
        const int previous = shownCurrent_;
        shownCurrent_ = current;
        rowChanged(previous);
        rowChanged(current);
    }
    emit Refreshed();
}

void TBlockListModel::Reset() {
    beginResetModel();
    control_.Document().TakeChanges();
    rows_ = control_.Document().GetBlockCount();
    shownCurrent_ = control_.CurrentBlock();
    endResetModel();
    emit Refreshed();
}

}  // namespace qw
