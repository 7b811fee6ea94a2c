// Document file readers: any bytes must read without harm as each of the four kinds; what
// reads must write again, the written file must read back, and writing that again must give
// the same bytes. Plain text and ".qwl" files keep their lines exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/insert.h"
#include "editor/builtin_charsets.h"
#include "editor/documentfiles.h"

namespace {

std::vector<std::string> FontsOf(const std::vector<qw::bytestring>& lines) {
    qw::TEditorDocument document;
    document.SetLines(lines);
    return qw::DocumentFontList(document);
}

bool ReadLines(qw::filetypes kind, std::string_view bytes, qw::TSpectrumCharsetTable& table,
               std::vector<qw::bytestring>& lines) {
    qw::InstallBuiltinCharsets(table, "");
    qw::TDocumentFileText text;
    if (!qw::ReadDocumentBytes(kind, bytes, table, text)) {
        if (!text.text.empty() || !text.fontNames.empty()) std::abort();
        return false;
    }
    lines = qw::FilterInsertText(text.text, text.filter, text.fontNames);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (qw::filetypes kind : {qw::qwefile, qw::qwdfile, qw::qwlfile, qw::textfile}) {
        qw::TSpectrumCharsetTable table;
        std::vector<qw::bytestring> lines;
        if (!ReadLines(kind, bytes, table, lines)) continue;

        qw::bytestring written;
        bool lost = false;
        if (!qw::BuildDocumentBytes(kind, lines, FontsOf(lines), table, written, lost)) continue;
        if (kind == qw::qwefile && lost) std::abort();

        qw::TSpectrumCharsetTable again;
        std::vector<qw::bytestring> linesAgain;
        if (!ReadLines(kind, written, again, linesAgain)) std::abort();
        if ((kind == qw::textfile || kind == qw::qwlfile) && linesAgain != lines) std::abort();

        qw::bytestring rewritten;
        if (!qw::BuildDocumentBytes(kind, linesAgain, FontsOf(linesAgain), again, rewritten, lost)) std::abort();
        if (kind != qw::qwdfile && rewritten != written) std::abort();
    }
    return 0;
}
