// Search, replace, replace all and the finders behind them.
#include "editor/search.h"

#include <gtest/gtest.h>

#include "editing_fixture.h"

namespace qw {
namespace {

using test::B;
using test::C;
using test::TEditingFixture;

constexpr unsigned PRINT = 0xF5;

// ---- Finding text -----------------------------------------------------------------------

struct FindCase {
    const char* what;
    std::vector<bytestring> lines;
    TTextPosition from;
    std::string text;  // as typed
    bool caseSensitive;
    std::optional<TTextMatch> expected;
};

TEST(FindText, Cases) {
    const bytestring ink = B({16, 2});
    const std::vector<FindCase> cases = {
        {"plain", {"xxABx"}, {1, 0}, "AB", true, TTextMatch{{3, 0}, {5, 0}}},
        {"a control code between the letters belongs to the match", {"A" + ink + "B"}, {1, 0}, "AB", true,
         TTextMatch{{1, 0}, {5, 0}}},
        {"over a line end", {"xA", "", "B"}, {1, 0}, "AB", true, TTextMatch{{2, 0}, {2, 2}}},
        {"a match does not start on a control code", {ink + "AB"}, {1, 0}, "AB", true, TTextMatch{{3, 0}, {5, 0}}},
        {"parameters are not characters", {B({16, 'A'}) + "B"}, {1, 0}, "AB", true, std::nullopt},
        {"a literal character item is skipped", {B({15, 'A'}) + "B"}, {1, 0}, "AB", true, std::nullopt},
        {"case-sensitive", {"ab"}, {1, 0}, "AB", true, std::nullopt},
        {"case-insensitive", {"xaB"}, {1, 0}, "Ab", false, TTextMatch{{2, 0}, {4, 0}}},
        {"from a later position", {"ABxAB"}, {2, 0}, "AB", true, TTextMatch{{4, 0}, {6, 0}}},
        {"the caret marker is skipped", {"A" + C + "B"}, {1, 0}, "AB", true, TTextMatch{{1, 0}, {4, 0}}},
        {"text past the last line", {"xA"}, {1, 0}, "AB", true, std::nullopt},
        {"empty search text", {"AB"}, {1, 0}, "", true, std::nullopt},
    };
    for (const FindCase& c : cases) {
        const bytestring text = PrepareSearchText(c.text, c.caseSensitive, false, 0);
        const std::optional<TTextMatch> match = FindText(c.lines, c.from, text, c.caseSensitive);
        ASSERT_EQ(match.has_value(), c.expected.has_value()) << c.what;
        if (!match) continue;
        EXPECT_EQ(match->start, c.expected->start) << c.what;
        EXPECT_EQ(match->end, c.expected->end) << c.what;
    }
}

TEST(PrepareSearchText, TokenSearchAndCase) {
    EXPECT_EQ(PrepareSearchText("print a", true, true, 1), B({PRINT}) + "a");
    EXPECT_EQ(PrepareSearchText("print a", false, true, 1), B({PRINT}) + "A");
    EXPECT_EQ(PrepareSearchText("print a", false, false, 1), "PRINT A");
    EXPECT_EQ(PrepareSearchText("\xe4", false, false, 0), "\xe4");  // ASCII only
}

TEST(FindItem, Kinds) {
    const std::vector<bytestring> lines = {"a" + B({21, 1, 17, 3}), B({27, 1, 1, 30, 0, 1, 'F', 28, 0, 0, 0, 0, 0, 0, 0, 0})};
    struct Case {
        int kind;
        std::optional<TTextPosition> after;
    };
    const std::vector<Case> cases = {
        {0, TTextPosition{4, 0}}, {2, TTextPosition{6, 0}}, {6, TTextPosition{4, 0}},  {7, TTextPosition{4, 1}},
        {8, TTextPosition{8, 1}}, {9, TTextPosition{17, 1}}, {1, std::nullopt},        {10, std::nullopt},
        {11, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FindItem(lines, {1, 0}, c.kind), c.after) << c.kind;
    EXPECT_EQ(FindItem(lines, {4, 0}, 0), (TTextPosition{6, 0}));
}

TEST(FindProgramLine, FirstLineAtOrAboveTheNumber) {
    const std::vector<bytestring> lines = {"  10 a", "_ cont", "  30 b", "  20 c", "  40 d"};
    EXPECT_EQ(FindProgramLine(lines, 0), 0u);
    EXPECT_EQ(FindProgramLine(lines, 15), 2u);
    EXPECT_EQ(FindProgramLine(lines, 25), 2u);
    // 40 is reached after 20, not after 30.
    EXPECT_EQ(FindProgramLine(lines, 35), 4u);
    EXPECT_EQ(FindProgramLine(lines, 41), std::nullopt);
}

// ---- The commands ----------------------------------------------------------------------

TEST(EditorSearch, SelectsTheMatchWithTheCaretAtItsEnd) {
    TEditingFixture f({C + "xA" + B({16, 2}), "By"});
    TSearchOptions search;
    search.text = "ab";
    EXPECT_TRUE(f.editor.Search(search, f.ui));
    EXPECT_EQ(f.Lines(), (std::vector<bytestring>{"xA" + B({16, 2}), "B" + C + "y"}));
    EXPECT_EQ(f.document.anchor, (TTextPosition{2, 0}));
    EXPECT_EQ(f.document.selectionEnd, (TTextPosition{2, 1}));
    EXPECT_EQ(f.kinds, std::vector<int>{undokind::movingCursor});
    // The next search starts behind the match.
    EXPECT_FALSE(f.editor.Search(search, f.ui));
    EXPECT_EQ(f.ui.texts(), std::vector<std::string>{"Search text not found!"});
    EXPECT_EQ(f.Lines(), (std::vector<bytestring>{"xA" + B({16, 2}), "B" + C + "y"}));
}

TEST(EditorSearch, TokenSearchFindsKeywords) {
    TEditingFixture f({C + "  10" + B({PRINT}) + "1"}, em_basic);
    TSearchOptions search;
    search.text = "print";
    EXPECT_FALSE(TEditingFixture({C + "  10" + B({PRINT}) + "1"}, em_basic).editor.Search(search, f.ui));
    search.tokenSearch = true;
    EXPECT_TRUE(f.editor.Search(search, f.ui));
    EXPECT_EQ(f.Line(0), "  10" + B({PRINT}) + C + "1");
}

TEST(EditorSearch, LeavingALineReplacesItsKeywords) {
    TEditingFixture f({"10 print x" + C, "20 y"}, em_basic);
    TSearchOptions search;
    search.text = "y";
    EXPECT_TRUE(f.editor.Search(search, f.ui));
    EXPECT_EQ(f.Lines(), (std::vector<bytestring>{"  10" + B({PRINT}) + "x", "20 y" + C}));
}

TEST(EditorReplace, ReplacesTheNextMatch) {
    TEditingFixture f({C + "a cat, a cat"});
    TSearchOptions search;
    search.text = "CAT";
    search.replacement = "dog";
    EXPECT_TRUE(f.editor.Replace(search, f.ui));
    EXPECT_EQ(f.Line(0), "a dog" + C + ", a cat");
    EXPECT_EQ(f.kinds, std::vector<int>(2, undokind::replacingText));
    EXPECT_TRUE(f.document.SelectionEmpty());
    // No replacement text: not offered.
    search.replacement.clear();
    EXPECT_FALSE(f.editor.Replace(search, f.ui));
    EXPECT_EQ(f.Line(0), "a dog" + C + ", a cat");
}

TEST(EditorReplaceAll, PromptingAsksForEachMatch) {
    TEditingFixture f({C + "ab ab", "ab ab"});
    int shown = 0;
    f.editor.onShowMatch = [&] { ++shown; };
    f.ui.answers = {TAnswer::an_yes, TAnswer::an_no, TAnswer::an_yes, TAnswer::an_cancel};
    TSearchOptions search;
    search.text = "ab";
    search.replacement = "X";
    EXPECT_EQ(f.editor.ReplaceAll(search, f.ui), 2);
    EXPECT_EQ(f.ui.questions, std::vector<std::string>(4, "Replace?"));
    EXPECT_EQ(shown, 4);
    std::vector<bytestring> stripped;
    for (bytestring line : f.Lines()) {
        const std::size_t at = line.find(static_cast<char>(cc_caret));
        if (at != bytestring::npos) line.erase(at, 1);
        stripped.push_back(line);
    }
    EXPECT_EQ(stripped, (std::vector<bytestring>{"X ab", "X ab"}));
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(EditorReplaceAll, WithoutPromptingOneStep) {
    TEditingFixture f({"start", C + "ab ab", "xab"});
    std::vector<std::string> texts;
    f.editor.onProgressText = [&](const std::string& text) { texts.push_back(text); };
    TSearchOptions search;
    search.text = "AB";
    search.replacement = "abab";  // containing the search text: no endless loop
    search.prompt = false;
    EXPECT_EQ(f.editor.ReplaceAll(search, f.ui), 3);
    EXPECT_EQ(f.Lines(), (std::vector<bytestring>{"start", "abab abab", "xabab" + C}));
    EXPECT_EQ(f.kinds, std::vector<int>{undokind::replacingAllTexts});
    EXPECT_EQ(f.ui.progressCaption, "Replacing...");
    EXPECT_EQ(f.ui.progressOpen, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"Replacing...", "Replacing... (1 items replaced)",
                                               "Replacing... (2 items replaced)", "Replacing... (3 items replaced)"}));
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_TRUE(f.context.recordChange != nullptr);  // recording is back

    // One undo step takes the whole run back.
    EXPECT_EQ(f.recorder.UndoCaption(), "Replacing all texts");
    ASSERT_TRUE(f.recorder.Undo());
    EXPECT_EQ(f.Lines(), (std::vector<bytestring>{"start", C + "ab ab", "xab"}));
}

TEST(EditorReplaceAll, CancelStopsTheRun) {
    TEditingFixture f({C + "ab ab ab"});
    f.ui.cancelAt = true;
    TSearchOptions search;
    search.text = "ab";
    search.replacement = "X";
    search.prompt = false;
    EXPECT_EQ(f.editor.ReplaceAll(search, f.ui), 1);
    EXPECT_EQ(f.Line(0), "X" + C + " ab ab");
    EXPECT_EQ(f.ui.progressOpen, 0);
}

TEST(EditorReplaceAll, NothingMatched) {
    for (const bool prompt : {true, false}) {
        TEditingFixture f({C + "abc"});
        TSearchOptions search;
        search.text = "x";
        search.replacement = "y";
        search.prompt = prompt;
        EXPECT_EQ(f.editor.ReplaceAll(search, f.ui), 0);
        EXPECT_EQ(f.ui.texts(), std::vector<std::string>{"Search text not found!"});
        EXPECT_TRUE(f.ui.questions.empty());
        EXPECT_EQ(f.Line(0), C + "abc");
        EXPECT_FALSE(f.document.Modified());
    }
}

}  // namespace
}  // namespace qw
