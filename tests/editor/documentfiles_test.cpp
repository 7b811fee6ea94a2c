// The editor's own document files: ".qwe", ".qwd", ".qwl" and plain text, read and written.
#include "editor/documentfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/safefile.h"
#include "document/document.h"
#include "document/items.h"
#include "editor/builtin_charsets.h"
#include "support/recording_ui.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

bytestring B(std::initializer_list<unsigned> values) { return bytesOf(values); }
const bytestring Caret = B({cc_caret});
const bytestring Block = B({cc_block, 0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18});
const bytestring ColourBlock = B({cc_colourblock, 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81, 0x47});
const bytestring NumberTen = B({cc_number, 0, 0, 10, 0, 0});

bytestring FontChange(std::string_view name, unsigned size = 0) {
    return B({cc_font, size, static_cast<unsigned>(name.size())}) + bytestring(name);
}

// A 2048-byte set whose bytes depend on the seed.
bytestring Charset(unsigned seed) {
    bytestring data;
    for (unsigned k = 0; k < charsetSize; ++k) appendByte(data, k * seed + seed);
    return data;
}

// A CHX font with a glyph for the blank.
bytestring ChxFont() {
    bytestring data = "CHX" + B({0, 0});
    data.resize(600, '\0');
    data[5 + 64] = static_cast<char>(0x20);
    data[5 + 65] = static_cast<char>(0x02);
    return data;
}

void appendQWordLE(bytestring& s, std::uint64_t value) {
    appendDWordLE(s, static_cast<std::uint32_t>(value));
    appendDWordLE(s, static_cast<std::uint32_t>(value >> 32));
}

// A ".qwe" file made by hand: signature, the set records as given, T, L and the line records.
bytestring QweFile(const std::vector<bytestring>& records, const std::vector<bytestring>& lines) {
    bytestring file = "Quillwork document file, format version 1.00, 2005" + B({26});
    appendDWordLE(file, static_cast<std::uint32_t>(records.size()));
    for (const auto& record : records) file += record;
    std::uint64_t total = 0;
    for (const auto& line : lines) total += line.size();
    appendQWordLE(file, total);
    appendDWordLE(file, static_cast<std::uint32_t>(lines.size()));
    for (const auto& line : lines) {
        appendDWordLE(file, static_cast<std::uint32_t>(line.size()));
        file += line;
    }
    return file;
}

bytestring SpectrumSetRecord(std::string_view name, const bytestring& data) {
    return B({static_cast<unsigned>(name.size())}) + bytestring(name) + data;
}

bytestring ChxSetRecord(std::string_view name, const bytestring& data) {
    bytestring record = B({static_cast<unsigned>(name.size())}) + bytestring(name);
    appendDWordLE(record, static_cast<std::uint32_t>(data.size()));
    return record + data;
}

// A ".qwd" file made by hand: header with the given version bytes, the lines in old encoding,
// then whatever follows (font records).
bytestring QwdFile(const std::vector<bytestring>& lines, const bytestring& tail = {}, std::string_view version = "1.00",
                   unsigned endMark = 26) {
    bytestring file = "Old document file of the Quillwork text editor --- V." + bytestring(version);
    appendByte(file, endMark);
    appendWordLE(file, static_cast<unsigned>(lines.size()));
    for (const auto& line : lines) {
        appendWordLE(file, static_cast<unsigned>(line.size()));
        file += line;
    }
    return file + tail;
}

bytestring QwdFontRecord(unsigned number, const bytestring& data, std::string_view name) {
    bytestring record;
    appendWordLE(record, number);
    record += data;
    bytestring padded(name);
    padded.resize(32, ' ');
    return record + padded;
}

std::vector<bytestring> LinesWithoutCaret(const TEditorDocument& document) {
    std::vector<bytestring> lines = document.Lines();
    TTextPosition caret;
    if (document.FindCaret(caret)) lines[caret.row].erase(caret.column - 1, 1);
    return lines;
}

class DocumentFiles : public ::testing::Test {
protected:
    DocumentFiles() { std::filesystem::create_directories(programFolder); }

    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }

    // A Text-mode document with the caret at the start and the sets of the program folder.
    void Fill(TEditorDocument& document, std::vector<bytestring> lines) const {
        document.SetMode(em_text);
        if (lines.empty()) lines.emplace_back();
        lines[0].insert(0, Caret);
        document.SetLines(std::move(lines));
        ReloadCharsetTable(document.Charsets(), programFolder);
    }

    bytestring FileBytes(const std::string& path) const {
        bytestring bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return bytes;
    }

    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TTempFolder folder;
    test::TRecordingUserInterface ui;
    std::string programFolder = (folder.Path() / "program").string();
};

// ---- ".qwe" -----------------------------------------------------------------------------

TEST_F(DocumentFiles, QweKeepsEveryItemAndStoresTheSetsItUses) {
    const bytestring myFont = Charset(3);
    const bytestring chx = ChxFont();
    const bytestring preview = BuildPreviewObject("tap", "TAPEBYTES", "JPEGDATA", 2);
    const bytestring plain = BuildPlainObject("tap", "TAPEBYTES");
    ASSERT_FALSE(preview.empty());
    const std::vector<bytestring> lines = {
        FontChange("*MYFONT.CHR") + B({16, 2, 17, 5, 18, 1, 19, 1, 20, 1, 21, 0}) + "Colours",
        BuildNumerator(nk_start, 10) + B({27, 5, 5}) + "styled" + B({27, 127, 0}),
        BuildNumerator(nk_increment, -3) + Block + ColourBlock + B({22, 1, 0xF5, 22, 0}),
        "object " + preview + " number" + NumberTen,
        FontChange("#BIG.CHX", 24) + "x" + B({3, 204, 15, 13}) + "\ttab" + FontChange("Courier New", 12),
        "",
        B({0xA3, 0xFF, 0x80}),
    };
    std::vector<bytestring> expected = lines;
    expected[3] = "object " + plain + " number" + NumberTen;

    // Sets that come from the program folder on this system.
    folder.Write("program/myfont.chr", myFont);
    folder.Write("program/big.chx", chx);
    TEditorDocument document;
    Fill(document, lines);
    ASSERT_TRUE(document.Charsets().Contains("*MYFONT.CHR"));
    ASSERT_TRUE(document.Charsets().Contains("#BIG.CHX"));
    document.SetModified(true);
    const std::vector<bytestring> before = document.Lines();

    const std::string path = Path("doc.qwe");
    ASSERT_TRUE(SaveDocumentFile(document, qwefile, path, false, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(document.Lines(), before) << "saving changes nothing in the document";
    EXPECT_TRUE(document.Modified());

    // Opened on a system whose program folder has neither set.
    const std::string otherSystem = Path("other");
    std::filesystem::create_directories(otherSystem);
    TEditorDocument loaded;
    Fill(loaded, {"old text"});
    loaded.SetModified(true);
    ASSERT_TRUE(LoadDocumentFile(loaded, qwefile, path, otherSystem, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(LinesWithoutCaret(loaded), expected);
    TTextPosition caret;
    ASSERT_TRUE(loaded.FindCaret(caret));
    EXPECT_EQ(caret, (TTextPosition{1, 0}));
    EXPECT_FALSE(loaded.Modified());
    EXPECT_EQ(loaded.Mode(), em_text);
    ASSERT_NE(loaded.Charsets().Find("*MYFONT.CHR"), nullptr);
    EXPECT_EQ(*loaded.Charsets().Find("*MYFONT.CHR"), myFont);
    EXPECT_EQ(*loaded.Charsets().GlyphData("*MYFONT.CHR"), myFont);
    ASSERT_NE(loaded.Charsets().Find("#BIG.CHX"), nullptr);
    EXPECT_EQ(*loaded.Charsets().Find("#BIG.CHX"), chx);
    EXPECT_NE(loaded.Charsets().Standard(), nullptr) << "the table is reloaded from the program folder";
}

TEST_F(DocumentFiles, QweFileLayout) {
    TEditorDocument document;
    Fill(document, {FontChange("*A") + FontChange("Courier") + FontChange("*NOTHERE") + "hi", "x", FontChange("*A")});
    document.Charsets().Clear();
    document.Charsets().Add("*A", Charset(1));
    document.Charsets().Add("*UNUSED", Charset(2));
    const std::string path = Path("layout.qwe");
    ASSERT_TRUE(SaveDocumentFile(document, qwefile, path, false, ui));

    // Only the "*" and "#" sets the document uses and the table holds, once each in order of
    // first use; T is the sum of the line lengths.
    const std::vector<bytestring> lines = {FontChange("*A") + FontChange("Courier") + FontChange("*NOTHERE") + "hi", "x",
                                           FontChange("*A")};
    EXPECT_EQ(FileBytes(path), QweFile({SpectrumSetRecord("*A", Charset(1))}, lines));
}

TEST_F(DocumentFiles, QweEmptyFileIsAnEmptyDocument) {
    const std::string path = folder.Write("empty.qwe", "");
    TEditorDocument document;
    Fill(document, {"old", "text"});
    ASSERT_TRUE(LoadDocumentFile(document, qwefile, path, programFolder, ui));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(document.Lines(), std::vector<bytestring>{Caret});
    EXPECT_TRUE(document.IsEmpty());
}

TEST_F(DocumentFiles, InvalidFilesLoadNothingAndShowNothing) {
    const bytestring valid = QweFile({SpectrumSetRecord("*S", Charset(4)), ChxSetRecord("#C", ChxFont())}, {"ab", "c"});
    bytestring badSignature = valid;
    badSignature[10] = 'X';
    bytestring noEndMark = valid;
    noEndMark[50] = 0;
    bytestring negativeLines = valid;
    putDWordLE(negativeLines, valid.size() - 4 - 2 - 4 - 1 - 4, 0xFFFFFFFF);
    bytestring hugeLineCount = valid;
    putDWordLE(hugeLineCount, valid.size() - 4 - 2 - 4 - 1 - 4, 0x10000000);
    bytestring negativeSets = valid;
    putDWordLE(negativeSets, 51, 0x80000000);
    bytestring hugeLine = QweFile({}, {"ab"});
    putDWordLE(hugeLine, hugeLine.size() - 2 - 4, 0xFFFFFFF0);

    struct Case {
        const char* what;
        filetypes kind;
        bytestring file;
    };
    const std::vector<Case> cases = {
        {"qwe: signature changed", qwefile, badSignature},
        {"qwe: signature without end mark", qwefile, noEndMark},
        {"qwe: shorter than the signature", qwefile, valid.substr(0, 30)},
        {"qwe: set name with another first character", qwefile, QweFile({SpectrumSetRecord("AB", Charset(4))}, {"x"})},
        {"qwe: set with an empty name", qwefile, QweFile({B({0})}, {"x"})},
        {"qwe: # set longer than 65534 bytes", qwefile, QweFile({ChxSetRecord("#C", bytestring(65535, 'c'))}, {"x"})},
        {"qwe: set record past the end", qwefile, QweFile({SpectrumSetRecord("*S", Charset(4).substr(0, 100))}, {})},
        {"qwe: no line count", qwefile, valid.substr(0, valid.size() - 4 - 2 - 4 - 1 - 4 + 2)},
        {"qwe: line record past the end", qwefile, valid.substr(0, valid.size() - 1)},
        {"qwe: line length beyond the file", qwefile, hugeLine},
        {"qwe: negative line count", qwefile, negativeLines},
        {"qwe: line count beyond the file", qwefile, hugeLineCount},
        {"qwe: negative set count", qwefile, negativeSets},
        {"qwd: prefix changed", qwdfile, "Old document file of the Quillwork text editor --- X1.00" + B({26, 0, 0})},
        {"qwd: no point in the version", qwdfile, QwdFile({"a"}, {}, "1-00")},
        {"qwd: no end mark", qwdfile, QwdFile({"a"}, {}, "1.00", 27)},
        {"qwd: line past the end", qwdfile, QwdFile({"abc"}).substr(0, 62)},
        {"qwd: font numbered 31", qwdfile, QwdFile({"a"}, QwdFontRecord(31, Charset(1), "F"))},
        {"qwd: font numbered 256", qwdfile, QwdFile({"a"}, QwdFontRecord(32, Charset(1), "F") + QwdFontRecord(256, Charset(1), "G"))},
        {"qwd: shorter than the header", qwdfile, "Old document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("bad.file", c.file);
        TEditorDocument document;
        Fill(document, {"keep", "this"});
        document.Charsets().Add("*EXTRA", Charset(9));
        document.SetModified(true);
        const std::vector<bytestring> before = document.Lines();
        test::TRecordingUserInterface silent;
        EXPECT_FALSE(LoadDocumentFile(document, c.kind, path, programFolder, silent));
        EXPECT_TRUE(silent.messages.empty());
        EXPECT_EQ(document.Lines(), before);
        EXPECT_TRUE(document.Modified());
        EXPECT_TRUE(document.Charsets().Contains("*EXTRA")) << "the document's sets stay";
        EXPECT_FALSE(document.Charsets().Contains("*S"));

        TSpectrumCharsetTable table;
        TDocumentFileText text;
        EXPECT_FALSE(ReadDocumentBytes(c.kind, c.file, table, text));
        EXPECT_EQ(table.Count(), 0u);
        EXPECT_TRUE(text.text.empty());
    }
}

TEST_F(DocumentFiles, QweKeepsASetOfTheSameNameAlreadyInTheTable) {
    TSpectrumCharsetTable table;
    table.Add("*myfont.chr", Charset(1));
    TDocumentFileText text;
    ASSERT_TRUE(ReadDocumentBytes(
        qwefile,
        QweFile({SpectrumSetRecord("*MYFONT.CHR", Charset(2)), SpectrumSetRecord("*NEW", Charset(3))}, {"a", "", "b"}),
        table, text));
    EXPECT_EQ(*table.Find("*MYFONT.CHR"), Charset(1));
    EXPECT_EQ(*table.Find("*NEW"), Charset(3));
    EXPECT_EQ(text.text, "a\r\rb");
    EXPECT_EQ(text.filter, if_full);
}

TEST_F(DocumentFiles, ReadErrorIsReportedAndChangesNothing) {
    TEditorDocument document;
    Fill(document, {"keep"});
    const std::vector<bytestring> before = document.Lines();
    for (filetypes kind : {qwefile, qwdfile, qwlfile, textfile})
        for (const std::string& path : {Path("missing.file"), programFolder}) {
            SCOPED_TRACE(path);
            test::TRecordingUserInterface errors;
            EXPECT_FALSE(LoadDocumentFile(document, kind, path, programFolder, errors));
            EXPECT_EQ(errors.texts(), std::vector<std::string>{"Error during reading file!"});
            EXPECT_EQ(document.Lines(), before);
        }
}

// ---- ".qwd" -----------------------------------------------------------------------------

TEST_F(DocumentFiles, QwdReadsFontsLinesAndStyles) {
    const bytestring font = Charset(7);
    struct Case {
        const char* what;
        bytestring file;
        std::vector<bytestring> lines;
    };
    const std::vector<Case> cases = {
        {"text without a leading font starts in the DOS system set", QwdFile({"ab", ""}),
         {FontChange("*SYSTEM DOS") + "ab", ""}},
        {"empty document", QwdFile({}), {FontChange("*SYSTEM DOS")}},
        {"fonts of the file and built-in fonts",
         QwdFile({B({25, 33}) + "a" + B({25, 1}) + "b", B({25, 2, 25, 32, 25, 0}) + "c"},
                 QwdFontRecord(33, font, "  myfont ")),
         {FontChange("*MYFONT") + "a" + FontChange("*RUSSIAN") + "b", FontChange("*WINDOWS") + FontChange("*SYSTEM DOS") + "c"}},
        {"style, token switch, colours and blocks",
         QwdFile({B({25, 0, 27, 0x41, 0x41, 27, 0x40, 0x00, 16, 2, 17, 13}) + Block + ColourBlock}),
         {FontChange("*SYSTEM DOS") + B({27, 1, 1, 22, 1, 22, 0, 16, 2, 17, 13}) + Block + ColourBlock}},
        {"a trailing partial font record is ignored",
         QwdFile({B({25, 32}) + "x"}, QwdFontRecord(32, font, "MYFONT") + bytestring(2081, 'z')),
         {FontChange("*MYFONT") + "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("old.qwd", c.file);
        TEditorDocument document;
        Fill(document, {"before"});
        ASSERT_TRUE(LoadDocumentFile(document, qwdfile, path, programFolder, ui));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(LinesWithoutCaret(document), c.lines);
        for (std::string_view name : oldDocumentFontNames) EXPECT_TRUE(document.Charsets().Contains(name)) << name;
    }
    TSpectrumCharsetTable table;
    TDocumentFileText text;
    ASSERT_TRUE(ReadDocumentBytes(qwdfile, cases[2].file, table, text));
    EXPECT_EQ(text.fontNames, "|*MYFONT");
    EXPECT_EQ(text.filter, if_olddocument);
    ASSERT_NE(table.Find("*MYFONT"), nullptr);
    EXPECT_EQ(*table.Find("*MYFONT"), font);
}

// ---- Writing what a format cannot hold --------------------------------------------------

TEST_F(DocumentFiles, WritersConvertItemsAndReportLostContent) {
    const bytestring myFont = Charset(5);
    const bytestring object = BuildPlainObject("TAP", "data");
    const bytestring myFontRecord = QwdFontRecord(32, myFont, "MYFONT");
    struct Case {
        const char* what;
        filetypes kind;
        std::vector<bytestring> lines;
        bytestring file;
        bool lost;
    };
    const std::vector<Case> cases = {
        {"qwd: an object is dropped", qwdfile, {"a" + object + "b"}, QwdFile({"ab"}, myFontRecord), true},
        {"qwd: number codes, Windows and CHX fonts go silently", qwdfile,
         {"1" + NumberTen + FontChange("Arial", 20) + FontChange("#BIG") + "2"}, QwdFile({"12"}, myFontRecord), false},
        {"qwd: token modes and styles", qwdfile,
         {B({22, 1, 22, 0, 22, 3, 27, 0x7F, 0, 27, 0x40, 0x40, 27, 0x41, 0xC3, 27, 0, 2})},
         QwdFile({B({27, 64, 64, 27, 64, 0, 27, 64, 64, 27, 63, 0, 27, 1, 3, 27, 0, 2})}, myFontRecord), false},
        {"qwd: colours, blocks and lines", qwdfile, {B({16, 2, 17, 6, 18, 1, 19, 0, 20, 1, 21, 1}) + Block, ColourBlock, ""},
         QwdFile({B({16, 2, 17, 6, 18, 1, 19, 0, 20, 1, 21, 1}) + Block, ColourBlock, ""}, myFontRecord), false},
        {"qwd: fonts by number", qwdfile, {FontChange("*myfont", 8) + "a" + FontChange("*Russian") + FontChange("*SYSTEM DOS")},
         QwdFile({B({25, 32}) + "a" + B({25, 1, 25, 0})}, myFontRecord), false},
        {"qwd: a set without a number is lost", qwdfile, {FontChange("*NOWHERE") + "a"}, QwdFile({"a"}, myFontRecord), true},
        {"qwd: tab is lost", qwdfile, {"a\tb"}, QwdFile({"ab"}, myFontRecord), true},
        {"qwd: numerator is lost", qwdfile, {BuildNumerator(nk_start, 1) + "n"}, QwdFile({"n"}, myFontRecord), true},
        {"qwd: character set and literal are lost", qwdfile, {B({3, 204, 15, 7}) + "z"}, QwdFile({"z"}, myFontRecord), true},
        {"qwd: a truncated item is lost", qwdfile, {"a" + B({16})}, QwdFile({"a"}, myFontRecord), true},
        {"qwl: a font change is lost", qwlfile, {FontChange("*RUSSIAN") + "a"}, "a", true},
        {"qwl: lines, colours, blocks and token modes", qwlfile,
         {B({16, 2}) + Block + B({22, 1}), "z" + B({22, 0}), ""}, B({16, 2}) + Block + B({27, 64, 64}) + "\r\nz" + B({27, 64, 0}) + "\r\n",
         false},
        {"qwl: an object is lost", qwlfile, {object}, "", true},
        {"text: INK codes are left out", textfile, {B({16, 2}) + "red" + B({17, 5}), "x"}, "red\r\nx", true},
        {"text: tab and characters kept, number codes go silently", textfile,
         {"a\tb" + NumberTen + "c" + B({0xA3}), "", "d"}, "a\tbc" + B({0xA3}) + "\r\n\r\nd", false},
        {"text: a line break item becomes CR LF", textfile, {"a" + B({13}) + "b"}, "a\r\nb", false},
        {"text: an object is left out whole", textfile, {"<" + object + ">"}, "<>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEditorDocument document;
        Fill(document, c.lines);
        document.Charsets().Clear();
        for (std::string_view name : oldDocumentFontNames) document.Charsets().Add(name, *BuiltinCharset(name));
        document.Charsets().Add("*MYFONT", myFont);
        const std::string path = Path("out.file");
        test::TRecordingUserInterface messages;
        ASSERT_TRUE(SaveDocumentFile(document, c.kind, path, false, messages));
        EXPECT_EQ(FileBytes(path), c.file);
        if (c.lost)
            EXPECT_EQ(messages.texts(), std::vector<std::string>{LostContentMessage(c.kind)});
        else
            EXPECT_TRUE(messages.messages.empty());
    }
    EXPECT_EQ(LostContentMessage(qwdfile), "Not all contents could be saved to QWD format!");
    EXPECT_EQ(LostContentMessage(qwlfile), "Not all contents could be saved to QWL format!");
    EXPECT_EQ(LostContentMessage(textfile), "Not all contents could be saved as Text format!");
}

// ---- Round trips of the old formats and plain text --------------------------------------

TEST_F(DocumentFiles, OldFormatsKeepWhatTheyCanHold) {
    struct Case {
        const char* what;
        filetypes kind;
        std::vector<bytestring> lines;
    };
    const std::vector<Case> cases = {
        {"qwd", qwdfile,
         {FontChange("*RUSSIAN") + B({16, 2, 17, 6, 18, 1, 19, 0, 20, 1, 21, 1}) + "Hello",
          B({22, 1}) + "x" + B({0xF5, 22, 0, 27, 5, 5}) + Block + ColourBlock + FontChange("*MYFONT") + "y", "",
          FontChange("*SYSTEM DOS") + "end" + FontChange("*WINDOWS") + B({0xFF})}},
        {"qwl", qwlfile, {B({16, 2}) + "a" + B({22, 1}) + "b" + B({22, 0}), B({27, 3, 1}) + Block + "c", ColourBlock, ""}},
        {"text", textfile, {"first\tline", "", "third " + B({0xA3, 0x80, 0xFF})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEditorDocument document;
        Fill(document, c.lines);
        document.Charsets().Add("*MYFONT", Charset(6));
        const std::string path = Path("round.trip");
        ASSERT_TRUE(SaveDocumentFile(document, c.kind, path, false, ui));
        EXPECT_TRUE(ui.messages.empty());

        TEditorDocument loaded;
        ASSERT_TRUE(LoadDocumentFile(loaded, c.kind, path, programFolder, ui));
        EXPECT_EQ(LinesWithoutCaret(loaded), c.lines);
        if (c.kind == qwdfile) {
            ASSERT_NE(loaded.Charsets().Find("*MYFONT"), nullptr);
            EXPECT_EQ(*loaded.Charsets().Find("*MYFONT"), Charset(6));
        }
    }
}

TEST_F(DocumentFiles, PlainTextLines) {
    struct Case {
        const char* what;
        bytestring file;
        std::vector<bytestring> lines;
    };
    const std::vector<Case> cases = {
        {"LF-only line ends make one line", "one\ntwo\nthree", {"onetwothree"}},
        {"CR LF line ends", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"control bytes are dropped, tab kept", "a\tb" + B({1, 16, 24, 27}) + "c" + B({0xA3}), {"a\tbc" + B({0xA3})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEditorDocument document;
        ASSERT_TRUE(LoadDocumentFile(document, textfile, folder.Write("plain.txt", c.file), programFolder, ui));
        EXPECT_EQ(LinesWithoutCaret(document), c.lines);
    }
}

// ---- Overwriting and failed writes ------------------------------------------------------

TEST_F(DocumentFiles, OverwriteQuestion) {
    struct Case {
        const char* what;
        bool askOverwrite;
        bool exists;
        TAnswer answer;
        bool written;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"Yes overwrites", true, true, TAnswer::an_yes, true, true},
        {"No keeps the file", true, true, TAnswer::an_no, false, true},
        {"Cancel keeps the file", true, true, TAnswer::an_cancel, false, true},
        {"a new file is not asked for", true, false, TAnswer::an_no, true, false},
        {"without asking the file is replaced", false, true, TAnswer::an_no, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("asked.txt");
        std::filesystem::remove(path);
        if (c.exists) folder.Write("asked.txt", "old contents");
        TEditorDocument document;
        Fill(document, {"new"});
        test::TRecordingUserInterface asking;
        asking.answers.push_back(c.answer);
        EXPECT_EQ(SaveDocumentFile(document, textfile, path, c.askOverwrite, asking), c.written);
        EXPECT_EQ(asking.questions,
                  c.asked ? std::vector<std::string>{"File already exists. Overwrite it?"} : std::vector<std::string>{});
        EXPECT_TRUE(asking.messages.empty());
        EXPECT_EQ(FileBytes(path), c.written ? bytestring("new") : bytestring("old contents"));
    }
}

TEST_F(DocumentFiles, FailedWriteKeepsTheOldFile) {
    struct Case {
        const char* what;
        filetypes kind;
        std::vector<bytestring> lines;
        TSpectrumCharset set;
    };
    const std::vector<Case> cases = {
        {"qwd: more than 65535 lines", qwdfile, std::vector<bytestring>(65536), {}},
        {"qwd: a line longer than 65535 bytes", qwdfile, {bytestring(65536, 'a')}, {}},
        {"qwd: a numbered * set that is not 2048 bytes", qwdfile, {"a"}, {"*SHORT", bytestring(100, 'x')}},
        {"qwe: a * set that is not 2048 bytes", qwefile, {FontChange("*SHORT") + "a"}, {"*SHORT", bytestring(100, 'x')}},
        {"qwe: a # set longer than 65534 bytes", qwefile, {FontChange("#HUGE") + "a"}, {"#HUGE", bytestring(65535, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("kept.file", "old contents");
        TEditorDocument document;
        Fill(document, c.lines);
        if (!c.set.name.empty()) document.Charsets().Add(c.set.name, c.set.data);
        test::TRecordingUserInterface errors;
        EXPECT_FALSE(SaveDocumentFile(document, c.kind, path, false, errors));
        EXPECT_EQ(errors.texts(), std::vector<std::string>{"Error during writing file!"});
        EXPECT_EQ(FileBytes(path), "old contents");
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"kept.file", "program"})) << "no temporary file is left";
    }

    TEditorDocument document;
    Fill(document, {"a"});
    test::TRecordingUserInterface errors;
    EXPECT_FALSE(SaveDocumentFile(document, qwefile, Path("no such folder/doc.qwe"), false, errors));
    // A failure of the system names the file and the reason.
    EXPECT_EQ(errors.texts(), std::vector<std::string>{"Error during writing file! (" + Path("no such folder/doc.qwe") +
                                                       ": No such file or directory)"});
}

}  // namespace
}  // namespace qw
