// qw list and qw verify: the BASIC programs of a file.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "document/document.h"
#include "editor/blockedit.h"
#include "library/bastextfile.h"
#include "library/spectrumfile.h"
#include "loading.h"

namespace qw::cli {
namespace {

// A user interface that keeps the messages of one block for the report.
class TCollectingUserInterface : public TSilentUserInterface {
public:
    std::string first;
    void message(TMessageKind, const std::string& text) override {
        if (first.empty()) first = text;
    }
};

int verifyFile(const std::string& path, const std::string& member, TTerminalUserInterface& ui) {
    TSpectrumFile file;
    if (!LoadDocument(path, file, ui, member)) return 1;
    int checked = 0, failed = 0;
    for (int i = 0; i < file.GetBlockCount(); ++i) {
        const blocktypes type = file.GetBlockType(i);
        if (!IsEditableBasicBlock(type)) continue;
        ++checked;
        const std::string_view stored = file.GetBlockData(i);
        TEditorDocument document;
        TCollectingUserInterface messages;
        std::string verdict;
        bytestring saved;
        if (!OpenBasicBlock(document, type, stored, messages)) {
            verdict = "cannot be listed: " + messages.first;
        } else if (!BasicBlockBytes(document, type, saved, messages)) {
            verdict = "cannot be tokenized: " + messages.first;
        } else if (saved != stored) {
            std::size_t at = 0;
            while (at < saved.size() && at < stored.size() && saved[at] == stored[at]) ++at;
            verdict = "would change from byte " + std::to_string(at) + " (" + std::to_string(stored.size()) +
                      " bytes, " + std::to_string(saved.size()) + " after saving)";
        }
        if (!verdict.empty()) ++failed;
        std::printf("%d\t%s\t%s\n", i, std::string(BlockTypeName(type)).c_str(),
                    verdict.empty() ? "unchanged" : verdict.c_str());
    }
    if (checked == 0) {
        ui.error("No program or variables block in " + path);
        return 1;
    }
    return failed == 0 ? 0 : 1;
}

int listProgram(const std::string& path, const std::string& member, int block, TTerminalUserInterface& ui) {
    TSpectrumFile file;
    if (!LoadDocument(path, file, ui, member)) return 1;
    if (block < 0) {
        block = file.FindBlockOfType(0, programblock);
        if (block < 0) {
            ui.error("No BASIC program in " + path);
            return 1;
        }
    }
    bytestring text;
    if (!ProgramToBasText(file, block, text, ui)) return 1;
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

TCommand listCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("list", "Print a BASIC program (and its variables) as BAS text, as saving it as "
                                           "a .bas file would write it");
    auto file = std::make_shared<std::string>();
    auto block = std::make_shared<int>(-1);
    sub->add_option("FILE", *file, "A Spectrum file")->required();
    sub->add_option("-b,--block", *block, "The program's data block, as `qw blocks` lists them from 0 "
                                          "(default: the first program)");
    auto member = std::make_shared<std::string>();
    AddMemberOption(*sub, *member);
    return {sub, [file, member, block](TTerminalUserInterface& ui) { return listProgram(*file, *member, *block, ui); }};
}

TCommand verifyCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("verify", "Check that editing leaves every program and variables block as it is: "
                                             "list each into the editor, tokenize it back and compare");
    auto file = std::make_shared<std::string>();
    auto member = std::make_shared<std::string>();
    sub->add_option("FILE", *file, "A Spectrum file")->required();
    AddMemberOption(*sub, *member);
    return {sub, [file, member](TTerminalUserInterface& ui) { return verifyFile(*file, *member, ui); }};
}

}  // namespace qw::cli
