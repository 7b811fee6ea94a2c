// qw blocks, convert, extract: the file library on the command line.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "common/safefile.h"
#include "common/text.h"
#include "library/blocknumbers.h"
#include "library/dispatch.h"
#include "library/disks/diskimage.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"
#include "loading.h"
#include "output.h"

namespace qw::cli {
namespace {

int listBlocks(const std::string& path, const std::string& member, TTerminalUserInterface& ui) {
    TSpectrumFile document;
    if (!LoadDocument(path, document, ui, member)) return 1;
    std::string out;
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        out += document.GetBlockNumberText(i);
        out += '\t';
        out += BlockTypeName(document.GetBlockType(i));
        for (int field = df_description1; field <= df_pause; ++field) {
            out += '\t';
            out += Cp1252ToUtf8(document.GetDescriptorField(i, field));
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int convertFile(const std::string& in, const std::string& member, const std::string& outPath,
                TTerminalUserInterface& ui) {
    if (!OutputIsNotInput(in, outPath, ui)) return 1;
    TSpectrumFile document;
    if (!LoadDocument(in, document, ui, member)) return 1;
    // A tape written as a disk (or back) gets the headers and disk description of its new kind.
    AdaptToKind(document, SaveKindOf(document, outPath));
    return SaveBlockList(document, outPath, ui) ? 0 : 1;
}

// A disk file as the disk holds it (a +3DOS file with its header and its last record whole).
int extractDiskFile(const TSpectrumFile& document, const std::string& name, const std::string& outPath,
                    TTerminalUserInterface& ui) {
    const TCommonDiskImage* image = document.DiskImage().get();
    const TCommonDiskFile* file = image ? FindDiskFile(*image, name) : nullptr;
    if (!file) {
        ui.error(image ? "No file " + name + " on the disk" : "The file is no disk image");
        return 1;
    }
    return SaveFile(outPath, file->data, ui) ? 0 : 1;
}

int extractBlock(const std::string& path, const std::string& member, int number, const std::string& diskFile,
                 const std::string& outPath, TTerminalUserInterface& ui) {
    if (!OutputIsNotInput(path, outPath, ui)) return 1;
    TSpectrumFile document;
    if (!LoadDocument(path, document, ui, member)) return 1;
    if (!diskFile.empty()) return extractDiskFile(document, diskFile, outPath, ui);
    if (number < 0) {
        ui.error("Name a block (--block) or a file of the disk (--file)");
        return 1;
    }
    bytestring data;
    if (!BlockNumberData(document, number, data, ui)) return 1;
    return SaveFile(outPath, data, ui) ? 0 : 1;
}

}  // namespace

TCommand blocksCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("blocks", "List the blocks of a file, one tab-separated line each: number, type, "
                                             "description 1 and 2, length, load address, skip, expand, CRC, pause");
    auto file = std::make_shared<std::string>();
    auto member = std::make_shared<std::string>();
    sub->add_option("FILE", *file, "A Spectrum file")->required();
    AddMemberOption(*sub, *member);
    return {sub, [file, member](TTerminalUserInterface& ui) { return listBlocks(*file, *member, ui); }};
}

TCommand convertCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("convert", "Convert a file into the format of OUT's extension");
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    sub->add_option("IN", *in, "The file to read")->required();
    auto member = std::make_shared<std::string>();
    sub->add_option("OUT", *out, "The file to write (replaced only when writing succeeds)")->required();
    AddMemberOption(*sub, *member);
    return {sub, [in, member, out](TTerminalUserInterface& ui) { return convertFile(*in, *member, *out, ui); }};
}

TCommand extractCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("extract", "Write the bytes of one block, or one file of a disk image as the disk "
                                              "holds it, to a file");
    auto file = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto block = std::make_shared<int>(-1);
    auto diskFile = std::make_shared<std::string>();
    sub->add_option("FILE", *file, "A Spectrum file")->required();
    auto* blockOption = AddBlockOption(*sub, *block,
                                       "The block's number as `qw blocks` shows it; a program and its variables, "
                                       "which share one number, come out together as the file holds them");
    auto* fileOption = sub->add_option("-f,--file", *diskFile,
                                       "The name of a file on a disk image (NAME.EXT on +3 disks, a path on +D disks)");
    blockOption->excludes(fileOption);
    auto member = std::make_shared<std::string>();
    sub->add_option("-o,--output", *out, "The file to write")->required();
    AddMemberOption(*sub, *member);
    return {sub, [file, member, block, diskFile, out](TTerminalUserInterface& ui) {
                return extractBlock(*file, *member, *block, *diskFile, *out, ui);
            }};
}

}  // namespace qw::cli
