#include "editor/charsetfolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/safefile.h"
#include "editor/builtin_charsets.h"
#include "library/filekinds.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

// CHX glyphs are found through 16-bit offsets, so a usable font is far smaller than this;
// larger files are not read at all.
constexpr std::uintmax_t kMaxChxFileSize = 1u << 20;

// The file's bytes when it is a regular file whose size is in [minSize, maxSize].
bool readSized(const fs::path& path, std::uintmax_t minSize, std::uintmax_t maxSize, bytestring& bytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size < minSize || size > maxSize) return false;
    // The size is checked again on the bytes read: the file may change in between.
    return ReadWholeFile(path.string(), bytes) && bytes.size() >= minSize && bytes.size() <= maxSize;
}

}  // namespace

void LoadCharsetFolder(TSpectrumCharsetTable& table, const std::string& folder) {
    table.Clear();
    std::vector<std::pair<std::string, fs::path>> files;  // upper-case name, path
    if (!folder.empty()) {
        std::error_code error;
        fs::directory_iterator it(fs::path(folder), error), end;
        for (; !error && it != end; it.increment(error))
            files.emplace_back(UpperText(it->path().filename().string()), it->path());
    }
    std::sort(files.begin(), files.end());

    for (const auto& [name, path] : files) {
        bytestring bytes;
        switch (KindFromFileName(name)) {
            case chrfile:
            case ch8file:
            case ch6file:
            case ch4file:
                if (readSized(path, charsetSize, charsetSize, bytes)) table.Add("*" + name, std::move(bytes));
                break;
            case chxfile:
                if (readSized(path, 0, kMaxChxFileSize, bytes) && IsValidChxFont(bytes))
                    table.Add("#" + name, std::move(bytes));
                break;
            default:
                break;
        }
    }
    InstallBuiltinCharsets(table, folder);
}

}  // namespace qw
