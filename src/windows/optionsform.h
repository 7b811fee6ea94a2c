// The options dialog: edits a copy of the editor's settings within the ranges the editor
// accepts (undo range, numerator start and increment for Text and Basic mode, layout size,
// standard text and BASIC fonts and heights, the simple cursor, imploding TZX groups) on its
// first page, and the table of the programs that run files on the applications page.
#pragma once

#include <QDialog>

#include "editor/applications.h"
#include "editor/settings.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace qw {

class TExecutionOptionsForm;

class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    // `programFolder` holds the applications page's sample file.
    explicit TOptionsForm(QWidget* parent = nullptr, const QString& programFolder = {});

    // Shows the values of `settings` and runs the dialog modally; on OK writes the edited
    // values back into `settings` and returns true. Values the dialog does not edit stay.
    bool Execute(TEditorSettings& settings);
    // The same with the applications table, written back on OK as well.
    bool Execute(TEditorSettings& settings, TApplicationsTable& applications);

    // The parts of Execute, for callers and tests that run the dialog themselves.
    void SetValues(const TEditorSettings& settings);
    void GetValues(TEditorSettings& settings) const;

    QSpinBox* UndoRangeBox() const { return undoRange_; }
    QSpinBox* TextStartBox() const { return textStart_; }
    QSpinBox* TextIncrementBox() const { return textIncrement_; }
    QSpinBox* BasicStartBox() const { return basicStart_; }
    QSpinBox* BasicIncrementBox() const { return basicIncrement_; }
    QComboBox* LayoutSizeBox() const { return layoutSize_; }
    QComboBox* TextFontBox() const { return textFont_; }
    QSpinBox* TextFontHeightBox() const { return textFontHeight_; }
    QComboBox* BasicFontBox() const { return basicFont_; }
    QSpinBox* BasicFontHeightBox() const { return basicFontHeight_; }
    QCheckBox* WindowsCursorBox() const { return windowsCursor_; }
    QCheckBox* ImplodeTzxGroupsBox() const { return implodeTzxGroups_; }
    TExecutionOptionsForm* ApplicationsPage() const { return applications_; }

private:
    QSpinBox* undoRange_;
    QSpinBox* textStart_;
    QSpinBox* textIncrement_;
    QSpinBox* basicStart_;
    QSpinBox* basicIncrement_;
    QComboBox* layoutSize_;
    QComboBox* textFont_;
    QSpinBox* textFontHeight_;
    QComboBox* basicFont_;
    QSpinBox* basicFontHeight_;
    QCheckBox* windowsCursor_;
    QCheckBox* implodeTzxGroups_;
    TExecutionOptionsForm* applications_;
};

}  // namespace qw
