// Loading the Spectrum character-set table from a folder.
#include "editor/charsetfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/builtin_charsets.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

// Bytes of a size, each from the seed and its position, so that different files differ.
bytestring patterned(std::size_t size, int seed) {
    bytestring bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + std::size_t(seed) * 31) & 0xFF);
    return bytes;
}

// A small CHX font: the entry of code 32 points at one plain 1 x 1 glyph.
bytestring chxFont() {
    bytestring bytes(517, '\0');
    bytes[5 + 2 * 32] = static_cast<char>(517 & 0xFF);
    bytes[5 + 2 * 32 + 1] = static_cast<char>(517 >> 8);
    bytes += std::string("\x01\x01\x01", 3) + std::string(8, '\x55');
    return bytes;
}

std::vector<std::string> namesOf(const TSpectrumCharsetTable& table) {
    std::vector<std::string> names;
    for (const TSpectrumCharset& set : table.Entries()) names.push_back(set.name);
    return names;
}

TEST(CharsetFolder, TakesTheFilesOfTheCharsetKinds) {
    test::TTempFolder folder;
    struct TFile {
        const char* name;
        bytestring bytes;
        const char* entry;  // expected table name, nullptr when the file is left out
    };
    bytestring notChx = chxFont();
    notChx[5 + 2 * 32] = notChx[5 + 2 * 32 + 1] = '\0';
    const std::vector<TFile> files = {
        {"font.chr", patterned(2048, 1), "*FONT.CHR"},
        {"Mixed.Ch8", patterned(2048, 2), "*MIXED.CH8"},
        {"narrow.ch6", patterned(2048, 3), "*NARROW.CH6"},
        {"thin.CH4", patterned(2048, 4), "*THIN.CH4"},
        {"big.chx", chxFont(), "#BIG.CHX"},
        {"short.chr", patterned(2047, 5), nullptr},
        {"long.ch8", patterned(2049, 6), nullptr},
        {"empty.chr", bytestring(), nullptr},
        {"nospace.chx", notChx, nullptr},
        {"tiny.chx", chxFont().substr(0, 516), nullptr},
        {"tape.tap", patterned(2048, 7), nullptr},
        {"noextension", patterned(2048, 8), nullptr},
    };
    for (const TFile& file : files) folder.Write(file.name, file.bytes);
    std::filesystem::create_directory(folder.Path() / "folder.chr");

    TSpectrumCharsetTable table;
    table.Add("*LEFT.OVER", patterned(2048, 9));
    LoadCharsetFolder(table, folder.Path().string());

    for (const TFile& file : files) {
        if (!file.entry) continue;
        const bytestring* data = table.Find(file.entry);
        ASSERT_NE(data, nullptr) << file.entry;
        EXPECT_EQ(*data, file.bytes) << file.entry;
    }
    // The files in name order, then the built-in sets; nothing of what the table held before.
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"#BIG.CHX", "*FONT.CHR", "*MIXED.CH8", "*NARROW.CH6",
                                                         "*THIN.CH4", "*QUILLWORK.CHR", "*SYSTEM DOS", "*RUSSIAN",
                                                         "*WINDOWS"}));
    ASSERT_NE(table.Standard(), nullptr);
    EXPECT_EQ(*table.Standard(), StandardSinclairCharset());
}

TEST(CharsetFolder, QuillworkChrReplacesTheStandardSet) {
    for (const char* name : {"quillwork.chr", "QuillWork.CHR"}) {
        SCOPED_TRACE(name);
        test::TTempFolder folder;
        const bytestring own = patterned(2048, 11);
        folder.Write(name, own);
        TSpectrumCharsetTable table;
        LoadCharsetFolder(table, folder.Path().string());
        ASSERT_NE(table.Standard(), nullptr);
        EXPECT_EQ(*table.Standard(), own);
        EXPECT_EQ(table.Count(), 4u);
    }
    // Of the wrong size it is not a character set: the built-in design stays.
    test::TTempFolder folder;
    folder.Write("quillwork.chr", patterned(100, 12));
    TSpectrumCharsetTable table;
    LoadCharsetFolder(table, folder.Path().string());
    ASSERT_NE(table.Standard(), nullptr);
    EXPECT_EQ(*table.Standard(), StandardSinclairCharset());
}

TEST(CharsetFolder, MissingFolderGivesTheBuiltinSets) {
    test::TTempFolder folder;
    const std::string file = folder.Write("file.chr", patterned(2048, 1));
    for (const std::string& path : {std::string(), (folder.Path() / "absent").string(), file}) {
        SCOPED_TRACE(path);
        TSpectrumCharsetTable table;
        table.Add("*OLD.CHR", patterned(2048, 2));
        LoadCharsetFolder(table, path);
        EXPECT_EQ(namesOf(table), (std::vector<std::string>{"*QUILLWORK.CHR", "*SYSTEM DOS", "*RUSSIAN", "*WINDOWS"}));
    }
}

}  // namespace
}  // namespace qw
