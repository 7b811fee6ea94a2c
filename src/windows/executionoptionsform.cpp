#include "windows/executionoptionsform.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace qw {
namespace {

enum TColumn { col_id = 0, col_extension, col_application, col_parameters, col_directory, col_count };

QTableWidgetItem* item(const std::string& text, bool editable) {
    auto* cell = new QTableWidgetItem(QString::fromStdString(text));
    if (!editable) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

std::string cellText(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* cell = table.item(row, column);
    return cell ? cell->text().toStdString() : std::string();
}

}  // namespace

TExecutionOptionsForm::TExecutionOptionsForm(const QString& programFolder, QWidget* parent)
    : QWidget(parent), programFolder_(programFolder) {
    auto* header = new QLabel(QStringLiteral("Extension-to-Application association"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);

    applications_ = new QTableWidget(0, col_count, this);
    applications_->setObjectName(QStringLiteral("ApplicationsTable"));
    applications_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Extension"),
                                              QStringLiteral("Application"), QStringLiteral("Parameters"),
                                              QStringLiteral("Start directory")});
    applications_->setSelectionBehavior(QAbstractItemView::SelectItems);
    applications_->setSelectionMode(QAbstractItemView::SingleSelection);
    applications_->horizontalHeader()->setStretchLastSection(true);
    applications_->setContextMenuPolicy(Qt::CustomContextMenu);

    formats_ = new QTableWidget(0, 3, this);
    formats_->setObjectName(QStringLiteral("SpectrumFormatsTable"));
    formats_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("File Format"), QStringLiteral("Extension")});
    formats_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    formats_->horizontalHeader()->setStretchLastSection(true);
    formats_->verticalHeader()->hide();
    const std::vector<TFormatRow>& formats = SpectrumFormats();
    formats_->setRowCount(static_cast<int>(formats.size()));
    for (int row = 0; row < static_cast<int>(formats.size()); ++row) {
        const TFormatRow& format = formats[static_cast<std::size_t>(row)];
        formats_->setItem(row, 0, item(format.id, false));
        formats_->setItem(row, 1, item(format.format, false));
        formats_->setItem(row, 2, item(format.extension, false));
    }
    formats_->resizeColumnsToContents();

    auto* bar = new QToolBar(this);
    add_ = bar->addAction(QStringLiteral("Add"));
    add_->setObjectName(QStringLiteral("AddRecordAction"));
    copy_ = bar->addAction(QStringLiteral("Copy"));
    copy_->setObjectName(QStringLiteral("CopyRecordAction"));
    delete_ = bar->addAction(QStringLiteral("Delete"));
    delete_->setObjectName(QStringLiteral("DeleteAction"));
    connect(add_, &QAction::triggered, this, [this] { addRow({"1", "", "", "", ""}); });
    connect(copy_, &QAction::triggered, this, [this] {
        const int row = applications_->currentRow();
        if (row < 0) return;
        addRow({"1", "", cellText(*applications_, row, col_application), cellText(*applications_, row, col_parameters),
                cellText(*applications_, row, col_directory)});
    });
    connect(delete_, &QAction::triggered, this, [this] {
        // The standard row stays.
        const int row = applications_->currentRow();
        if (row > 0) applications_->removeRow(row);
        updatePreview();
    });

    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("PreviewLabel"));
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    buildInsertMenu();
    connect(applications_, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { insertMenu_->popup(applications_->viewport()->mapToGlobal(at)); });
    connect(applications_, &QTableWidget::cellChanged, this, &TExecutionOptionsForm::cellChanged);
    connect(applications_, &QTableWidget::currentCellChanged, this, &TExecutionOptionsForm::updatePreview);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(bar);
    layout->addWidget(applications_, 2);
    layout->addWidget(preview_);
    layout->addWidget(formats_, 1);
    SetTable(TApplicationsTable());
}

void TExecutionOptionsForm::buildInsertMenu() {
    insertMenu_ = new QMenu(this);
    insertMenu_->setObjectName(QStringLiteral("InsertVariablePopupMenu"));
    connect(insertMenu_->addAction(QStringLiteral("&Standard value")), &QAction::triggered, this,
            [this] { InsertIntoCurrentCell(StandardValue()); });
    const char* const kinds[4] = {"Pure &file name", "&Directory", "&Path (dir+'\\')", "F&ull file path (path+file)"};
    const struct {
        const char* caption;
        int first;  // index of the short "file" placeholder of this side
    } sides[2] = {{"&Associated application value", 0}, {"&Destination file value", 8}};
    for (const auto& side : sides) {
        QMenu* sideMenu = insertMenu_->addMenu(QString::fromLatin1(side.caption));
        for (int form = 0; form < 2; ++form) {
            QMenu* formMenu =
                sideMenu->addMenu(form == 0 ? QStringLiteral("&Short (DOS) format") : QStringLiteral("&Long (Windows) format"));
            for (int k = 0; k < 4; ++k) {
                const QString placeholder = QString::fromLatin1(kPlaceholders[side.first + form * 4 + k].data(),
                                                                static_cast<int>(kPlaceholders[side.first + form * 4 + k].size()));
                connect(formMenu->addAction(QString::fromLatin1(kinds[k])), &QAction::triggered, this,
                        [this, placeholder] { InsertIntoCurrentCell(placeholder); });
            }
        }
    }
}

void TExecutionOptionsForm::SetTable(const TApplicationsTable& table) {
    filling_ = true;
    applications_->setRowCount(0);
    filling_ = false;
    for (const TApplicationRow& row : table.rows) addRow(row);
    applications_->setCurrentCell(0, col_application);
    updatePreview();
}

void TExecutionOptionsForm::addRow(const TApplicationRow& row) {
    filling_ = true;
    const int at = applications_->rowCount();
    applications_->insertRow(at);
    applications_->setItem(at, col_id, item(at == 0 ? "0" : row.id, false));
    applications_->setItem(at, col_extension, item(row.extension, at != 0));
    applications_->setItem(at, col_application, item(row.application, true));
    applications_->setItem(at, col_parameters, item(row.parameters, true));
    applications_->setItem(at, col_directory, item(row.startDirectory, true));
    filling_ = false;
    applications_->setCurrentCell(at, at == 0 ? col_application : col_extension);
    updatePreview();
}

TApplicationsTable TExecutionOptionsForm::Table() const {
    TApplicationsTable table;
    table.rows.clear();
    for (int row = 0; row < applications_->rowCount(); ++row) {
        TApplicationRow entry{cellText(*applications_, row, col_id), cellText(*applications_, row, col_extension),
                              cellText(*applications_, row, col_application),
                              cellText(*applications_, row, col_parameters), cellText(*applications_, row, col_directory)};
        if (row > 0 && entry.extension.empty()) continue;
        table.rows.push_back(std::move(entry));
    }
    if (table.rows.empty()) table = TApplicationsTable();
    return table;
}

void TExecutionOptionsForm::cellChanged(int row, int column) {
    if (filling_ || column != col_extension) {
        if (!filling_) updatePreview();
        return;
    }
    // The extension is kept in upper case without a dot; the ID follows it.
    filling_ = true;
    QString extension = applications_->item(row, col_extension)->text().trimmed().toUpper();
    while (extension.startsWith('.') || extension.startsWith('*')) extension.remove(0, 1);
    applications_->item(row, col_extension)->setText(extension);
    applications_->item(row, col_id)->setText(QString::fromStdString(FormatIdOf(extension.toStdString())));
    filling_ = false;
    updatePreview();
}

QString TExecutionOptionsForm::StandardValue() const {
    const int column = applications_->currentColumn();
    const char* fallback = column == col_application  ? kDefaultApplication
                           : column == col_parameters ? kDefaultParameters
                           : column == col_directory  ? kDefaultStartDirectory
                                                      : "";
    const std::string standard = applications_->rowCount() > 0 && column >= 0 ? cellText(*applications_, 0, column) : "";
    return QString::fromStdString(standard.empty() ? std::string(fallback) : standard);
}

void TExecutionOptionsForm::InsertIntoCurrentCell(const QString& text) {
    const int row = applications_->currentRow();
    const int column = applications_->currentColumn();
    if (row < 0 || column < col_application) return;
    // An open cell editor gets the text at its cursor.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && applications_->isAncestorOf(editor)) {
        editor->insert(text);
        return;
    }
    QTableWidgetItem* cell = applications_->item(row, column);
    cell->setText(cell->text() + text);
}

void TExecutionOptionsForm::updatePreview() {
    if (filling_) return;
    const int row = std::max(0, applications_->currentRow());
    if (row >= applications_->rowCount()) {
        preview_->clear();
        return;
    }
    const std::string extension = cellText(*applications_, row, col_extension);
    const std::string sample =
        programFolder_.toStdString() + "/testfile." + (row == 0 || extension.empty() ? std::string("tzx") : extension);
    TApplicationsTable table;
    table.rows = {{"0", "", cellText(*applications_, row, col_application), cellText(*applications_, row, col_parameters),
                   cellText(*applications_, row, col_directory)}};
    TStartCommand command;
    ResolveCommand(table, sample, true, command);
    QString arguments;
    for (const std::string& argument : command.arguments) arguments += " \"" + QString::fromStdString(argument) + "\"";
    preview_->setText(QStringLiteral("Preview: ") + QString::fromStdString(command.program) + arguments +
                      QStringLiteral("  (in ") + QString::fromStdString(command.directory) + QStringLiteral(")"));
}

}  // namespace qw
