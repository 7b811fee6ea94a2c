// The editor's own document files: the current document format (".qwe"), the old DOS
// version's document (".qwd") and library (".qwl") formats, and plain text. Reading gives a
// text in the editor's item encoding plus the filter to insert it with; writing converts the
// document's lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/userinterface.h"
#include "document/insert.h"
#include "library/filekinds.h"

namespace qw {

class TEditorDocument;
class TSpectrumCharsetTable;

// Whether the kind is one of the four document kinds (qwefile, qwdfile, qwlfile, textfile).
bool IsDocumentKind(filetypes kind);

// A read document: its text (lines joined with byte 13), the filter it is inserted with, and
// for ".qwd" the "|"-separated font-name list.
struct TDocumentFileText {
    bytestring text;
    TInsertFilter filter = if_plain;
    std::string fontNames;
};

// Empties the table and fills it afresh from the program folder: the folder's character-set
// files and the built-in sets (with "quillwork.chr" of the folder as the standard set).
void ReloadCharsetTable(TSpectrumCharsetTable& charsets, const std::string& programFolder);

// Reads the contents of a document file of the kind. False for invalid contents; `charsets`
// is changed only on success (the sets stored in the file, and for ".qwd" the three built-in
// DOS sets, each added unless a set of that name is there), `out` is empty on failure.
bool ReadDocumentBytes(filetypes kind, std::string_view bytes, TSpectrumCharsetTable& charsets,
                       TDocumentFileText& out);

// The font list of a document as a ".qwe" file stores it: the mode's base font, then the
// fonts of the lines' font changes in order of first use.
std::vector<std::string> DocumentFontList(const TEditorDocument& document);

// The contents of a document file of the kind for `lines` (items as in the document, without
// the caret marker). ".qwe" stores the "*" and "#" sets of `fontList` found in `charsets`,
// ".qwd" numbers the sets of `charsets`. `lostContent` tells whether items had to be left
// out (the kind's lost-content message is then due). False when a limit of the format is
// exceeded (too many or too long lines, a set of the wrong size).
bool BuildDocumentBytes(filetypes kind, const std::vector<bytestring>& lines, const std::vector<std::string>& fontList,
                        const TSpectrumCharsetTable& charsets, bytestring& bytes, bool& lostContent);

// The message shown when a save of the kind left content out; empty for ".qwe".
std::string LostContentMessage(filetypes kind);

// Reads a document file. Character sets stored in the file are added to `charsets` (a set of
// the same name already there is kept). False for an invalid file (no message) or a read
// error ("Error during reading file!"); `out` is then empty.
bool ReadDocumentFile(filetypes kind, const std::string& path, TSpectrumCharsetTable& charsets,
                      TDocumentFileText& out, TUserInterface& ui);

// Replaces the document with the file's text: Text mode, the text inserted at the start with
// its filter and without undo, caret at the start, not modified. False (document untouched)
// when the file does not read. The file is read against a character-set table freshly
// reloaded from `programFolder`, which the document takes only when the file reads, so a
// failed load keeps the document's sets as well.
bool LoadDocumentFile(TEditorDocument& document, filetypes kind, const std::string& path,
                      const std::string& programFolder, TUserInterface& ui);

// Writes the document as a file of the kind (through a temporary file beside it, so a failed
// save leaves the old file). With `askOverwrite` an existing file is replaced only after Yes
// to "File already exists. Overwrite it?". Lost content is reported with the kind's message
// and the save still succeeds; "Error during writing file!" on failure. The document is left
// exactly as it was (the caret marker is left out of the file; embedded objects are written
// in plain form); clearing the modified flag and the undo history is the caller's part.
bool SaveDocumentFile(TEditorDocument& document, filetypes kind, const std::string& path, bool askOverwrite,
                      TUserInterface& ui);

}  // namespace qw
