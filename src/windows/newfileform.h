// The new-file dialog: the file kinds a new file can be made as, with their options.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "library/filekinds.h"

class QListWidget;

namespace qw {

// What the dialog returns.
struct TNewFileChoice {
    filetypes kind = invalidfile;
};

class Tnewfileform : public QDialog {
    Q_OBJECT

public:
    explicit Tnewfileform(QWidget* parent = nullptr);

    // The kinds offered, in list order: the container kinds that can be saved (tapes first),
    // then the editor's own document kinds.
    static std::vector<filetypes> CreatableKinds();

    // Shows the dialog with `initial` selected; the choice, or nothing when cancelled.
    std::optional<TNewFileChoice> Execute(filetypes initial = luntertapefile);

    // The kind selected in the list (for tests).
    filetypes SelectedKind() const;
    void SelectKind(filetypes kind);

private:
    QListWidget* list_ = nullptr;
    std::vector<filetypes> kinds_;
};

}  // namespace qw
