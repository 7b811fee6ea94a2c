// Inserting text at the caret: filters, placements, typing and deleting the selection.
#include "document/insert.h"
#include "editor/typing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/items.h"
#include "vocabulary/numbers.h"

namespace qw {
namespace {

bytestring B(std::initializer_list<unsigned> values) { return bytesOf(values); }
const bytestring Caret = B({cc_caret});

bytestring FontChange(std::string_view name) {
    return B({cc_font, 0, static_cast<unsigned>(name.size())}) + bytestring(name);
}

// ---- Filters ----------------------------------------------------------------------------

struct FilterCase {
    const char* what;
    TInsertFilter filter;
    bytestring text;
    std::vector<bytestring> lines;
    std::string fontNames = {};
};

TEST(FilterInsertText, KeepsWhatEachFilterAllows) {
    const bytestring block = B({cc_block, 1, 2, 3, 4, 5, 6, 7, 8});
    const bytestring colourBlock = B({cc_colourblock, 1, 2, 3, 4, 5, 6, 7, 8, 56});
    const bytestring number = B({14}) + EncodeSpectrumNumber(7);
    const bytestring object = B({cc_object, 'T', 'X', 'T', 2, 0, 0, 0, 'h', 'i'});
    const bytestring numerator = BuildNumerator(nk_start, 10);
    const std::vector<FilterCase> cases = {
        {"plain keeps tab, characters and line breaks", if_plain, "ab\tc\r" + B({200, 10}) + "d",
         {"ab\tc", B({200}) + "d"}},
        {"plain drops control bytes one by one", if_plain, "x" + B({3}) + "y" + B({23, 7, 24, 16}) + "z", {"xyz"}},
        {"full keeps the editor items", if_full,
         B({16, 2, 15, 1, 22, 3, 3, 0, 9, 27, 1, 1}) + number + block + colourBlock + FontChange("*A") + object,
         {B({16, 2, 15, 1, 22, 3, 3, 0, 9, 27, 1, 1}) + number + block + colourBlock + FontChange("*A") + object}},
        {"full keeps a numerator", if_full, numerator + "x", {numerator + "x"}},
        {"full drops the caret marker and reserved codes", if_full,
         "a" + Caret + B({1, 5, 4, 1, 2, 0, 8, 25, 26}) + "b", {"ab"}},
        {"a byte 13 inside an item is its parameter", if_full, B({16, 13}) + "\rx", {B({16, 13}), "x"}},
        {"an item running past the end is dropped", if_full, "ab\r" + B({cc_block, 1, 2}), {"ab", ""}},
        {"old document: leading font change", if_olddocument, "", {FontChange("*SYSTEM DOS")}},
        {"old document: built-in fonts", if_olddocument, B({25, 1}) + "a" + B({25, 2}),
         {FontChange("*RUSSIAN") + "a" + FontChange("*WINDOWS")}},
        {"old document: fonts of the file", if_olddocument, B({25, 33, 25, 32, 25, 40, 25, 5}) + "x",
         {FontChange("*TWO") + FontChange("*ONE") + "x"}, "*ONE|*TWO"},
        {"old document: style and token switch", if_olddocument,
         B({25, 0, 27, 0x41, 0x41, 27, 0x40, 0, 27, 0x82, 0xC2}),
         {FontChange("*SYSTEM DOS") + B({27, 1, 1, 22, 1, 22, 0, 27, 2, 2})}},
        {"old document: colours, blocks, characters and lines", if_olddocument,
         B({25, 0, 16, 3, 21, 1}) + block + "a\r" + colourBlock,
         {FontChange("*SYSTEM DOS") + B({16, 3, 21, 1}) + block + "a", colourBlock}},
        {"old document: other codes are dropped alone", if_olddocument, B({25, 0, 7, 'x', 9, 14, 'y', 30, 'z'}),
         {FontChange("*SYSTEM DOS") + "xyz"}},
        {"old library: no fonts", if_oldlibrary, B({25, 'A', 27, 0x44, 0x04}) + "b", {B({27, 4, 4, 22, 0}) + "b"}},
        {"old library: empty text", if_oldlibrary, "", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterInsertText(c.text, c.filter, c.fontNames), c.lines) << c.what;
}

// ---- Inserting at the caret -----------------------------------------------------------

struct Fixture {
    TEditorDocument document;
    TEditingContext context{document};
    std::vector<int> recorded;

    explicit Fixture(std::vector<bytestring> lines, TEditorMode mode = em_text) {
        document.SetMode(mode);
        document.SetLines(std::move(lines));
        context.recordChange = [this](int kind) { recorded.push_back(kind); };
    }
    void MarkAllValid() {
        for (TLineState& state : document.States()) state.layoutValid = true;
    }
};

TEST(InsertTextAtCaret, OneLineGoesInAtTheCaretAndCanBeSelected) {
    Fixture f({"l0", "ab" + Caret + "cd"});
    ASSERT_TRUE(InsertTextAtCaret(f.context, "XY", if_plain, ip_select, undokind::pasting));
    EXPECT_EQ(f.document.Lines(), (std::vector<bytestring>{"l0", "abXY" + Caret + "cd"}));
    EXPECT_EQ(f.document.anchor, (TTextPosition{3, 1}));
    EXPECT_EQ(f.document.selectionEnd, (TTextPosition{5, 1}));
    EXPECT_EQ(f.recorded, std::vector<int>{undokind::pasting});
    EXPECT_TRUE(f.document.Modified());
}

TEST(InsertTextAtCaret, SeveralLinesCutTheCaretLine) {
    Fixture f({"l0", "ab" + Caret + "cd", "l2"});
    ASSERT_TRUE(InsertTextAtCaret(f.context, "X\rY\rZZ", if_plain, ip_after, undokind::insertingText));
    EXPECT_EQ(f.document.Lines(), (std::vector<bytestring>{"l0", "abX", "Y", "ZZ" + Caret + "cd", "l2"}));
    EXPECT_EQ(f.document.anchor, (TTextPosition{3, 3}));
    EXPECT_EQ(f.document.selectionEnd, (TTextPosition{3, 3}));

    Fixture g({"ab" + Caret + "cd"});
    ASSERT_TRUE(InsertTextAtCaret(g.context, "X\rYZ", if_plain, ip_select, undokind::pasting));
    EXPECT_EQ(g.document.anchor, (TTextPosition{3, 0}));
    EXPECT_EQ(g.document.selectionEnd, (TTextPosition{3, 1}));
}

TEST(InsertTextAtCaret, StartPlacementPutsTheCaretAtTheDocumentStart) {
    Fixture f({"ab", "c" + Caret});
    ASSERT_TRUE(InsertTextAtCaret(f.context, "X\rY", if_full, ip_start, undokind::ignore));
    EXPECT_EQ(f.document.Lines(), (std::vector<bytestring>{Caret + "ab", "cX", "Y"}));
    EXPECT_EQ(f.document.anchor, (TTextPosition{1, 0}));
    EXPECT_EQ(f.document.selectionEnd, (TTextPosition{1, 0}));
}

TEST(InsertTextAtCaret, AfterPlacementMovesTheCaretOffANumerator) {
    const bytestring numerator = BuildNumerator(nk_increment, 1);
    Fixture f({Caret + numerator + "abc"});
    ASSERT_TRUE(InsertTextAtCaret(f.context, "x\r", if_plain, ip_after, undokind::insertingText));
    EXPECT_EQ(f.document.Lines(), (std::vector<bytestring>{"x", numerator + Caret + "abc"}));
    EXPECT_EQ(f.document.selectionEnd, (TTextPosition{15, 1}));
}

TEST(InsertTextAtCaret, StateChangingItemsMarkTheFollowingLines) {
    for (const bool colour : {false, true}) {
        Fixture f({"a", Caret, "b", "c", "d"});
        f.MarkAllValid();
        ASSERT_TRUE(InsertTextAtCaret(f.context, colour ? B({16, 2}) : bytestring("x\ry"), if_full, ip_after,
                                      undokind::insertingText));
        const auto& states = f.document.States();
        EXPECT_EQ(states.back().layoutValid, !colour) << colour;
        EXPECT_FALSE(states[1].layoutValid);
    }
}

TEST(InsertTextAtCaret, ConvertsEmbeddedObjectsAfterInsertingThem) {
    int conversions = 0;
    for (const bytestring& text : {bytestring("plain"), B({cc_object, 'T', 'A', 'P', 1, 0, 0, 0, 'z'})}) {
        Fixture f({Caret});
        f.context.convertObjectsToPreview = [&] { ++conversions; };
        ASSERT_TRUE(InsertTextAtCaret(f.context, text, if_full, ip_after, undokind::insertingObject));
    }
    EXPECT_EQ(conversions, 1);
}

TEST(InsertTextAtCaret, DoesNothingWithoutTheCaret) {
    Fixture f({"ab"});
    EXPECT_FALSE(InsertTextAtCaret(f.context, "x", if_plain, ip_after, undokind::insertingText));
    EXPECT_EQ(f.document.Lines(), std::vector<bytestring>{"ab"});
    EXPECT_TRUE(f.recorded.empty());
    EXPECT_FALSE(f.document.Modified());
}

// ---- Typing -----------------------------------------------------------------------------

TEST(InsertStringAtCaret, ReplacesTheSelectionAndCollapsesItAfterTheString) {
    Fixture f({"abcdef" + Caret});
    f.document.SetSelection({2, 0}, {4, 0});
    ASSERT_TRUE(InsertStringAtCaret(f.context, "XY", undokind::insertingText));
    EXPECT_EQ(f.document.Lines(), std::vector<bytestring>{"aXY" + Caret + "def"});
    EXPECT_EQ(f.recorded, (std::vector<int>{undokind::deletingSelection, undokind::insertingText}));
    EXPECT_EQ(f.document.anchor, (TTextPosition{4, 0}));
    EXPECT_TRUE(f.document.SelectionEmpty());
    EXPECT_TRUE(f.document.Modified());
}

TEST(InsertStringAtCaret, RunsKeywordReplacementExceptAfterASingleLetter) {
    Fixture letter({"10 prin" + Caret}, em_basic);
    ASSERT_TRUE(InsertStringAtCaret(letter.context, "t", undokind::insertingText));
    EXPECT_EQ(letter.document.Lines(), std::vector<bytestring>{"10 print" + Caret});

    Fixture blank({"10 print" + Caret}, em_basic);
    ASSERT_TRUE(InsertStringAtCaret(blank.context, " ", undokind::insertingText));
    EXPECT_EQ(blank.document.Lines(), std::vector<bytestring>{"  10" + B({245}) + Caret});

    Fixture off({"10 print" + Caret}, em_basic);
    off.context.replaceTokensAtEditing = false;
    ASSERT_TRUE(InsertStringAtCaret(off.context, " ", undokind::insertingText));
    EXPECT_EQ(off.document.Lines(), std::vector<bytestring>{"10 print " + Caret});
}

TEST(InsertStringAtCaret, StateChangingCodeMarksTheFollowingLines) {
    Fixture f({Caret, "a", "b"});
    f.MarkAllValid();
    ASSERT_TRUE(InsertStringAtCaret(f.context, B({17, 3}), undokind::insertingText));
    EXPECT_EQ(f.document.Line(0), B({17, 3}) + Caret);
    EXPECT_FALSE(f.document.State(2).layoutValid);
}

TEST(InsertStringAtCaret, RefusesEmptyStringsAndAMissingCaret) {
    Fixture f({"ab"});
    EXPECT_FALSE(InsertStringAtCaret(f.context, "x", undokind::insertingText));
    Fixture g({Caret});
    EXPECT_FALSE(InsertStringAtCaret(g.context, "", undokind::insertingText));
    EXPECT_TRUE(f.recorded.empty());
    EXPECT_TRUE(g.recorded.empty());
}

// ---- Deleting the selection -------------------------------------------------------------

TEST(DeleteSelection, JoinsTheFirstLineHeadWithTheLastLineTail) {
    Fixture f({"abc", "def", "gh" + Caret, "ij"});
    f.document.SetSelection({2, 2}, {2, 0});  // made backwards
    ASSERT_TRUE(DeleteSelection(f.context));
    EXPECT_EQ(f.document.Lines(), (std::vector<bytestring>{"a" + Caret + "h", "ij"}));
    EXPECT_EQ(f.recorded, std::vector<int>{undokind::deletingSelection});
    EXPECT_EQ(f.document.anchor, (TTextPosition{2, 0}));
    EXPECT_TRUE(f.document.SelectionEmpty());

    Fixture one({"abcdef" + Caret});
    one.document.SetSelection({2, 0}, {20, 0});  // past the line end
    ASSERT_TRUE(DeleteSelection(one.context, undokind::ignore));
    EXPECT_EQ(one.document.Lines(), std::vector<bytestring>{"a" + Caret});
}

TEST(DeleteSelection, EmptySelectionChangesNothing) {
    Fixture f({"ab" + Caret});
    EXPECT_FALSE(DeleteSelection(f.context));
    EXPECT_TRUE(f.recorded.empty());
    EXPECT_FALSE(f.document.Modified());
}

}  // namespace
}  // namespace qw
