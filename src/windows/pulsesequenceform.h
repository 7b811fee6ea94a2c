// The pulse sequence editor: the pulses of the selected TZX pure tone and pulse sequence blocks
// (which PZX pulse blocks become) as a table of (length, count) pairs with the totals below it.
// Accepting writes them back as the readers would make them (TBlockListControl::ChangePulses),
// one step of the block list's undo.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

#include "library/pulses.h"

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableView;

namespace qw {

class TBlockListControl;

// The pairs as an editable table: length in T-states, count, and the time they take.
class TPulsePairModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { pc_length = 0, pc_count = 1, pc_time = 2, kColumnCount = 3 };

    explicit TPulsePairModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    const std::vector<TPulsePair>& Pairs() const { return pairs_; }
    void SetPairs(std::vector<TPulsePair> pairs);
    void InsertPair(int row, TPulsePair pair);
    void RemovePair(int row);
    void MovePair(int row, int to);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void PairsChanged();

private:
    std::vector<TPulsePair> pairs_;
};

class TPulseSequenceForm : public QDialog {
    Q_OBJECT

public:
    explicit TPulseSequenceForm(QWidget* parent = nullptr);

    // Shows the pulses of the pulse blocks the selection makes up (PulseBlockRun); on OK they
    // replace those blocks. True when the blocks changed.
    bool Execute(TBlockListControl& control, const std::vector<int>& selection);
    // The parts of Execute for callers that show the dialog themselves.
    bool Setup(TBlockListControl& control, const std::vector<int>& selection);
    bool Apply();

    TPulsePairModel* Model() const { return model_; }
    QTableView* Table() const { return table_; }
    QLabel* TotalsLabel() const { return totals_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    void showTotals();
    int currentRow() const;

    TBlockListControl* control_ = nullptr;
    int first_ = -1;
    int last_ = -1;
    TPulsePairModel* model_;
    QTableView* table_;
    QLabel* totals_;
    QDialogButtonBox* buttons_;
};

}  // namespace qw
