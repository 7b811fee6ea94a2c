#include "editor/applications.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/format.h"
#include "library/filekinds.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

const std::string kStandardApplication = "Standard application";
const std::string kStandardParameters = "Standard parameters";
const std::string kStandardStartDirectory = "Standard start directory";
const std::string kSpecialExtensions = "Special extensions";

bool exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

bool isExecutableFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::string lowerExtension(const std::string& file) {
    std::string extension = fs::path(file).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

void readString(const TSettingsStore& store, const std::string& key, std::string& value, const char* fallback) {
    if (!store.ReadString(key, value)) value = fallback;
}

}  // namespace

const std::vector<TFormatRow>& SpectrumFormats() {
    static const std::vector<TFormatRow> formats = [] {
        std::vector<TFormatRow> rows = {{"0", "standard (all files)", "*.*"}, {"1", "user-defined", ""}};
        int id = 2;
        for (int k = 0; k < filetypeCount; ++k) {
            const TFileKind& kind = FileKind(static_cast<filetypes>(k));
            std::string_view description = kind.description;
            if (const std::size_t open = description.find(" ("); open != std::string_view::npos)
                description = description.substr(0, open);
            for (std::string_view extension : kind.Extensions()) {
                const std::string upper = UpperText(extension);
                rows.push_back({std::to_string(id++), std::string(description) + " (*." + upper + ")", upper});
            }
        }
        return rows;
    }();
    return formats;
}

std::string FormatIdOf(std::string_view extension) {
    const std::vector<TFormatRow>& formats = SpectrumFormats();
    for (std::size_t i = 2; i < formats.size(); ++i)
        if (SameText(formats[i].extension, extension)) return formats[i].id;
    return "1";
}

TApplicationsTable::TApplicationsTable() {
    rows.push_back({"0", "", "[AppLongPath][AppLongFile]", "[DestShortPath][DestShortFile]", "[AppLongDir]"});
}

const TApplicationRow& TApplicationsTable::RowFor(std::string_view extension) const {
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (SameText(rows[i].extension, extension)) return rows[i];
    return rows.front();
}

const std::vector<std::string>& FuseExtensions() {
    static const std::vector<std::string> extensions = {"TAP", "TZX", "PZX", "CSW", "Z80", "SNA", "SZX", "SP",
                                                        "SLT", "DSK", "TRD", "SCL", "MGT", "IMG", "MDR"};
    return extensions;
}

void TApplicationsTable::Load(const TSettingsStore& store, const std::string& fusePath) {
    TApplicationsTable loaded;
    TApplicationRow& standard = loaded.rows.front();
    readString(store, kStandardApplication, standard.application, kDefaultApplication);
    readString(store, kStandardParameters, standard.parameters, kDefaultParameters);
    readString(store, kStandardStartDirectory, standard.startDirectory, kDefaultStartDirectory);
    std::string special;
    if (store.ReadString(kSpecialExtensions, special)) {
        for (const std::string& item : splitAt(special, ';')) {
            const std::string extension = UpperText(Trim(item));
            if (extension.empty()) continue;
            TApplicationRow row{FormatIdOf(extension), extension, "", "", ""};
            store.ReadString(extension + " application", row.application);
            store.ReadString(extension + " parameters", row.parameters);
            store.ReadString(extension + " start directory", row.startDirectory);
            loaded.rows.push_back(std::move(row));
        }
    } else if (!fusePath.empty()) {
        for (const std::string& extension : FuseExtensions())
            loaded.rows.push_back({FormatIdOf(extension), extension, fusePath, "[DestLongFilePath]", "[DestLongDir]"});
    }
    *this = std::move(loaded);
}

void TApplicationsTable::Save(TSettingsStore& store) const {
    const TApplicationRow& standard = rows.front();
    store.WriteString(kStandardApplication, standard.application);
    store.WriteString(kStandardParameters, standard.parameters);
    store.WriteString(kStandardStartDirectory, standard.startDirectory);
    std::string special;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const TApplicationRow& row = rows[i];
        if (row.extension.empty()) continue;
        if (!special.empty()) special += ';';
        special += row.extension;
        store.WriteString(row.extension + " application", row.application);
        store.WriteString(row.extension + " parameters", row.parameters);
        store.WriteString(row.extension + " start directory", row.startDirectory);
    }
    store.WriteString(kSpecialExtensions, special);
}

std::string FindProgramOnPath(std::string_view name) {
    if (name.empty()) return {};
    const char* path = std::getenv("PATH");
    for (const std::string& folder : splitAt(path ? path : "/usr/local/bin:/usr/bin:/bin", ':')) {
        if (folder.empty()) continue;
        const std::string candidate = (fs::path(folder) / name).string();
        if (isExecutableFile(candidate)) return candidate;
    }
    return {};
}

std::string FindFuse() {
    for (const char* name : {"fuse-gtk", "fuse-sdl", "fuse"})
        if (std::string found = FindProgramOnPath(name); !found.empty()) return found;
    return {};
}

TPathForms PathForms(const std::string& path) {
    TPathForms forms;
    if (path.empty()) return forms;
    const fs::path full(path);
    forms.longFile = full.filename().string();
    forms.longDir = full.parent_path().string();
    forms.longPath = forms.longDir;
    while (forms.longPath.size() > 1 && forms.longPath.back() == '/') forms.longPath.pop_back();
    if (forms.longPath != "/") forms.longPath += '/';
    forms.longFilePath = path;
    if (exists(path)) {
        forms.shortFile = forms.longFile;
        forms.shortDir = forms.longDir;
        forms.shortPath = forms.longPath;
        forms.shortFilePath = forms.longFilePath;
    }
    return forms;
}

std::string ExpandPlaceholders(std::string_view text, const std::string& application, const std::string& destination) {
    const TPathForms app = PathForms(application);
    const TPathForms dest = PathForms(destination);
    const std::string* values[16] = {&app.shortFile,   &app.shortDir,   &app.shortPath,   &app.shortFilePath,
                                     &app.longFile,    &app.longDir,    &app.longPath,    &app.longFilePath,
                                     &dest.shortFile,  &dest.shortDir,  &dest.shortPath,  &dest.shortFilePath,
                                     &dest.longFile,   &dest.longDir,   &dest.longPath,   &dest.longFilePath};
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        if (text[at] == '[') {
            for (std::size_t p = 0; p < 16; ++p) {
                const std::string_view placeholder = kPlaceholders[p];
                if (SameText(text.substr(at, placeholder.size()), placeholder)) {
                    out += *values[p];
                    at += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

std::string AssociatedApplication(const std::string& file) {
    const std::string extension = UpperText(lowerExtension(file));
    for (const std::string& fuseExtension : FuseExtensions()) {
        if (fuseExtension != extension) continue;
        if (std::string fuse = FindFuse(); !fuse.empty()) return fuse;
        break;
    }
    return FindProgramOnPath("xdg-open");
}

std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool ResolveCommand(const TApplicationsTable& table, const std::string& file, bool runFile, TStartCommand& command) {
    command = TStartCommand{};
    std::string target = file;
    std::error_code error;
    if (fs::is_symlink(file, error)) {
        const fs::path link = fs::read_symlink(file, error);
        if (!error) target = (link.is_absolute() ? link : fs::path(file).parent_path() / link).lexically_normal().string();
    }
    const std::string extension = lowerExtension(target);
    const TApplicationRow& row = table.RowFor(extension);
    const std::string application = AssociatedApplication(target);
    if (application.empty() && !runFile) return false;
    command.program = ExpandPlaceholders(row.application, application, target);
    if (extension != "com" && extension != "exe") {
        for (const std::string& word : SplitParameters(row.parameters)) {
            std::string argument = ExpandPlaceholders(word, application, target);
            // A placeholder without value (a short form of a missing file) leaves no argument.
            if (!argument.empty() || word.empty()) command.arguments.push_back(std::move(argument));
        }
    }
    command.directory = ExpandPlaceholders(row.startDirectory, application, target);
    return !command.program.empty() || !command.arguments.empty() || !command.directory.empty();
}

}  // namespace qw
