// Loading a file as the block list window does: the reader, then the analysis pass. An archive
// is opened through one of its members, extracted into a private temporary folder for the load.
#pragma once

#include <string>

#include "library/blocklist.h"
#include "library/spectrumfile.h"
#include "terminal_ui.h"

namespace CLI {
class App;
class Option;
}

namespace qw::cli {

// False, after a message, when the file cannot be loaded. For an archive, `member` names the
// member to load; when empty, the only member the editor can open is taken. A damaged file (a
// tape cut short) loads with the blocks read before the damage, after its reader's message as
// a warning; `damaged` tells so.
bool LoadDocument(const std::string& path, TSpectrumFile& document, TTerminalUserInterface& ui,
                  const std::string& member = {}, bool* damaged = nullptr);

// A file opened with the block list window's control over it, for the commands that change it.
struct TOpenFile {
    explicit TOpenFile(TTerminalUserInterface& ui) : control(ui) {}
    void SetKind(filetypes fileKind) {
        kind = fileKind;
        control.OnGetFileKind = [fileKind] { return fileKind; };
    }
    TBlockListControl control;
    filetypes kind = invalidfile;
};

// Loads `path` into `file` as the block list window does. When the command writes over the
// file (`writesOver`), one that could be read only in part is refused after a message: saving
// it would lose the rest.
bool OpenFile(TOpenFile& file, const std::string& path, TTerminalUserInterface& ui, bool writesOver,
              const TContainerLoadOptions& options = {});

// Adds the option "--member NAME" (a file inside an archive) to a command.
void AddMemberOption(CLI::App& command, std::string& member);

// Adds "-b,--block N" (or the option `names`) to a command: a block number as `qw blocks` shows
// it, "8" or "0008" (decimal, whatever the leading zeros), into `number`.
CLI::Option* AddBlockOption(CLI::App& command, int& number, const std::string& description,
                            const std::string& names = "-b,--block");

}  // namespace qw::cli
