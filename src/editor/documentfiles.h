// The editor's own document files: the current document format (".qwe"), the old DOS
// version's document (".qwd") and library (".qwl") formats, and plain text. Reading gives a
// text in the editor's item encoding plus the filter to insert it with; writing converts the
// document's lines.
#pragma once

#include <string>

#include "common/bytes.h"
#include "common/userinterface.h"
#include "editor/insert.h"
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

// Reads a document file. Character sets stored in the file are added to `charsets` (a set of
// the same name already there is kept). False for an invalid file (no message) or a read
// error ("Error during reading file!"); `out` is then empty.
bool ReadDocumentFile(filetypes kind, const std::string& path, TSpectrumCharsetTable& charsets,
                      TDocumentFileText& out, TUserInterface& ui);

// Replaces the document with the file's text: Text mode, the text inserted at the start with
// its filter and without undo, caret at the start, not modified. False (document untouched)
// when the file does not read. The character-set table is reloaded from `programFolder`
// first.
bool LoadDocumentFile(TEditorDocument& document, filetypes kind, const std::string& path,
                      const std::string& programFolder, TUserInterface& ui);

// Writes the document as a file of the kind (through a temporary file beside it, so a failed
// save leaves the old file). With `askOverwrite` an existing file is replaced only after Yes
// to "File already exists. Overwrite it?". Lost content is reported with the kind's message
// and the save still succeeds; "Error during writing file!" on failure.
bool SaveDocumentFile(TEditorDocument& document, filetypes kind, const std::string& path, bool askOverwrite,
                      TUserInterface& ui);

}  // namespace qw
