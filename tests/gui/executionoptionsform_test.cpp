// The applications page of the options dialog: rows in and out, the ID following the extension,
// the placeholder menu and the preview.
#include "windows/executionoptionsform.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "windows/optionsform.h"

namespace qw {
namespace {

QAction* findAction(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions()) {
        if (action->text() == caption) return action;
        if (action->menu())
            if (QAction* found = findAction(action->menu(), caption)) return found;
    }
    return nullptr;
}

TEST(ExecutionOptionsForm, RowsAreEditedAndComeBackAsATable) {
    TExecutionOptionsForm page(QStringLiteral("/opt/qw"));
    TApplicationsTable table;
    table.rows.front() = {"0", "", kDefaultApplication, kDefaultParameters, kDefaultStartDirectory};
    table.rows.push_back({"3", "TZX", "/usr/bin/fuse-gtk", "[DestLongFilePath]", "[DestLongDir]"});
    page.SetTable(table);
    EXPECT_EQ(page.Table().rows, table.rows);
    EXPECT_GT(page.SpectrumFormatsTable()->rowCount(), 90);

    // A new row: its extension is kept in upper case without dot, the ID follows it.
    page.AddRecordAction()->trigger();
    QTableWidget* rows = page.ApplicationsTable();
    ASSERT_EQ(rows->rowCount(), 3);
    rows->item(2, 1)->setText(QStringLiteral(".z80"));
    EXPECT_EQ(rows->item(2, 1)->text(), QStringLiteral("Z80"));
    EXPECT_EQ(rows->item(2, 0)->text(), QString::fromStdString(FormatIdOf("Z80")));

    // The placeholder menu inserts into the current cell.
    rows->setCurrentCell(2, 3);
    findAction(page.InsertVariablePopupMenu(), QStringLiteral("F&ull file path (path+file)"))->trigger();
    EXPECT_EQ(rows->item(2, 3)->text(), QStringLiteral("[AppShortFilePath]"));
    rows->setCurrentCell(2, 2);
    findAction(page.InsertVariablePopupMenu(), QStringLiteral("&Standard value"))->trigger();
    EXPECT_EQ(rows->item(2, 2)->text(), QString::fromLatin1(kDefaultApplication));
    EXPECT_TRUE(page.PreviewLabel()->text().startsWith(QStringLiteral("Preview: ")));

    // Copy takes the current row's texts; Delete never takes the standard row.
    rows->setCurrentCell(1, 2);
    page.CopyRecordAction()->trigger();
    EXPECT_EQ(rows->item(3, 2)->text(), QStringLiteral("/usr/bin/fuse-gtk"));
    EXPECT_EQ(page.Table().rows.size(), 3u);  // the copy has no extension yet
    rows->setCurrentCell(0, 2);
    page.DeleteAction()->trigger();
    EXPECT_EQ(rows->rowCount(), 4);
}

TEST(ExecutionOptionsForm, IsThePageOfTheOptionsDialog) {
    TOptionsForm form;
    ASSERT_NE(form.ApplicationsPage(), nullptr);
    EXPECT_EQ(form.ApplicationsPage()->Table().rows.size(), 1u);
}

}  // namespace
}  // namespace qw
