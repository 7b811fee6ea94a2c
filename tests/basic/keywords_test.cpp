// Keyword replacement while editing, on one line and over a document.
#include "basic/keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/items.h"

namespace qw {
namespace {

bytestring B(std::initializer_list<unsigned> values) { return bytesOf(values); }

const bytestring PRINT = B({245});
const bytestring GOTO = B({236});
const bytestring REM = B({234});
const bytestring CARET = B({cc_caret});

struct AlignCase {
    const char* name;
    bytestring line;
    bytestring expected;
};

class AlignLineNumberTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignLineNumberTest, Aligns) {
    const AlignCase& c = GetParam();
    bytestring line = c.line;
    EXPECT_EQ(AlignLineNumber(line), c.line != c.expected);
    EXPECT_EQ(line, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignLineNumberTest,
    ::testing::Values(AlignCase{"Short", "10 x", "  10 x"}, AlignCase{"AlreadyAligned", "  10x", "  10x"},
                      AlignCase{"BlanksReplaced", "      5", "   5"}, AlignCase{"LeadingZeros", "007", "   7"},
                      AlignCase{"FiveDigits", "65535", "65535"}, AlignCase{"TooBig", "65536 x", "65536 x"},
                      AlignCase{"NoNumber", "x10", "x10"}, AlignCase{"Empty", "", ""},
                      AlignCase{"CaretBetweenDigits", "1" + CARET + "0", "1" + CARET + "0"},
                      AlignCase{"CaretAfterDigits", "10" + CARET, "  10" + CARET},
                      AlignCase{"CaretInFront", CARET + " 10", CARET + "  10"},
                      AlignCase{"ControlItemsInFrontStay", B({16, 2}) + " 9", B({16, 2}) + "   9"},
                      AlignCase{"ParameterReadAsDigitLeavesTheLine", B({16, '1'}) + "0", B({16, '1'}) + "0"}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TLineState Start(std::uint8_t tokenMode, bool inString = false, bool afterRem = false) {
    TLineState state;
    state.tokenMode = tokenMode;
    state.inString = inString;
    state.afterRem = afterRem;
    state.statementStart = true;
    return state;
}

struct LineCase {
    const char* name;
    TEditorMode mode;
    TLineState start;
    bytestring line;
    bytestring expected;
    bool tokenModeChanged;
};

class ReplaceTokensInLineTextTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReplaceTokensInLineTextTest, Replaces) {
    const LineCase& c = GetParam();
    bytestring line = c.line;
    const TKeywordReplacement result = ReplaceTokensInLineText(line, c.mode, c.start);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(result.changed, c.line != c.expected);
    EXPECT_EQ(result.tokenModeChanged, c.tokenModeChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTokensInLineTextTest,
    ::testing::Values(
        LineCase{"BasicLine", em_basic, Start(1), "10 print 1:goto 10", "  10" + PRINT + "1:" + GOTO + "10", false},
        LineCase{"ContinuationIsNotAligned", em_basic, Start(1), "_10 print", "_10" + PRINT, false},
        LineCase{"NumberedLineLeavesAString", em_basic, Start(1, true), "10 print", "  10" + PRINT, false},
        LineCase{"ContinuationKeepsTheString", em_basic, Start(1, true), "_print\" print", "_print\"" + PRINT, false},
        LineCase{"ContinuationKeepsTheRemark", em_basic, Start(1, false, true), "_print", "_print", false},
        LineCase{"NewStatementLineLeavesTheRemark", em_basic, Start(1, false, true), "print", PRINT, false},
        LineCase{"TypedRemStopsReplacing", em_basic, Start(1), "10 rem print", "  10" + REM + "print", false},
        LineCase{"VarsLineIsAlignedToo", em_vars, Start(1), "5 let", "   5" + B({241}), false},
        LineCase{"TextModeWithoutTokens", em_text, Start(0), "10 print", "10 print", false},
        LineCase{"TextModeTokenModeItem", em_text, Start(0), "print " + B({22, 1}) + "print",
                 "print " + B({22, 1}) + PRINT, true},
        LineCase{"TokenModeItemSwitchesOff", em_text, Start(1), "print " + B({22, 0}) + "print",
                 PRINT + B({22, 0}) + "print", true},
        LineCase{"TokenModeItemAboveFourIsIgnored", em_text, Start(0), B({22, 5}) + "print",
                 B({22, 5}) + "print", false},
        LineCase{"Beta4Mode", em_basic, Start(4), "10 print mod(a,b)", "  10" + PRINT + B({168, 'v', '('}) + "a,b)",
                 false}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ReplaceTokensAtEditing, StoresAChangedLineAndSetsModified) {
    TEditorDocument document;
    document.SetMode(em_basic);
    document.SetLines({"10 print" + CARET, "  20" + PRINT});
    document.UpdateLineStates();
    document.SetModified(false);
    for (auto& state : document.States()) state.layoutValid = true;

    EXPECT_TRUE(ReplaceTokensAtEditing(document, 0));
    EXPECT_EQ(document.Line(0), "  10" + PRINT + CARET);
    EXPECT_TRUE(document.Modified());
    EXPECT_FALSE(document.State(0).layoutValid);

    document.SetModified(false);
    EXPECT_FALSE(ReplaceTokensAtEditing(document, 1));
    EXPECT_FALSE(ReplaceTokensAtEditing(document, 7));
    EXPECT_FALSE(document.Modified());
}

TEST(ReplaceTokensAtEditing, TokenModeChangeMarksTheFollowingLines) {
    TEditorDocument document;
    document.SetLines({"print " + B({22, 1}) + "print", "x", "y"});
    document.UpdateLineStates();
    for (auto& state : document.States()) state.layoutValid = true;
    EXPECT_TRUE(ReplaceTokensAtEditing(document, 0));
    EXPECT_FALSE(document.State(2).layoutValid);
}

TEST(ReplaceTokensInDocument, EachLineStartsFromTheStateItsPredecessorsLeave) {
    TEditorDocument document;
    document.SetMode(em_basic);
    // The REM typed on line 0 turns its continuation into remark text; line 2 is a new line.
    document.SetLines({"10 rem", "_goto", "20 goto 10"});
    EXPECT_TRUE(ReplaceTokensInDocument(document));
    EXPECT_EQ(document.Lines(), (std::vector<bytestring>{"  10" + REM, "_goto", "  20" + GOTO + "10"}));
    EXPECT_EQ(document.State(2).lineNumber, 20);
    EXPECT_FALSE(ReplaceTokensInDocument(document));
}

TEST(ReplaceTokensInDocument, TextModeTokenModeRunsOnAcrossLines) {
    TEditorDocument document;
    document.SetLines({"print " + B({22, 1}), "print"});
    EXPECT_TRUE(ReplaceTokensInDocument(document));
    EXPECT_EQ(document.Line(0), "print " + B({22, 1}));
    EXPECT_EQ(document.Line(1), PRINT);
}

}  // namespace
}  // namespace qw
