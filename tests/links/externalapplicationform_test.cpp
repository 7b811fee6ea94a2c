// Hosting a family tool as an editing dialog: the editor program itself, started with
// /ASDIALOG=YES, answers under its process's socket name, takes the block, and ends when the
// dialog's OK asks it to accept its editing.
#include "links/externalapplicationform.h"

#include <QTest>

#include <gtest/gtest.h>

#include "library/spectrumfile.h"
#include "links/siblings.h"
#include "support/paths.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

template <typename Condition>
bool waitFor(Condition condition, int msecs) {
    for (int waited = 0; waited < msecs && !condition(); waited += 20) QTest::qWait(20);
    return condition();
}

TEST(ExternalApplicationForm, TheHostedEditorTakesTheBlockAndEndsOnOk) {
    // The started editor keeps its settings in a folder of the test's own.
    test::TTempFolder config("qw_hosted_config_");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path().string()));

    TSpectrumFile document;
    const bytestring program = bytesOf({0, 10, 2, 0, 0xF5, 13});
    document.AddBlock(programblock, program, static_cast<int>(program.size()), -1);
    test::TRecordingUserInterface ui;
    TExternalApplicationForm form(st_quillwork, document, 0, ui);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit datablock with Quillwork..."));
    ASSERT_TRUE(form.Start(QString::fromStdString(test::quillworkPath().string())));
    EXPECT_TRUE(waitFor([&] { return form.Connected(); }, 30000));
    // Closing while the tool runs is refused: the tool is asked to close instead, and does
    // (nothing was changed there).
    EXPECT_TRUE(form.ToolRunning());
    form.close();
    EXPECT_TRUE(waitFor([&] { return !form.ToolRunning(); }, 30000));
    EXPECT_EQ(form.BlocksReceived(), 0);
    EXPECT_EQ(document.GetBlockData(0), program);
    EXPECT_TRUE(ui.messages.empty());

    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(ExternalApplicationForm, AMissingToolIsNamed) {
    TSpectrumFile document;
    document.AddBlock(programblock, "x", 1, -1);
    test::TRecordingUserInterface ui;
    TExternalApplicationForm form(st_colourcrafter, document, 0, ui);
    if (!FindSiblingPath(st_colourcrafter).isEmpty()) GTEST_SKIP() << "Colourcrafter is installed";
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"This function needs Colourcrafter version 2.0 or higher on your system."});
}

}  // namespace
}  // namespace qw
