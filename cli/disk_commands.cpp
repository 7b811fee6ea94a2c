// qw add, delete, move, rename: files on tapes and disks, as the block list window handles them
// (the window's control does the work, so both behave alike).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "common/format.h"
#include "library/blocklist.h"
#include "library/blocknumbers.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "loading.h"

namespace qw::cli {
namespace {

// Opens a file; one that the command writes over (`output` empty or the same file) must have
// been read whole.
bool Open(TOpenFile& file, const std::string& path, TTerminalUserInterface& ui, const std::string* output = nullptr) {
    std::error_code error;
    const bool writesOver = output && (output->empty() || std::filesystem::equivalent(path, *output, error));
    return OpenFile(file, path, ui, writesOver);
}

// The blocks --block and --count name by the numbers `qw blocks` shows: the blocks of --count
// numbers from --block on, or without a count the whole file of block --block (a header with
// its body). Nothing, after a message naming the numbers there are, when no block has it.
std::optional<std::vector<int>> Selection(const TSpectrumFile& document, int number, int count,
                                          TTerminalUserInterface& ui) {
    const int index = BlockOfNumber(document, number, {}, "block", ui);
    if (index < 0) return std::nullopt;
    std::vector<int> selection;
    if (count > 0) {
        for (int i = 0; i < document.GetBlockCount(); ++i)
            if (const int n = document.GetBlockNumber(i); n >= number && n - number < count) selection.push_back(i);
    } else {
        const auto [first, last] = FileBlockRange(document, index);
        for (int i = first; i <= last; ++i) selection.push_back(i);
    }
    return selection;
}

bool Save(TOpenFile& file, const std::string& path) { return file.control.SaveBlockList(path); }

int addFile(const std::string& targetPath, const std::string& sourcePath, int block, int count,
            const std::string& outPath, TTerminalUserInterface& ui) {
    TOpenFile source(ui);
    TOpenFile target(ui);
    if (!Open(source, sourcePath, ui) || !Open(target, targetPath, ui, &outPath)) return 1;
    const auto selection = Selection(source.control.Document(), block, count, ui);
    if (!selection) return 1;
    bytestring clipboard;
    if (!source.control.CopyBlocks(*selection, clipboard)) return 1;
    if (target.control.PasteBlocks(clipboard, {}).empty()) return 1;
    return Save(target, outPath.empty() ? targetPath : outPath) ? 0 : 1;
}

int deleteFile(const std::string& path, int block, int count, const std::string& outPath, TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, path, ui, &outPath)) return 1;
    const auto selection = Selection(file.control.Document(), block, count, ui);
    if (!selection || !file.control.DeleteBlocks(*selection)) return 1;
    return Save(file, outPath.empty() ? path : outPath) ? 0 : 1;
}

int moveFile(const std::string& path, int block, int count, bool down, const std::string& outPath,
             TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, path, ui, &outPath)) return 1;
    const auto selection = Selection(file.control.Document(), block, count, ui);
    if (!selection) return 1;
    if (!file.control.MoveBlocks(*selection, down)) {
        ui.error("The blocks cannot move further");
        return 1;
    }
    return Save(file, outPath.empty() ? path : outPath) ? 0 : 1;
}

int renameFile(const std::string& path, int number, const std::string& name, const std::string& outPath,
               TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, path, ui, &outPath)) return 1;
    const int index = BlockOfNumber(file.control.Document(), number, {}, "block", ui);
    if (index < 0) return 1;
    if (!file.control.RenameFile(index, name)) {
        ui.error("Block " + file.control.Document().GetBlockNumberText(index) + " is no header with a file name");
        return 1;
    }
    return Save(file, outPath.empty() ? path : outPath) ? 0 : 1;
}

// The options that pick blocks: --block and --count.
void AddSelection(CLI::App* sub, int& block, int& count) {
    AddBlockOption(*sub, block, "The block's number as `qw blocks` shows it; a header takes its file along")
        ->required();
    sub->add_option("-c,--count", count,
                    "Take the blocks of this many numbers from --block on instead of the whole file");
}

}  // namespace

TCommand addCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("add", "Copy a file from SOURCE to the end of TARGET; its header becomes one of "
                                          "TARGET's kind (a tape program becomes a +3DOS, TR-DOS or MGT file, and back)");
    auto target = std::make_shared<std::string>();
    auto source = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto block = std::make_shared<int>(-1);
    auto count = std::make_shared<int>(0);
    sub->add_option("TARGET", *target, "The tape or disk to add to")->required();
    sub->add_option("SOURCE", *source, "The file to copy from")->required();
    AddSelection(sub, *block, *count);
    sub->add_option("-o,--output", *out, "Write the result here instead of over TARGET");
    return {sub, [=](TTerminalUserInterface& ui) { return addFile(*target, *source, *block, *count, *out, ui); }};
}

TCommand deleteCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("delete", "Delete a file (or blocks) and save");
    auto file = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto block = std::make_shared<int>(-1);
    auto count = std::make_shared<int>(0);
    sub->add_option("FILE", *file, "A tape or disk")->required();
    AddSelection(sub, *block, *count);
    sub->add_option("-o,--output", *out, "Write the result here instead of over FILE");
    return {sub, [=](TTerminalUserInterface& ui) { return deleteFile(*file, *block, *count, *out, ui); }};
}

TCommand moveCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("move", "Move a file (or blocks) one place up or down, past the neighbouring "
                                           "block group, and save");
    auto file = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto block = std::make_shared<int>(-1);
    auto count = std::make_shared<int>(0);
    auto down = std::make_shared<bool>(false);
    auto up = std::make_shared<bool>(false);
    sub->add_option("FILE", *file, "A tape or disk")->required();
    AddSelection(sub, *block, *count);
    auto* downFlag = sub->add_flag("--down", *down, "Move towards the end");
    auto* upFlag = sub->add_flag("--up", *up, "Move towards the start");
    downFlag->excludes(upFlag);
    sub->add_option("-o,--output", *out, "Write the result here instead of over FILE");
    sub->callback([sub, down, up] {
        if (!*down && !*up) throw CLI::RequiredError::Option(1, 1, 0, "--up or --down");
        (void)sub;
    });
    return {sub, [=](TTerminalUserInterface& ui) { return moveFile(*file, *block, *count, *down, *out, ui); }};
}

TCommand renameCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("rename", "Give the file of a header block a new name and save");
    auto file = std::make_shared<std::string>();
    auto name = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto block = std::make_shared<int>(-1);
    sub->add_option("FILE", *file, "A tape or disk")->required();
    AddBlockOption(*sub, *block, "The header block's number as `qw blocks` shows it")->required();
    sub->add_option("NAME", *name, "The new name (NAME.EXT on +3 disks)")->required();
    sub->add_option("-o,--output", *out, "Write the result here instead of over FILE");
    return {sub, [=](TTerminalUserInterface& ui) { return renameFile(*file, *block, *name, *out, ui); }};
}

}  // namespace qw::cli
