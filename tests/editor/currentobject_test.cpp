// The current object: a selection that covers exactly one embedded object item.
#include "editor/currentobject.h"

#include <gtest/gtest.h>

#include "document/document.h"

namespace qw {
namespace {

const bytestring caret = bytesOf({cc_caret});

TEST(CurrentObject, OnlyASelectionOfExactlyOneWholeObjectCounts) {
    const bytestring data("\x13\x00\x00hello", 8);
    const bytestring object = BuildPlainObject("TAP", data);
    const bytestring other = BuildPlainObject("SCR", "xy");
    const std::int32_t n = static_cast<std::int32_t>(object.size());
    struct TCase {
        const char* what;
        std::vector<bytestring> lines;
        TTextPosition anchor, end;  // columns without the caret marker
        bool found;
        std::size_t position;  // byte position in the line, caret marker counted
    };
    const TCase cases[] = {
        {"object alone", {"ab" + object + "cd" + caret}, {3, 0}, {3 + n, 0}, true, 3},
        {"backwards selection", {"ab" + object + caret}, {3 + n, 0}, {3, 0}, true, 3},
        {"caret marker before it", {caret + "ab" + object}, {3, 0}, {3 + n, 0}, true, 4},
        {"caret marker right before it", {"ab" + caret + object}, {3, 0}, {3 + n, 0}, true, 4},
        {"caret on another line", {"ab" + object, caret}, {3, 0}, {3 + n, 0}, true, 3},
        {"one byte short", {"ab" + object + caret}, {3, 0}, {2 + n, 0}, false, 0},
        {"one character more", {"ab" + object + "cd" + caret}, {3, 0}, {4 + n, 0}, false, 0},
        {"starts before it", {"ab" + object + caret}, {2, 0}, {2 + n, 0}, false, 0},
        {"two objects", {object + other + caret}, {1, 0}, {1 + n + std::int32_t(other.size()), 0}, false, 0},
        {"text, not an object", {"abcdefghijklmnopqrstuvwxyz" + caret}, {1, 0}, {1 + n, 0}, false, 0},
        {"over two lines", {"ab" + object, "cd" + caret}, {3, 0}, {1, 1}, false, 0},
        {"nothing selected", {"ab" + object + caret}, {3, 0}, {3, 0}, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TEditorDocument document;
        document.SetLines(c.lines);
        document.SetSelection(c.anchor, c.end);
        std::size_t row = 99, position = 0;
        ASSERT_EQ(FindCurrentObject(document, row, position), c.found);
        if (!c.found) continue;
        EXPECT_EQ(row, 0u);
        EXPECT_EQ(position, c.position);
        TEmbeddedObject parsed;
        ASSERT_TRUE(CurrentObject(document, parsed));
        EXPECT_EQ(parsed.data, data);
        EXPECT_EQ(ObjectDefaultFileName(parsed), "embedded.tap");
    }
}

TEST(CurrentObject, ATruncatedObjectIsNoObject) {
    bytestring object = BuildPlainObject("TAP", "123456");
    object.pop_back();
    TEditorDocument document;
    document.SetLines({object, caret});
    document.SetSelection({1, 0}, {1 + std::int32_t(object.size()) + 1, 0});
    std::size_t row = 0, position = 0;
    EXPECT_FALSE(FindCurrentObject(document, row, position));
}

TEST(CurrentObject, DefaultNameUsesTheTrimmedLowerCaseExtension) {
    TEmbeddedObject object;
    object.extension = "SC ";
    EXPECT_EQ(ObjectDefaultFileName(object), "embedded.sc");
    object.extension = "Z80";
    EXPECT_EQ(ObjectDefaultFileName(object), "embedded.z80");
}

}  // namespace
}  // namespace qw
