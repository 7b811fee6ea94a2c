// The command line: the file to open and the switches.
#include "editor/commandline.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qw {
namespace {

TEST(CommandLine, FileAndSwitches) {
    struct TCase {
        std::vector<std::string> args;
        std::set<std::string> existing;  // files that exist
        std::string file;
        THostingMode mode;
        bool writeProtection;
    };
    const auto normal = THostingMode::hm_normal, dialog = THostingMode::hm_dialog, launcher = THostingMode::hm_launcher;
    const std::vector<TCase> cases = {
        {{}, {}, "", normal, false},
        // A quoted path with blanks followed by the dialog switch.
        {{"\"/home/me/my games/jet set.tap\"", "/ASDIALOG=yes"}, {}, "/home/me/my games/jet set.tap", dialog, false},
        {{"/home/me/my games/jet set.tap", "/asdialog=YES"}, {}, "/home/me/my games/jet set.tap", dialog, false},
        {{"  \"  spaced.tap \"  "}, {}, "spaced.tap", normal, false},
        // A switch with two "=" is ignored, and is no file either.
        {{"/ASDIALOG=yes=no", "game.tap"}, {}, "game.tap", normal, false},
        {{"/NAME=1=2"}, {}, "", normal, false},
        // Absolute paths, with "=" in them too.
        {{"/home/x=1.tap"}, {"/home/x=1.tap"}, "/home/x=1.tap", normal, false},
        {{"/home/x=1.tap"}, {}, "/home/x=1.tap", normal, false},
        {{"/x=1.tap", "/ASDIALOG=yes"}, {"/x=1.tap"}, "/x=1.tap", dialog, false},
        {{"\"/x=1.tap\""}, {}, "/x=1.tap", normal, false},
        // Switch forms, names and values compared without case, values trimmed.
        {{"--asdialog= Yes "}, {}, "", dialog, false},
        {{"/ INHUBWARDEN =yes"}, {}, "", launcher, false},
        {{"/INHUBWARDEN=YES", "/ASDIALOG=YES"}, {}, "", dialog, false},
        {{"/INHUBWARDEN=YES", "/ASDIALOG=NO"}, {}, "", launcher, false},
        {{"/ASDIALOG=1"}, {}, "", normal, false},
        {{"-ASDIALOG=YES"}, {}, "-ASDIALOG=YES", normal, false},
        {{"/WRITEPROTECTION=on", "a.tzx"}, {}, "a.tzx", normal, true},
        {{"/WRITEPROTECTION=yes"}, {}, "", normal, false},
        // The first non-empty other argument is the file.
        {{"", "  ", "first.tap", "second.tap"}, {}, "first.tap", normal, false},
        {{"\"\"", "first.tap"}, {}, "first.tap", normal, false},
    };
    for (const TCase& c : cases) {
        std::string trace;
        for (const std::string& arg : c.args) trace += "[" + arg + "] ";
        SCOPED_TRACE(trace);
        const TCommandLine line =
            ParseCommandLine(c.args, [&](const std::string& path) { return c.existing.count(path) > 0; });
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(HostingModeOf(line), c.mode);
        EXPECT_EQ(WriteProtectionOf(line), c.writeProtection);
    }
}

TEST(CommandLine, ParameterValues) {
    const TCommandLine line = ParseCommandLine(
        {"file.tap", "/Colour = Bright Red ", "--empty=", "/colour=second", "/twice=1=2"}, nullptr);
    EXPECT_EQ(line.file, "file.tap");
    EXPECT_EQ(line.Parameter("COLOUR"), "Bright Red");  // the first of a name
    EXPECT_EQ(line.Parameter("empty"), "");
    EXPECT_TRUE(line.Found("Empty"));
    EXPECT_FALSE(line.Found("twice"));
    EXPECT_FALSE(line.Found("file.tap"));
    EXPECT_EQ(line.Parameter("missing"), std::nullopt);
}

}  // namespace
}  // namespace qw
