// Moving the editor's clipboard data to and from the system clipboard: the private format as
// its own MIME type (the bytes as the editor makes them) and the plain text, which the editor
// keeps as Windows-1252 bytes.
#pragma once

#include <QMimeData>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

#include "editor/clipboarddata.h"

namespace qw {

inline const QString privateClipboardMimeType = QStringLiteral("application/x-quillwork-file");

// Windows-1252 bytes as a string; the five undefined codes become U+FFFD.
QString Cp1252ToQString(std::string_view bytes);
// A string as Windows-1252 bytes; characters the code page lacks become "?".
std::string QStringToCp1252(const QString& text);

// Both forms for the clipboard (nothing when the data holds neither).
std::unique_ptr<QMimeData> ClipboardMimeData(const TClipboardData& data);
// What the clipboard holds in either form.
TClipboardData ClipboardDataFromMime(const QMimeData* mime);
// Whether there is anything to paste.
bool ClipboardHasEditorData(const QMimeData* mime);

}  // namespace qw
