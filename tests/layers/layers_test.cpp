// The folders of the program depend one way only: a source file includes headers of its own
// folder and of the folders below it, never of a folder above it or beside it. The order is the
// README's Layout table; a new folder must be placed in it here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/paths.h"

namespace {

namespace fs = std::filesystem;

// Rank of each folder: a file may include a folder of a lower rank. Folders of one rank are
// independent of each other.
const std::map<std::string, int> kRanks = {
    {"common", 0},
    {"vocabulary", 1}, {"graphics", 1},
    {"document", 2},
    {"basic", 3},
    {"library", 4},
    {"archives", 5},
    {"editor", 6},
    {"cli", 7}, {"platform", 7},
    {"windows", 8}, {"links", 8},
    {"gui", 9},
    {"app", 10},
};

// The folder a source file belongs to: its first folder under src/, or app/ and cli/.
std::string FolderOf(const fs::path& root, const fs::path& file) {
    const fs::path relative = fs::relative(file, root);
    auto part = relative.begin();
    if (*part == "src") ++part;
    return part->string();
}

TEST(Layers, NoFileIncludesAFolderAboveOrBesideItsOwn) {
    const fs::path root = qw::test::sourceDir();
    const std::regex include(R"re(^\s*#\s*include\s*"([^"/]+)/[^"]*")re");
    std::vector<std::string> faults;
    for (const char* top : {"src", "app", "cli"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& file = entry.path();
            if (!entry.is_regular_file() || (file.extension() != ".h" && file.extension() != ".cpp")) continue;
            const std::string folder = FolderOf(root, file);
            const auto own = kRanks.find(folder);
            if (own == kRanks.end()) {
                faults.push_back(fs::relative(file, root).string() + ": folder \"" + folder + "\" has no place in the layer order");
                continue;
            }
            std::ifstream in(file);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, include)) continue;
                const std::string target = match[1];
                if (target == folder) continue;
                const auto rank = kRanks.find(target);
                if (rank == kRanks.end() || rank->second >= own->second)
                    faults.push_back(fs::relative(file, root).string() + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    std::string report;
    for (const std::string& fault : faults) report += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << "includes against the layer order:" << report;
}

}  // namespace
