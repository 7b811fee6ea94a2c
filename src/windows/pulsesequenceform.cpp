#include "windows/pulsesequenceform.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "library/blocklist.h"

namespace qw {

// ---- The table ----

void TPulsePairModel::SetPairs(std::vector<TPulsePair> pairs) {
    beginResetModel();
    pairs_ = std::move(pairs);
    endResetModel();
    emit PairsChanged();
}

void TPulsePairModel::InsertPair(int row, TPulsePair pair) {
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    pairs_.insert(pairs_.begin() + row, pair);
    endInsertRows();
    emit PairsChanged();
}

void TPulsePairModel::RemovePair(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    pairs_.erase(pairs_.begin() + row);
    endRemoveRows();
    emit PairsChanged();
}

void TPulsePairModel::MovePair(int row, int to) {
    if (row < 0 || row >= rowCount() || to < 0 || to >= rowCount() || row == to) return;
    std::swap(pairs_[static_cast<std::size_t>(row)], pairs_[static_cast<std::size_t>(to)]);
    emit dataChanged(index(std::min(row, to), 0), index(std::max(row, to), kColumnCount - 1));
    emit PairsChanged();
}

int TPulsePairModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(pairs_.size());
}

int TPulsePairModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TPulsePairModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TPulsePair& pair = pairs_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
        case pc_length: return static_cast<qlonglong>(pair.length);
        case pc_count: return static_cast<qlonglong>(pair.count);
        case pc_time:
            return role == Qt::DisplayRole
                       ? QStringLiteral("%1 ms").arg(1000.0 * pair.length * pair.count / kTStatesPerSecond, 0, 'f', 3)
                       : QVariant();
        default: return {};
    }
}

bool TPulsePairModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() == pc_time) return false;
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || number < 0) return false;
    TPulsePair& pair = pairs_[static_cast<std::size_t>(index.row())];
    (index.column() == pc_length ? pair.length : pair.count) = number;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumnCount - 1));
    emit PairsChanged();
    return true;
}

QVariant TPulsePairModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
        case pc_length: return QStringLiteral("Length (T-states)");
        case pc_count: return QStringLiteral("Count");
        case pc_time: return QStringLiteral("Time");
        default: return {};
    }
}

Qt::ItemFlags TPulsePairModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != pc_time) flags |= Qt::ItemIsEditable;
    return flags;
}

// ---- The dialog ----

TPulseSequenceForm::TPulseSequenceForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PulseSequenceEditor"));
    setWindowTitle(QStringLiteral("Pulse sequence editor"));
    model_ = new TPulsePairModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("PulseTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("PulseTotals"));
    auto* add = new QPushButton(QStringLiteral("&Add"), this);
    auto* insert = new QPushButton(QStringLiteral("&Insert"), this);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), this);
    auto* up = new QPushButton(QStringLiteral("Move &up"), this);
    auto* down = new QPushButton(QStringLiteral("Move do&wn"), this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* side = new QVBoxLayout;
    for (QPushButton* button : {add, insert, remove, up, down}) {
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(table_, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addWidget(totals_);
    layout->addWidget(buttons_);
    resize(520, 420);

    // A new pair copies the one at the cursor, so that a run is easily made longer.
    const auto current = [this] {
        const int row = currentRow();
        return row >= 0 ? model_->Pairs()[static_cast<std::size_t>(row)] : TPulsePair{2168, 1};
    };
    connect(add, &QPushButton::clicked, this, [this, current] {
        model_->InsertPair(model_->rowCount(), current());
        table_->selectRow(model_->rowCount() - 1);
    });
    connect(insert, &QPushButton::clicked, this, [this, current] {
        const int row = std::max(currentRow(), 0);
        model_->InsertPair(row, current());
        table_->selectRow(row);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = currentRow();
        model_->RemovePair(row);
        if (model_->rowCount() > 0) table_->selectRow(std::min(row, model_->rowCount() - 1));
    });
    connect(up, &QPushButton::clicked, this, [this] {
        const int row = currentRow();
        model_->MovePair(row, row - 1);
        if (row > 0) table_->selectRow(row - 1);
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int row = currentRow();
        model_->MovePair(row, row + 1);
        if (row + 1 < model_->rowCount()) table_->selectRow(row + 1);
    });
    connect(model_, &TPulsePairModel::PairsChanged, this, &TPulseSequenceForm::showTotals);
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        // Pairs the file cannot hold keep the dialog open.
        const std::string problem =
            CheckPulsePairs(model_->Pairs(), control_ ? control_->FileKind() : invalidfile);
        if (!problem.empty()) {
            control_->Ui().error(problem);
            return;
        }
        accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TPulseSequenceForm::currentRow() const {
    const QModelIndex index = table_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

bool TPulseSequenceForm::Setup(TBlockListControl& control, const std::vector<int>& selection) {
    control_ = &control;
    const TSpectrumFile& document = control.Document();
    if (!PulseBlockRun(document, selection, first_, last_)) return false;
    std::vector<TPulsePair> pairs;
    std::string error;
    if (!ReadPulseBlocks(document, first_, last_, pairs, error)) {
        control.Ui().error(error);
        return false;
    }
    setWindowTitle(QStringLiteral("Pulse sequence editor - blocks %1 to %2")
                       .arg(QString::fromStdString(document.GetBlockNumberText(first_)),
                            QString::fromStdString(document.GetBlockNumberText(last_))));
    model_->SetPairs(std::move(pairs));
    if (model_->rowCount() > 0) table_->selectRow(0);
    return true;
}

bool TPulseSequenceForm::Apply() {
    if (!control_) return false;
    std::string error;
    std::vector<TPulsePair> before;
    ReadPulseBlocks(control_->Document(), first_, last_, before, error);
    if (before == model_->Pairs()) return false;
    return control_->ChangePulses(first_, last_, model_->Pairs());
}

bool TPulseSequenceForm::Execute(TBlockListControl& control, const std::vector<int>& selection) {
    if (!Setup(control, selection)) return false;
    if (exec() != QDialog::Accepted) return false;
    return Apply();
}

void TPulseSequenceForm::showTotals() {
    const TPulseTotals totals = PulseTotals(model_->Pairs());
    totals_->setText(QStringLiteral("%1 entries, %2 pulses, %3 T-states, %4 s")
                         .arg(model_->rowCount())
                         .arg(totals.pulses)
                         .arg(totals.tstates)
                         .arg(totals.Seconds(), 0, 'f', 4));
}

}  // namespace qw
