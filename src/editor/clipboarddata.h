// What the editor puts on the clipboard and reads back from it. The window moves the data to
// and from the system clipboard: the private format under the name "Quillwork file" and the
// plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace qw {

class TEditorDocument;

// The name the private format is registered under.
inline constexpr std::string_view privateClipboardFormatName = "Quillwork file";

struct TClipboardData {
    std::optional<bytestring> privateFormat;  // 32-bit little-endian length, then the bytes
    std::optional<std::string> text;          // plain text with CR LF line ends
};

// The selected bytes of the document: the caret marker left out, lines joined with CR LF.
// Empty when the selection is empty.
bytestring SelectedBytes(const TEditorDocument& document);

// The private clipboard format for editor bytes: their 32-bit little-endian length, then the
// bytes.
bytestring PrivateClipboardData(std::string_view bytes);

// The bytes of a private clipboard block. A block shorter than its length field gives what is
// there; a block too short to hold the length field gives nothing.
std::optional<bytestring> ReadPrivateClipboardData(std::string_view data);

// Plain text of one piece of a line (or of several lines joined with CR LF): tabs and the
// bytes 32..255 are kept, byte 13 is written as CR LF, every other item is dropped whole.
std::string PlainClipboardText(std::string_view bytes);

// Both forms for the document's selection (nothing when it is empty). The plain text is made
// line by line, so that an item cut off at a line end cannot swallow the following lines.
TClipboardData SelectionClipboardData(const TEditorDocument& document);

// Line breaks of pasted plain text as the editor splits lines: CR LF and a lone LF become CR.
std::string NormalizeLineBreaks(std::string_view text);

}  // namespace qw
