// The new-file dialog: the file kinds a new file can be made as, with their options.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "library/filekinds.h"

class QListWidget;
class QStackedWidget;

namespace qw {

// What the dialog returns.
struct TNewFileChoice {
    filetypes kind = invalidfile;
};

class TNewFileForm : public QDialog {
    Q_OBJECT

public:
    explicit TNewFileForm(QWidget* parent = nullptr);

    // The kinds offered, in list order: the container kinds that can be saved (tapes first),
    // then the editor's own document kinds.
    static std::vector<filetypes> CreatableKinds();

    // Shows the dialog with `initial` selected (the first kind when `initial` is not offered);
    // the choice, or nothing when cancelled.
    std::optional<TNewFileChoice> Execute(filetypes initial = luntertapefile);

    // The kind selected in the list (for tests); invalidfile when none is.
    filetypes SelectedKind() const;
    // Selects the kind and shows its options page; a kind that is not offered changes nothing.
    void SelectKind(filetypes kind);

    // The options page of the selected kind (for tests).
    QWidget* CurrentOptionsPage() const;

private:
    QListWidget* list_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<filetypes> kinds_;
};

}  // namespace qw
