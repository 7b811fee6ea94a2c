// Colours, inverse, token sets, character sets, fonts and text styles at the caret and on the
// selection.
#include <gtest/gtest.h>

#include "editing_fixture.h"

namespace qw {
namespace {

using test::B;
using test::C;
using test::TEditingFixture;

bytestring withoutCaret(bytestring line) {
    const std::size_t at = line.find(static_cast<char>(cc_caret));
    if (at != bytestring::npos) line.erase(at, 1);
    return line;
}

// ---- Colours on the selection ------------------------------------------------------------

struct SelectionCase {
    const char* what;
    std::vector<bytestring> lines;  // the caret marker is added at the end of the last line
    TTextPosition anchor;
    TTextPosition end;
    std::vector<bytestring> expected;  // without the caret marker
    TTextPosition expectedAnchor;
    TTextPosition expectedEnd;
};

void RunSelectionCase(const SelectionCase& c, const std::function<bool(TEditor&)>& apply, int kind) {
    std::vector<bytestring> lines = c.lines;
    lines.back() += C;
    TEditingFixture f(lines);
    f.Select(c.anchor, c.end);
    f.MarkAllMeasured();
    ASSERT_TRUE(apply(f.editor)) << c.what;
    std::vector<bytestring> stripped;
    for (const bytestring& line : f.Lines()) stripped.push_back(withoutCaret(line));
    EXPECT_EQ(stripped, c.expected) << c.what;
    EXPECT_EQ(f.document.anchor, c.expectedAnchor) << c.what;
    EXPECT_EQ(f.document.selectionEnd, c.expectedEnd) << c.what;
    // The caret stands at the moving end of the selection.
    EXPECT_EQ(f.Caret(), c.expectedEnd) << c.what;
    EXPECT_EQ(f.kinds, std::vector<int>{kind}) << c.what;
    EXPECT_TRUE(f.document.Modified()) << c.what;
    EXPECT_FALSE(f.document.State(f.document.LineCount() - 1).layoutValid) << c.what;
}

TEST(ApplyInkToSelection, Cases) {
    const std::vector<SelectionCase> cases = {
        {"inside INK 5 text", {B({16, 5}) + "abcdef"}, {4, 0}, {6, 0},
         {B({16, 5}) + "a" + B({16, 2}) + "bc" + B({16, 5}) + "def"}, {4, 0}, {10, 0}},
        {"ink codes inside are removed and the last one restored", {B({16, 5}) + "ab" + B({16, 3}) + "cd"}, {4, 0}, {8, 0},
         {B({16, 5}) + "a" + B({16, 2}) + "bc" + B({16, 3}) + "d"}, {4, 0}, {10, 0}},
        {"an ink code at the start takes the new value", {"a" + B({16, 4}) + "bc"}, {2, 0}, {5, 0},
         {"a" + B({16, 2}) + "b" + B({16, 4}) + "c"}, {2, 0}, {7, 0}},
        {"over two lines", {"ab", "cd"}, {2, 0}, {2, 1}, {"a" + B({16, 2}) + "b", "c" + B({16, 0}) + "d"}, {2, 0}, {4, 1}},
        {"the value in force comes from the first line's state", {B({16, 5}) + "x", "abc"}, {2, 1}, {3, 1},
         {B({16, 5}) + "x", "a" + B({16, 2}) + "b" + B({16, 5}) + "c"}, {2, 1}, {7, 1}},
        {"an ink code at the end that sets the colour stays outside", {"ab" + B({16, 3}) + "c"}, {2, 0}, {3, 0},
         {"a" + B({16, 2}) + "b" + B({16, 3}) + "c"}, {2, 0}, {5, 0}},
        {"INK 8 at the end takes the value to restore", {"ab" + B({16, 8}) + "c"}, {2, 0}, {3, 0},
         {"a" + B({16, 2}) + "b" + B({16, 0}) + "c"}, {2, 0}, {7, 0}},
        {"end past the line end appends", {"ab"}, {2, 0}, {3, 0}, {"a" + B({16, 2}) + "b" + B({16, 0})}, {2, 0}, {7, 0}},
        {"a reversed selection keeps its direction", {B({16, 5}) + "abcdef"}, {6, 0}, {4, 0},
         {B({16, 5}) + "a" + B({16, 2}) + "bc" + B({16, 5}) + "def"}, {10, 0}, {4, 0}},
    };
    for (const SelectionCase& c : cases)
        RunSelectionCase(c, [](TEditor& editor) { return editor.SetInk(2); }, undokind::changingColour);
}

TEST(ApplyCodeToSelection, OtherAttributesAndTokenSets) {
    RunSelectionCase({"bright", {"abc"}, {2, 0}, {3, 0}, {"a" + B({19, 1}) + "b" + B({19, 0}) + "c"}, {2, 0}, {7, 0}},
                     [](TEditor& e) { return e.SetBright(1); }, undokind::changingColour);
    RunSelectionCase({"inverse", {"abc"}, {2, 0}, {3, 0}, {"a" + B({20, 1}) + "b" + B({20, 0}) + "c"}, {2, 0}, {7, 0}},
                     [](TEditor& e) { return e.SetInverse(true); }, undokind::changingColour);
    RunSelectionCase({"token set", {"abc"}, {2, 0}, {3, 0}, {"a" + B({22, 3}) + "b" + B({22, 0}) + "c"}, {2, 0}, {7, 0}},
                     [](TEditor& e) { return e.ToggleTokenSet(3); }, undokind::changingTokenType);
}

// ---- Colours at the caret ----------------------------------------------------------------

TEST(AttributeAtCaret, SameValueAsTheCaretStateInsertsNothing) {
    TEditingFixture f({"a" + C});  // ink 0, paper 7, bright 0, flash 0, inverse off
    EXPECT_FALSE(f.editor.SetInk(0));
    EXPECT_FALSE(f.editor.SetPaper(7));
    EXPECT_FALSE(f.editor.SetBright(0));
    EXPECT_FALSE(f.editor.SetFlash(0));
    EXPECT_FALSE(f.editor.SetInverse(false));
    EXPECT_EQ(f.Line(0), "a" + C);
    EXPECT_TRUE(f.kinds.empty());
    EXPECT_FALSE(f.document.Modified());
}

TEST(AttributeAtCaret, InsertsOrChangesTheCodeBeforeTheCaret) {
    struct Case {
        const char* what;
        bytestring line;
        std::function<bool(TEditor&)> apply;
        bytestring expected;
    };
    const std::vector<Case> cases = {
        {"ink inserted", "a" + C, [](TEditor& e) { return e.SetInk(2); }, "a" + B({16, 2}) + C},
        {"paper inserted", "a" + C, [](TEditor& e) { return e.SetPaper(1); }, "a" + B({17, 1}) + C},
        {"flash inserted", "a" + C, [](TEditor& e) { return e.SetFlash(1); }, "a" + B({18, 1}) + C},
        {"bright inserted", "a" + C, [](TEditor& e) { return e.SetBright(1); }, "a" + B({19, 1}) + C},
        {"inverse inserted", "a" + C, [](TEditor& e) { return e.SetInverse(true); }, "a" + B({20, 1}) + C},
        {"ink before the caret changed", "a" + B({16, 5}) + C, [](TEditor& e) { return e.SetInk(2); },
         "a" + B({16, 2}) + C},
        {"transparent ink changes the code before the caret", "a" + B({16, 5}) + C,
         [](TEditor& e) { return e.SetInk(std::nullopt); }, "a" + B({16, 8}) + C},
        {"ink 8 is transparent", "a" + B({16, 5}) + C, [](TEditor& e) { return e.SetInk(8); }, "a" + B({16, 8}) + C},
        {"transparent bright", B({19, 1}) + C, [](TEditor& e) { return e.SetBright(std::nullopt); }, B({19, 8}) + C},
    };
    for (const Case& c : cases) {
        TEditingFixture f({c.line, "next"});
        f.MarkAllMeasured();
        EXPECT_TRUE(c.apply(f.editor)) << c.what;
        EXPECT_EQ(f.Line(0), c.expected) << c.what;
        EXPECT_EQ(f.kinds, std::vector<int>{undokind::changingColour}) << c.what;
        EXPECT_FALSE(f.document.State(1).layoutValid) << c.what;  // the colour runs on
        EXPECT_TRUE(f.document.Modified()) << c.what;
    }
}

TEST(AttributeAtCaret, TransparentWithoutACodeDoesNothing) {
    TEditingFixture f({"a" + C});
    EXPECT_FALSE(f.editor.SetInk(std::nullopt));
    EXPECT_FALSE(f.editor.SetFlash(std::nullopt));
    // With a selection, transparent acts on the code before the caret only.
    TEditingFixture g({"ab" + B({16, 3}) + C});
    g.Select({1, 0}, {5, 0});
    EXPECT_TRUE(g.editor.SetInk(std::nullopt));
    EXPECT_EQ(g.Line(0), "ab" + B({16, 8}) + C);
    EXPECT_TRUE(f.kinds.empty());
}

TEST(AttributeAtCaret, ColourGridComparesInkFirst) {
    TEditingFixture f({C});
    EXPECT_TRUE(f.editor.SetColours(0, 2));  // the ink matches: paper
    EXPECT_TRUE(f.editor.SetColours(3, 2));  // the ink differs: ink
    EXPECT_EQ(f.Line(0), B({17, 2, 16, 3}) + C);
    EXPECT_TRUE(f.editor.SetColours(std::nullopt, 2));  // transparent ink takes the ink code
    EXPECT_EQ(f.Line(0), B({17, 2, 16, 8}) + C);
    EXPECT_TRUE(f.editor.SetColours(std::nullopt, 4));  // nothing left to do for the ink: paper
    EXPECT_EQ(f.Line(0), B({17, 2, 16, 8, 17, 4}) + C);
    EXPECT_FALSE(f.editor.SetColours(0, 4));  // INK 8 left the ink at 0; the paper is 4
}

// ---- Token sets, character sets, fonts -----------------------------------------------------

TEST(TokenSets, TextModeTogglesAtTheCaret) {
    TEditingFixture f({"a" + C});
    EXPECT_TRUE(f.editor.ToggleTokenSet(1));
    EXPECT_EQ(f.Line(0), "a" + B({22, 1}) + C);
    EXPECT_TRUE(f.editor.ToggleTokenSet(1));  // off again
    EXPECT_EQ(f.Line(0), "a" + B({22, 0}) + C);
    EXPECT_TRUE(f.editor.ToggleTokenSet(4));
    EXPECT_EQ(f.Line(0), "a" + B({22, 4}) + C);
    EXPECT_FALSE(f.editor.ToggleTokenSet(5));
    EXPECT_EQ(f.kinds, std::vector<int>(3, undokind::changingTokenType));
}

TEST(TokenSets, BasicModeSelectsTheDocumentSet) {
    TEditingFixture f({"  10 x" + C}, em_basic);
    EXPECT_TRUE(f.editor.ToggleTokenSet(3));
    EXPECT_EQ(f.document.TokenSet(), 3);
    EXPECT_EQ(f.Line(0), "  10 x" + C);
    EXPECT_TRUE(f.kinds.empty());
}

TEST(CharacterSets, ChangedOrInserted) {
    TEditingFixture f({"a" + C});
    EXPECT_FALSE(f.editor.SetCharacterSet(1));  // the start state's set
    EXPECT_TRUE(f.editor.SetCharacterSet(204));
    EXPECT_TRUE(f.editor.SetCharacterSet(0));
    EXPECT_EQ(f.Line(0), "a" + B({3, 0}) + C);
    EXPECT_EQ(f.kinds, std::vector<int>(2, undokind::changingCharset));
}

TEST(Fonts, InsertedThenReplaced) {
    TEditingFixture f({"abc" + C, "next"});
    f.Select({2, 0}, {3, 0});
    EXPECT_TRUE(f.editor.ChangeFont("*ZX", 8));
    EXPECT_EQ(f.Line(0), "abc" + B({30, 8, 3}) + "*ZX" + C);  // the selected text stays
    f.MarkAllMeasured();
    EXPECT_TRUE(f.editor.ChangeFont("Arial", 12));
    EXPECT_EQ(f.Line(0), "abc" + B({30, 12, 5}) + "Arial" + C);
    EXPECT_FALSE(f.document.State(1).layoutValid);
    EXPECT_FALSE(f.editor.ChangeFont("Arial", 12));
    EXPECT_EQ(f.kinds, std::vector<int>(2, undokind::changingFont));

    TEditingFixture basic({C}, em_basic);
    EXPECT_FALSE(basic.editor.ChangeFont("Arial", 12));
}

// ---- Styles ------------------------------------------------------------------------------

TEST(StyleOnSelection, Walk) {
    struct Case {
        SelectionCase selection;
        std::uint8_t bit;
        bool checked;
    };
    const std::vector<Case> cases = {
        {{"bold on plain text", {"abcd"}, {2, 0}, {4, 0}, {"a" + B({27, 4, 4}) + "bc" + B({27, 4, 0}) + "d"}, {2, 0}, {10, 0}},
         st_bold, true},
        {{"bold off inside bold text", {B({27, 4, 4}) + "abcd"}, {5, 0}, {7, 0},
          {B({27, 4, 4}) + "a" + B({27, 4, 0}) + "bc" + B({27, 4, 4}) + "d"}, {5, 0}, {13, 0}},
         st_bold, false},
        {{"a code of the same mask inside is deleted", {"ab" + B({27, 4, 4}) + "cd"}, {2, 0}, {7, 0},
          {"a" + B({27, 4, 4}) + "bc" + B({27, 4, 4}) + "d"}, {2, 0}, {10, 0}},
         st_bold, true},
        {{"other codes inside lose the bit", {"ab" + B({27, 5, 5}) + "cd"}, {2, 0}, {7, 0},
          {"a" + B({27, 4, 4}) + "b" + B({27, 1, 1}) + "c" + B({27, 4, 4}) + "d"}, {2, 0}, {13, 0}},
         st_bold, true},
        {{"normal deletes every style code inside", {B({27, 3, 3}) + "ab" + B({27, 4, 4}) + "cd"}, {5, 0}, {10, 0},
          {B({27, 3, 3}) + "a" + B({27, 127, 0}) + "bc" + B({27, 127, 7}) + "d"}, {5, 0}, {13, 0}},
         st_all, true},
        {{"a style code at the start gains the bit", {"a" + B({27, 1, 1}) + "bc"}, {2, 0}, {7, 0},
          {"a" + B({27, 5, 5}) + "bc" + B({27, 4, 0})}, {2, 0}, {10, 0}},
         st_bold, true},
        {{"a style code at the end gains the bit with the restored value", {B({27, 1, 1}) + "ab" + B({27, 1, 0}) + "c"},
          {5, 0}, {6, 0}, {B({27, 1, 1}) + "a" + B({27, 2, 2}) + "b" + B({27, 3, 0}) + "c"}, {5, 0}, {12, 0}},
         st_underline, true},
        {{"a style code at the end keeps the bits it sets", {B({27, 1, 1}) + "ab" + B({27, 1, 0}) + "c"}, {5, 0}, {6, 0},
          {B({27, 1, 1}) + "a" + B({27, 1, 0}) + "b" + B({27, 1, 0}) + "c"}, {5, 0}, {12, 0}},
         st_italic, false},
    };
    for (const Case& c : cases)
        RunSelectionCase(c.selection, [&](TEditor& e) { return e.ApplyStyle(c.bit, c.checked); },
                         undokind::changingTextStyle);
}

TEST(StyleAtCaret, XorRuleAndInsertion) {
    struct Case {
        const char* what;
        bytestring line;
        std::uint8_t bit;
        bool checked;
        bool changed;
        bytestring expected;
    };
    const std::vector<Case> cases = {
        {"a code whose mask becomes 0 is deleted", "a" + B({27, 1, 1}) + C, st_italic, false, true, "a" + C},
        {"the code before the caret takes the bit", B({27, 1, 1}) + "x" + B({27, 2, 2}) + C, st_italic, false, true,
         B({27, 1, 1}) + "x" + B({27, 3, 2}) + C},
        {"bold on inserted", "a" + C, st_bold, true, true, "a" + B({27, 4, 4}) + C},
        {"bold off inserted", B({27, 4, 4}) + "a" + C, st_bold, false, true, B({27, 4, 4}) + "a" + B({27, 4, 0}) + C},
        {"normal inserted", B({27, 5, 5}) + "a" + C, st_all, true, true, B({27, 5, 5}) + "a" + B({27, 127, 0}) + C},
        {"normal replaces the code before the caret", "a" + B({27, 5, 5}) + C, st_all, true, true,
         "a" + B({27, 127, 0}) + C},
        {"nothing when the caret style agrees", "a" + C, st_bold, false, false, "a" + C},
        {"normal when already normal", "a" + C, st_all, true, false, "a" + C},
        {"no style of two bits", "a" + C, 3, true, false, "a" + C},
    };
    for (const Case& c : cases) {
        TEditingFixture f({c.line});
        EXPECT_EQ(f.editor.ApplyStyle(c.bit, c.checked), c.changed) << c.what;
        EXPECT_EQ(f.Line(0), c.expected) << c.what;
        EXPECT_EQ(f.kinds, c.changed ? std::vector<int>{undokind::changingTextStyle} : std::vector<int>{}) << c.what;
    }
}

TEST(StyleAtCaret, BasicModeOnlySmallSwitchingTheBaseStyle) {
    TEditingFixture f({"  10 x" + C}, em_basic);
    EXPECT_FALSE(f.editor.ApplyStyle(st_bold, true));
    EXPECT_TRUE(f.editor.ApplyStyle(st_small, true));
    EXPECT_TRUE(f.document.BasicSmall());
    EXPECT_EQ(f.document.FirstLineStartState().style, st_small);
    EXPECT_EQ(f.Line(0), "  10 x" + C);
    EXPECT_TRUE(f.editor.ApplyStyle(st_small, false));
    EXPECT_FALSE(f.document.BasicSmall());
}

}  // namespace
}  // namespace qw
