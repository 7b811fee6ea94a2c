#include "common/datafiles.h"

#include <filesystem>
#include <system_error>

namespace qw {

std::vector<std::string> DataFolders(const std::string& programFolder) {
    std::vector<std::string> folders;
    if (!programFolder.empty()) {
        folders.push_back(programFolder);
        folders.push_back((std::filesystem::path(programFolder) / "data").string());
    }
    // An installed program uses its own data only, never a source tree elsewhere.
    const std::string installed = InstalledDataFolder(programFolder);
    std::error_code error;
    if (!installed.empty() && std::filesystem::is_directory(installed, error))
        folders.push_back(installed);
    else
        folders.push_back(QW_DATA_DIR);
    return folders;
}

std::string InstalledDataFolder(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    return (std::filesystem::path(programFolder) / QW_INSTALLED_DATA_DIR).lexically_normal().string();
}

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

std::string FindDataFile(const std::vector<std::string>& folders, const std::string& name) {
    for (const std::string& folder : folders) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        if (std::filesystem::exists(path, error)) return path.string();
    }
    return {};
}

}  // namespace qw
