#include "loading.h"

#include <CLI/CLI.hpp>

#include <vector>

#include "archives/archive.h"
#include "library/blocklist.h"

namespace qw::cli {
namespace {

bool loadFile(const std::string& path, TSpectrumFile& document, TTerminalUserInterface& ui, bool* damaged) {
    // The block list window's loader, with sampled data kept and TZX groups expanded.
    TContainerLoadOptions options;
    options.showProgress = false;
    bool cutShort = false;
    if (LoadContainerPath(document, path, ui, options, &cutShort) == invalidfile) return false;
    if (damaged) *damaged = cutShort;
    return true;
}

// The member to load: the one named, else the only one the editor opens. Empty after a message.
std::string chooseMember(const TArchiveSource& source, const std::string& requested, TTerminalUserInterface& ui) {
    if (!requested.empty()) return requested;
    std::vector<TArchiveMember> members;
    if (ListArchiveMembers(source, ArchiveMemberPatterns(), members, &ui) != ar_ok) return {};
    if (members.size() == 1) return members.front().name;
    std::string names;
    for (const TArchiveMember& member : members) names += "\n  " + member.name;
    ui.error("The archive " + source.name + " holds " + std::to_string(members.size()) +
             " files that can be opened; choose one with --member NAME:" + names);
    return {};
}

}  // namespace

bool LoadDocument(const std::string& path, TSpectrumFile& document, TTerminalUserInterface& ui,
                  const std::string& member, bool* damaged) {
    if (!IsArchivePath(path)) {
        if (!member.empty()) {
            ui.error("--member needs an archive; " + path + " is not one");
            return false;
        }
        return loadFile(path, document, ui, damaged);
    }
    const TArchiveSource source = TArchiveSource::File(path);
    const std::string chosen = chooseMember(source, member, ui);
    if (chosen.empty()) return false;
    TTemporaryFolder folder;
    std::string extracted;
    if (ExtractArchiveMember(source, chosen, folder.Path(), extracted, &ui) != ar_ok) return false;
    return loadFile(extracted, document, ui, damaged);
}

bool OpenFile(TOpenFile& file, const std::string& path, TTerminalUserInterface& ui, bool writesOver,
              const TContainerLoadOptions& options) {
    bool damaged = false;
    const filetypes kind = LoadContainerPath(file.control.Document(), path, ui, options, &damaged);
    if (kind == invalidfile) return false;
    if (damaged && writesOver) {
        ui.error("Not written over " + path + ": the file could be read only in part");
        return false;
    }
    file.SetKind(kind);
    return true;
}

void AddMemberOption(CLI::App& command, std::string& member) {
    command.add_option("-m,--member", member,
                       "For an archive (ZIP, RAR, 7z, LHA, TAR, GZ, ...): the file inside it, by its name as "
                       "stored (default: the only file in it that the editor opens)");
}

CLI::Option* AddBlockOption(CLI::App& command, int& number, const std::string& description,
                            const std::string& names) {
    const auto parse = [&number](const std::string& text) { number = std::stoi(text, nullptr, 10); };
    return command.add_option_function<std::string>(names, parse, description)
        ->type_name("N")
        ->check(
            [](const std::string& text) -> std::string {
                const bool digits = !text.empty() && text.size() <= 5 &&
                                    text.find_first_not_of("0123456789") == std::string::npos;
                return digits ? std::string() : "a block number as `qw blocks` shows it, such as 4 or 0004";
            },
            "NUMBER");
}

}  // namespace qw::cli
