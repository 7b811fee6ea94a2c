#include "document/document.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

const bytestring caret = bytesOf({24});

// Marks every record valid, so that a test sees exactly what an operation marks.
void validateAll(TEditorDocument& doc) {
    for (auto& s : doc.States()) s.layoutValid = true;
}

std::vector<bool> validFlags(const TEditorDocument& doc) {
    std::vector<bool> flags;
    for (const auto& s : doc.States()) flags.push_back(s.layoutValid);
    return flags;
}

TEditorDocument documentOf(std::vector<bytestring> lines) {
    TEditorDocument doc;
    doc.SetLines(std::move(lines));
    return doc;
}

TEST(Document, NewDocumentIsOneCaretLine) {
    TEditorDocument doc;
    ASSERT_EQ(doc.LineCount(), 1u);
    EXPECT_EQ(doc.Line(0), caret);
    EXPECT_EQ(doc.States().size(), 1u);
    EXPECT_EQ(doc.State(0).lineNumber, -1);
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(doc.Mode(), em_text);
    EXPECT_EQ(doc.FontList(), std::vector<std::string>{"Arial"});
    TTextPosition position;
    ASSERT_TRUE(doc.FindCaret(position));
    EXPECT_EQ(position, (TTextPosition{1, 0}));
}

TEST(Document, IsEmpty) {
    EXPECT_TRUE(documentOf({""}).IsEmpty());
    EXPECT_TRUE(documentOf({caret}).IsEmpty());
    EXPECT_TRUE(documentOf({}).IsEmpty());
    EXPECT_FALSE(documentOf({"A"}).IsEmpty());
    EXPECT_FALSE(documentOf({caret + caret}).IsEmpty());
    EXPECT_FALSE(documentOf({caret, ""}).IsEmpty());
}

TEST(Document, SetLineMarksItselfAndTheLineBefore) {
    TEditorDocument doc = documentOf({"a", "b", "c", "d", "e"});
    validateAll(doc);
    doc.SetLine(2, "C");
    EXPECT_EQ(doc.Line(2), "C");
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{true, false, false, true, true}));

    validateAll(doc);
    doc.SetLine(0, "A");
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{false, true, true, true, true}));
}

TEST(Document, StateChangingEditsMarkEveryFollowingLine) {
    // Deleting an INK code changes the colours of every following line.
    TEditorDocument doc = documentOf({"a", bytesOf({'b', 16, 2}), "c", "d"});
    validateAll(doc);
    doc.SetLine(1, "b", true);
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{false, false, false, false}));

    validateAll(doc);
    doc.DeleteLine(2, true);
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{true, false, false}));
}

TEST(Document, InsertAndDeleteKeepRecordsParallel) {
    TEditorDocument doc = documentOf({"a", "b", "c"});
    for (auto& s : doc.States()) {
        s.layoutValid = true;
        s.lineNumber = 7;
    }
    doc.InsertLine(1, "new");
    ASSERT_EQ(doc.LineCount(), 4u);
    ASSERT_EQ(doc.States().size(), 4u);
    EXPECT_EQ(doc.Line(1), "new");
    EXPECT_EQ(doc.State(1).lineNumber, -1);
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{false, false, false, true}));

    doc.AppendLine("end");
    EXPECT_EQ(doc.Line(4), "end");
    EXPECT_EQ(doc.States().size(), 5u);

    validateAll(doc);
    doc.DeleteLine(1);
    EXPECT_EQ(doc.Lines(), (std::vector<bytestring>{"a", "b", "c", "end"}));
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{false, false, true, true}));

    doc.DeleteLine(3);
    EXPECT_EQ(doc.LineCount(), 3u);
    EXPECT_EQ(doc.States().size(), 3u);
}

TEST(Document, DeletingTheOnlyLineKeepsTheDocumentNonEmpty) {
    TEditorDocument doc = documentOf({"A" + caret});
    doc.DeleteLine(0);
    ASSERT_EQ(doc.LineCount(), 1u);
    EXPECT_EQ(doc.Line(0), caret);

    doc.SetLines({"text"});
    doc.DeleteLine(0);
    ASSERT_EQ(doc.LineCount(), 1u);
    EXPECT_EQ(doc.Line(0), "");
}

TEST(Document, MarkFromZeroRebuildsTheFontList) {
    TEditorDocument doc;
    doc.FontList().push_back("*OTHER");
    validateAll(doc);
    doc.MarkFrom(0);
    EXPECT_EQ(doc.FontList(), std::vector<std::string>{"Arial"});
    EXPECT_FALSE(doc.State(0).layoutValid);
}

TEST(Document, SetModeSwitchesTokensSmallAndBaseFont) {
    TEditorDocument doc;
    std::vector<TEditorMode> reported;
    doc.onModeChanged = [&](TEditorMode mode) { reported.push_back(mode); };
    doc.settings.zoom = 2;
    doc.settings.basicFontHeight = 12;
    doc.SetBasicSmall(true);

    doc.SetMode(em_basic);
    EXPECT_EQ(doc.ModeText(), "Basic mode");
    EXPECT_EQ(doc.TokenSet(), 1);
    EXPECT_FALSE(doc.BasicSmall());
    EXPECT_EQ(doc.FontList(), std::vector<std::string>{"Courier New"});
    const TLineState& s = doc.State(0);
    EXPECT_EQ(s.fontHeight, 24);
    EXPECT_EQ(s.fontIndex, 0);
    EXPECT_EQ(s.attribute, 56);
    EXPECT_EQ(s.charset, 1);
    EXPECT_EQ(s.style, 0);
    EXPECT_EQ(s.tokenMode, 1);
    EXPECT_TRUE(s.statementStart);
    EXPECT_FALSE(s.keywordExpected);

    doc.SetBasicSmall(true);
    doc.SetTokenSet(3);
    EXPECT_EQ(doc.State(0).style, st_small);
    EXPECT_EQ(doc.State(0).tokenMode, 3);

    doc.settings.sinclairFont = true;
    doc.SetMode(em_vars);
    EXPECT_EQ(doc.ModeText(), "Vars mode");
    EXPECT_EQ(doc.FontList(), std::vector<std::string>{"*QUILLWORK.CHR"});
    EXPECT_EQ(doc.State(0).tokenMode, 1);
    EXPECT_EQ(doc.State(0).style, 0);

    doc.SetMode(em_text);
    EXPECT_EQ(doc.TokenSet(), 0);
    EXPECT_EQ(doc.State(0).tokenMode, 0);
    EXPECT_EQ(doc.State(0).fontHeight, 32);
    EXPECT_EQ(doc.FontList(), std::vector<std::string>{"Arial"});
    EXPECT_EQ(reported, (std::vector<TEditorMode>{em_basic, em_vars, em_text}));
}

TEST(Document, LineZeroResetKeepsMeasuredSizeAndMarksOnlyOnChange) {
    TEditorDocument doc;
    doc.ResetFirstLineState();
    doc.State(0).lineHeight = 20;
    doc.State(0).layoutValid = true;
    doc.ResetFirstLineState();
    EXPECT_TRUE(doc.State(0).layoutValid);
    doc.settings.zoom = 3;
    doc.ResetFirstLineState();
    EXPECT_FALSE(doc.State(0).layoutValid);
    EXPECT_EQ(doc.State(0).fontHeight, 48);
    EXPECT_EQ(doc.State(0).lineHeight, 20);
}

struct PutCaretCase {
    const char* what;
    std::vector<bytestring> lines;
    TTextPosition target;
    TTextPosition expected;
};

TEST(Caret, PutAtTheStartOfTheContainingItem) {
    const bytestring ink = bytesOf({16, 2});
    const bytestring numbered = BuildNumerator(nk_start, 10);
    const PutCaretCase cases[] = {
        {"first column", {"ABC"}, {1, 0}, {1, 0}},
        {"middle", {"ABC"}, {2, 0}, {2, 0}},
        {"at the end", {"ABC"}, {4, 0}, {4, 0}},
        {"past the end", {"ABC"}, {40, 0}, {4, 0}},
        {"inside a parameter", {"A" + ink + "B"}, {3, 0}, {2, 0}},
        {"on a code", {"A" + ink + "B"}, {2, 0}, {2, 0}},
        {"row past the last line", {"AB", "CDE"}, {1, 9}, {4, 1}},
        {"column zero", {"AB"}, {0, 0}, {1, 0}},
        {"only a numerator", {numbered}, {1, 0}, {15, 0}},
        {"numerator and text", {numbered + "AB"}, {1, 0}, {15, 0}},
        {"inside a numerator", {numbered + "AB"}, {7, 0}, {15, 0}},
        {"after a numerator", {numbered + "AB"}, {16, 0}, {16, 0}},
    };
    for (const auto& c : cases) {
        TEditorDocument doc = documentOf(c.lines);
        EXPECT_EQ(doc.PutCaret(c.target), c.expected) << c.what;
        TTextPosition found;
        ASSERT_TRUE(doc.FindCaret(found)) << c.what;
        EXPECT_EQ(found, c.expected) << c.what;
    }
}

TEST(Caret, MalformedNumeratorDoesNotPushTheCaret) {
    bytestring bad = BuildNumerator(nk_start, 10);
    bad[5] = 3;
    TEditorDocument doc = documentOf({bad});
    EXPECT_EQ(doc.PutCaret({1, 0}), (TTextPosition{1, 0}));
}

TEST(Caret, RemoveReportsWhereItStood) {
    // A caret code inside a parameter is not a caret marker.
    TEditorDocument doc = documentOf({"AB", bytesOf({'C', 16, 24, 'D', 24})});
    TTextPosition position;
    ASSERT_TRUE(doc.RemoveCaret(position));
    EXPECT_EQ(position, (TTextPosition{5, 1}));
    EXPECT_EQ(doc.Line(1), bytesOf({'C', 16, 24, 'D'}));
    EXPECT_FALSE(doc.RemoveCaret(position));
    EXPECT_FALSE(doc.FindCaret(position));
}

TEST(Caret, MovesOffALineStartNumerator) {
    const bytestring numbered = BuildNumerator(nk_increment, 1);
    TEditorDocument doc = documentOf({caret + numbered + "X"});
    EXPECT_TRUE(doc.MoveCaretOffNumerator());
    EXPECT_EQ(doc.Line(0), numbered + caret + "X");
    EXPECT_FALSE(doc.MoveCaretOffNumerator());

    TEditorDocument plain = documentOf({caret + "X"});
    EXPECT_FALSE(plain.MoveCaretOffNumerator());
    EXPECT_EQ(plain.Line(0), caret + "X");
}

TEST(Selection, OrdersByRowThenColumn) {
    struct Case {
        TTextPosition anchor, end, start, stop;
    };
    const Case cases[] = {
        {{3, 1}, {5, 1}, {3, 1}, {5, 1}},
        {{5, 1}, {3, 1}, {3, 1}, {5, 1}},
        {{1, 2}, {9, 0}, {9, 0}, {1, 2}},
        {{9, 0}, {1, 2}, {9, 0}, {1, 2}},
    };
    TEditorDocument doc;
    for (const auto& c : cases) {
        doc.SetSelection(c.anchor, c.end);
        EXPECT_FALSE(doc.SelectionEmpty());
        TTextPosition start, stop;
        doc.SelectionRange(start, stop);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(stop, c.stop);
    }
    doc.CollapseSelection({4, 2});
    EXPECT_TRUE(doc.SelectionEmpty());
}

TEST(Numerators, MixOfStartAndIncrementLines) {
    TEditorDocument doc = documentOf({
        BuildNumerator(nk_increment, 5) + "a",  // no start above: 0 + 5
        BuildNumerator(nk_start, 10) + "b",
        BuildNumerator(nk_increment, 10) + "c",
        "plain",
        BuildNumerator(nk_increment, -3) + "d",
        BuildNumerator(nk_start, 100) + "e",
        BuildNumerator(nk_increment, 1),
    });
    const std::vector<std::optional<std::int64_t>> expected = {5, 10, 20, std::nullopt, 17, 100, 101};
    const TNumbering numbering = doc.NumberLines([](const std::string& text) { return 8 * static_cast<int>(text.size()); });
    EXPECT_EQ(numbering.numbers, expected);
    EXPECT_EQ(numbering.columnWidth, 8 * 4);  // "101 "
    for (std::size_t row = 0; row < expected.size(); ++row) {
        if (expected[row]) {
            EXPECT_EQ(doc.NumberOfLine(row), *expected[row]) << row;
        }
    }

    TNumeratorKind kind{};
    std::int32_t value = 0;
    ASSERT_TRUE(doc.NumeratorOfLine(4, kind, value));
    EXPECT_EQ(kind, nk_increment);
    EXPECT_EQ(value, -3);
    EXPECT_FALSE(doc.NumeratorOfLine(3, kind, value));
    EXPECT_FALSE(doc.NumeratorOfLine(99, kind, value));
}

TEST(Numerators, NoNumberedLineMeansNoColumn) {
    TEditorDocument doc = documentOf({"a", "b"});
    const TNumbering numbering = doc.NumberLines([](const std::string&) { return 50; });
    EXPECT_EQ(numbering.columnWidth, 0);
    EXPECT_FALSE(numbering.numbers[0].has_value());
}

TEST(Numerators, LargeValuesDoNotWrap) {
    TEditorDocument doc = documentOf({BuildNumerator(nk_start, 2147483647), BuildNumerator(nk_increment, 2147483647)});
    EXPECT_EQ(doc.NumberOfLine(1), 4294967294ll);
    EXPECT_EQ(NumeratorText(doc.NumberOfLine(1)), "4294967294 ");
}

TEST(LineStates, AttributesRunOnAcrossLines) {
    TEditorDocument doc = documentOf({bytesOf({'A', 16, 2, 27, st_bold, st_bold}), "B", bytesOf({17, 1}), "C"});
    doc.UpdateLineStates();
    EXPECT_EQ(doc.State(0).attribute, 56);
    EXPECT_EQ(doc.State(1).attribute, 58);
    EXPECT_EQ(doc.State(1).style, st_bold);
    EXPECT_EQ(doc.State(2).attribute, 58);
    EXPECT_EQ(doc.State(3).attribute, 10);
    EXPECT_EQ(doc.State(3).style, st_bold);
}

TEST(LineStates, FontChangesExtendTheFontList) {
    TEditorDocument doc = documentOf({bytesOf({30, 8, 4, '*', 'A', 'B', 'C'}), "x", bytesOf({30, 0, 5, 'A', 'r', 'i', 'a', 'l'}), "y"});
    doc.UpdateLineStates();
    EXPECT_EQ(doc.FontList(), (std::vector<std::string>{"Arial", "*ABC"}));
    EXPECT_EQ(doc.State(1).fontIndex, 1);
    EXPECT_EQ(doc.State(1).fontHeight, 8);
    EXPECT_EQ(doc.State(3).fontIndex, 0);
    EXPECT_EQ(doc.FontName(1), "*ABC");
    EXPECT_EQ(doc.FontName(7), "Arial");
}

TEST(LineStates, CarriedStateChangesMarkTheFollowingLine) {
    TEditorDocument doc = documentOf({"A", "B", "C"});
    doc.UpdateLineStates();
    validateAll(doc);
    // The caller did not say that the edit changed state; the carried state shows it.
    doc.SetLine(0, bytesOf({'A', 16, 4}));
    doc.UpdateLineStates();
    EXPECT_EQ(doc.State(1).attribute, 60);
    EXPECT_EQ(validFlags(doc), (std::vector<bool>{false, false, false}));
}

TEST(LineStates, BasicLineNumbers) {
    TEditorDocument doc = documentOf({"  10" + bytesOf({245, '"', 'a'}), "_b", bytesOf({':', 245}), "40000" + bytesOf({234}), "65536 REM"});
    doc.SetMode(em_basic);
    doc.UpdateLineStates();
    EXPECT_EQ(doc.State(0).lineNumber, 10);
    EXPECT_EQ(doc.State(1).lineNumber, -1);
    EXPECT_TRUE(doc.State(1).inString);
    EXPECT_EQ(doc.State(3).lineNumber, 40000);
    EXPECT_EQ(doc.State(4).lineNumber, -1);  // 65536 is no line number
    EXPECT_EQ(doc.ProgramLineNumber(2), 10);
    EXPECT_EQ(doc.ProgramLineNumber(4), 40000);

    doc.SetMode(em_text);
    doc.UpdateLineStates();
    EXPECT_EQ(doc.State(0).lineNumber, -1);
    EXPECT_EQ(doc.ProgramLineNumber(4), -1);
}

TEST(Charsets, LookupFallsBackToTheStandardSet) {
    TSpectrumCharsetTable table;
    EXPECT_EQ(table.GlyphData("*MISSING"), nullptr);
    table.Set(standardCharsetName, bytestring(charsetSize, '\x01'));
    table.Set("*Thin", bytestring(charsetSize, '\x02'));
    table.Set("#BIG", bytestring(600, '\x03'));

    EXPECT_EQ(table.GlyphData("*THIN")->at(0), '\x02');
    EXPECT_EQ(table.GlyphData("*MISSING")->at(0), '\x01');
    EXPECT_EQ(table.GlyphData("#BIG")->size(), 600u);
    EXPECT_EQ(table.GlyphData("#MISSING"), nullptr);
    EXPECT_EQ(table.GlyphData("Arial"), nullptr);

    EXPECT_FALSE(table.Add("*thin", bytestring(charsetSize, '\x09')));
    EXPECT_EQ(table.Find("*THIN")->at(0), '\x02');
    table.Set("*THIN", bytestring(charsetSize, '\x09'));
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Find("*Thin")->at(0), '\x09');
    EXPECT_TRUE(table.Remove("*thin"));
    EXPECT_EQ(table.GlyphData("*THIN")->at(0), '\x01');
}

TEST(Charsets, FontTypesAndChxValidity) {
    EXPECT_EQ(FontTypeOf("Arial"), ft_windows);
    EXPECT_EQ(FontTypeOf("*QUILLWORK.CHR"), ft_spectrum);
    EXPECT_EQ(FontTypeOf("#BIG.CHX"), ft_chx);
    EXPECT_EQ(FontTypeOf(""), ft_windows);

    bytestring chx = "CHX" + bytesOf({0, 0});
    chx.resize(517, '\0');
    EXPECT_FALSE(IsValidChxFont(chx));  // no glyph for the blank
    chx[5 + 64] = 5;
    EXPECT_TRUE(IsValidChxFont(chx));
    EXPECT_FALSE(IsValidChxFont(chx.substr(0, 516)));
}

}  // namespace
}  // namespace qw
