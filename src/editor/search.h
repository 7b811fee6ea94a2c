// Finding text and items in editor lines: the item-by-item text match of the search command,
// the next item of a kind for "Go to item", and the program line for GO TO line number.
//
// These work on lines as stored (the caret marker included); positions are 1-based columns of
// those lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "document/document.h"

namespace qw {

inline constexpr const char* kSearchNotFoundMessage = "Search text not found!";
inline constexpr const char* kItemNotFoundMessage = "Item not found!";

// The search text as it is compared: with BASIC token search it first goes through keyword
// replacement for the token set (1..4); without case sensitivity it is upper-cased (ASCII).
bytestring PrepareSearchText(std::string_view text, bool caseSensitive, bool tokenSearch, int tokenSet);

// A match: from its first item to just after its last one (the end may lie on a later line).
struct TTextMatch {
    TTextPosition start;
    TTextPosition end;
};

// Tries each item from `from` on, across lines, as the start of a match: the search text is
// compared byte by byte with the first byte of each following item above 31; items with
// smaller codes and line ends are skipped over. A match starts at an item above 31. Without
// case sensitivity the items' bytes are upper-cased (ASCII) before comparing; the search text
// must be prepared with PrepareSearchText. Nothing for an empty search text.
std::optional<TTextMatch> FindText(const std::vector<bytestring>& lines, TTextPosition from, std::string_view searchText,
                                   bool caseSensitive);

// The codes the "Go to item" kinds stand for: 0 any of 16..21, 1 ink, 2 paper, 3 bright,
// 4 flash, 5 inverse, 6 over, 7 text style, 8 font, 9 transparent block, 10 coloured block.
bool ItemOfKind(std::uint8_t code, int kind);

// The position directly after the next item of the kind, searching from `from` on across
// lines; nothing when there is none.
std::optional<TTextPosition> FindItem(const std::vector<bytestring>& lines, TTextPosition from, int kind);

// The first line whose BASIC line number is at least `number` while the line before it has a
// smaller number or none; nothing when there is none.
std::optional<std::size_t> FindProgramLine(const std::vector<bytestring>& lines, long long number);

}  // namespace qw
