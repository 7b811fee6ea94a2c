// The applications table: placeholders, the row of an extension, the settings it is kept in,
// and the command it gives for a file.
#include "editor/applications.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

TEST(Applications, PlaceholdersExpandInOnePassWithoutRegardToCase) {
    test::TTempFolder folder("qw_apps_");
    const std::string app = folder.Write("emu", "#!/bin/sh\n");
    const std::string file = folder.Write("game.tzx", "x");
    const std::string dir = folder.Path().string();
    const std::string missing = dir + "/gone.tap";
    const struct {
        const char* text;
        std::string destination;
        std::string expanded;
    } cases[] = {
        {"[AppLongFilePath]", file, app},
        {"[APPLONGDIR]", file, dir},
        {"[AppLongPath][AppLongFile]", file, dir + "/emu"},
        {"[DestShortFile] and [DestShortFile]", file, "game.tzx and game.tzx"},
        {"[DestShortFilePath]", missing, ""},  // no short form of a file that does not exist
        {"[DestLongFilePath]", missing, missing},
        {"[DestLongDir", file, "[DestLongDir"},
        {"x[Unknown]y", file, "x[Unknown]y"},
        // A value that holds a placeholder is not expanded again.
        {"[DestLongFile]", dir + "/[AppLongDir].tap", "[AppLongDir].tap"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPlaceholders(c.text, app, c.destination), c.expanded) << c.text;
}

TEST(Applications, RowsByExtensionAndTheirSettings) {
    TApplicationsTable table;
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0], (TApplicationRow{"0", "", "[AppLongPath][AppLongFile]", "[DestShortPath][DestShortFile]",
                                              "[AppLongDir]"}));
    TMemorySettingsStore store;
    store.WriteString("Special extensions", "tzx;XYZ;");
    store.WriteString("TZX application", "/usr/bin/emu");
    store.WriteString("TZX parameters", "-t [DestLongFilePath]");
    table.Load(store, "/usr/bin/fuse-gtk");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0], (TApplicationRow{"0", "", kDefaultApplication, kDefaultParameters, kDefaultStartDirectory}));
    EXPECT_EQ(table.rows[1], (TApplicationRow{FormatIdOf("TZX"), "TZX", "/usr/bin/emu", "-t [DestLongFilePath]", ""}));
    EXPECT_EQ(table.rows[2].id, "1");  // no known format
    EXPECT_EQ(&table.RowFor("tzx"), &table.rows[1]);
    EXPECT_EQ(&table.RowFor("TZX"), &table.rows[1]);
    EXPECT_EQ(&table.RowFor("tap"), &table.rows[0]);

    TMemorySettingsStore saved;
    table.Save(saved);
    TApplicationsTable again;
    again.Load(saved, "");
    EXPECT_EQ(again.rows, table.rows);
    EXPECT_EQ(std::get<std::string>(saved.values["Special extensions"]), "TZX;XYZ");
}

TEST(Applications, WithoutStoredRowsTapesSnapshotsAndDisksGoToFuse) {
    TApplicationsTable table;
    table.Load(TMemorySettingsStore(), "/usr/bin/fuse-sdl");
    for (const char* extension : {"tap", "TZX", "z80", "sna", "dsk", "trd"}) {
        const TApplicationRow& row = table.RowFor(extension);
        EXPECT_EQ(row.application, "/usr/bin/fuse-sdl") << extension;
        EXPECT_EQ(row.parameters, "[DestLongFilePath]");
    }
    table.Load(TMemorySettingsStore(), "");
    EXPECT_EQ(table.rows.size(), 1u);
    // An empty list that was saved stays empty.
    TMemorySettingsStore store;
    store.WriteString("Special extensions", "");
    table.Load(store, "/usr/bin/fuse-sdl");
    EXPECT_EQ(table.rows.size(), 1u);
}

TEST(Applications, FormatsTable) {
    const std::vector<TFormatRow>& formats = SpectrumFormats();
    ASSERT_GT(formats.size(), 3u);
    EXPECT_EQ(formats[0].format, "standard (all files)");
    EXPECT_EQ(formats[0].extension, "*.*");
    EXPECT_EQ(formats[1].format, "user-defined");
    EXPECT_EQ(formats[2].id, "2");
    EXPECT_EQ(formats[2].format, "Simple tape files (*.TAP)");
    EXPECT_EQ(formats[4].format, "Simple tape files (*.ZX)");
    EXPECT_EQ(FormatIdOf("tap"), "2");
    EXPECT_EQ(FormatIdOf("nope"), "1");
}

TEST(Applications, CommandsForFiles) {
    test::TTempFolder folder("qw_apps_");
    const std::string program = folder.Write("emu", "#!/bin/sh\n");
    TApplicationsTable table;
    table.rows.push_back({"2", "Z80", program, "--snap [DestLongFilePath]", "[DestLongDir]"});
    table.rows.push_back({"1", "EXE", program, "[DestLongFilePath]", ""});
    const std::string snapshot = folder.Write("y.z80", "x");
    // A link is followed to its target, whose extension picks the row.
    fs::create_symlink(snapshot, folder.Path() / "x.lnk");
    TStartCommand command;
    ASSERT_TRUE(ResolveCommand(table, (folder.Path() / "x.lnk").string(), true, command));
    EXPECT_EQ(command.program, program);
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"--snap", snapshot}));
    EXPECT_EQ(command.directory, folder.Path().string());
    // .com and .exe files run without parameters.
    ASSERT_TRUE(ResolveCommand(table, folder.Write("tool.exe", "x"), true, command));
    EXPECT_TRUE(command.arguments.empty());

    EXPECT_EQ(SplitParameters("a \"b c\" 'd e'f  g"), (std::vector<std::string>{"a", "b c", "d ef", "g"}));
}

}  // namespace
}  // namespace qw
