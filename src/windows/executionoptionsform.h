// The applications page of the options dialog ("Extension-to-Application association"): the
// applications table (the standard row, then one row per special extension) with its program,
// parameters and start directory texts, the read-only table of the known formats, commands to
// add, copy and delete rows, a popup menu that inserts the placeholders, and a preview of the
// current row's command for a sample file.
#pragma once

#include <QWidget>

#include "editor/applications.h"

class QAction;
class QLabel;
class QMenu;
class QTableWidget;

namespace qw {

class TExecutionOptionsForm : public QWidget {
    Q_OBJECT

public:
    // `programFolder` holds the sample file of the preview.
    explicit TExecutionOptionsForm(const QString& programFolder, QWidget* parent = nullptr);

    void SetTable(const TApplicationsTable& table);
    // The table as edited; rows without an extension (other than the standard row) are left out.
    TApplicationsTable Table() const;

    QTableWidget* ApplicationsTable() const { return applications_; }
    QTableWidget* SpectrumFormatsTable() const { return formats_; }
    QLabel* PreviewLabel() const { return preview_; }
    QMenu* InsertVariablePopupMenu() const { return insertMenu_; }
    QAction* AddRecordAction() const { return add_; }
    QAction* CopyRecordAction() const { return copy_; }
    QAction* DeleteAction() const { return delete_; }

    // Inserts a text into the current cell (into its editor when one is open).
    void InsertIntoCurrentCell(const QString& text);
    // The standard row's text of the current column, or the column's default when empty.
    QString StandardValue() const;

private:
    void addRow(const TApplicationRow& row);
    void cellChanged(int row, int column);
    void updatePreview();
    void buildInsertMenu();

    QString programFolder_;
    QTableWidget* applications_;
    QTableWidget* formats_;
    QLabel* preview_;
    QMenu* insertMenu_;
    QAction* add_;
    QAction* copy_;
    QAction* delete_;
    bool filling_ = false;
};

}  // namespace qw
