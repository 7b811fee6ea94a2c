// qw new: a new file of any writable kind, as File > New file makes it: a tape with an empty
// program or an auto loader, an empty formatted disk image, or a disk with an auto loader.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "commands.h"
#include "common/datafiles.h"
#include "common/format.h"
#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/filekinds.h"
#include "library/loaders.h"

namespace qw::cli {
namespace {

// Names of the disk formats for --format.
struct TFormatName {
    std::string_view name;
    blocktypes format;
};

constexpr std::array<TFormatName, 8> kFormatNames = {{
    {"plus3", dskformat_180k_plus3},
    {"plus3-720", dskformat_720k_plus3},
    {"cpc-system", dskformat_180k_CPCsystem},
    {"cpc-data", dskformat_180k_CPCdata},
    {"ds80", trdformat_ds80tracks},
    {"ds40", trdformat_ds40tracks},
    {"ss80", trdformat_ss80tracks},
    {"ss40", trdformat_ss40tracks},
}};

// The disk format --format names for the kind (its first one without --format); noblock for
// kinds that are no disk. False, after a message, for a name the kind does not have.
bool chooseFormat(filetypes kind, const std::string& path, const std::string& formatName, blocktypes& format,
                  TTerminalUserInterface& ui) {
    const std::vector<blocktypes> formats = DiskFormatsOfKind(kind);
    format = formats.empty() ? noblock : formats.front();
    if (formatName.empty()) return true;
    format = noblock;
    for (const TFormatName& entry : kFormatNames)
        if (SameText(entry.name, formatName) && InBlockArray(formats, entry.format)) format = entry.format;
    if (format != noblock) return true;
    ui.error("The format " + formatName + " is not one of " + std::string(FileNameExtension(path)) + " files");
    return false;
}

// The loader --loader names, as the kind offers it; false after a message when it does not.
bool chooseLoader(filetypes kind, const std::string& loaderName, TLoaderKind& loader, TTerminalUserInterface& ui) {
    loader = LoaderKindByName(loaderName, kind);
    if (loader == lk_none && loaderName != "none") {
        ui.error("Unknown loader " + loaderName);
        return false;
    }
    const std::vector<TLoaderKind> offered = LoaderKindsFor(kind);
    if (std::find(offered.begin(), offered.end(), loader) != offered.end()) return true;
    const std::vector<TLoaderKind> onComplexTapes = LoaderKindsFor(tzxfile);
    const bool onTapes = std::find(onComplexTapes.begin(), onComplexTapes.end(), loader) != onComplexTapes.end();
    if (kind == luntertapefile && onTapes)
        ui.error("The " + std::string(LoaderCaption(loader)) + " needs a TZX or PZX file");
    else
        ui.error("The " + std::string(LoaderCaption(loader)) + " is made on " +
                 (onTapes ? "tapes (.tap, .tzx, .pzx)" : "+D disk images (.mgt, .img)"));
    return false;
}

int newFile(const std::string& path, const std::string& formatName, const std::string& loaderName,
            const std::string& programName, TTerminalUserInterface& ui) {
    const filetypes kind = KindFromFileName(path);
    if (!CanSaveKind(kind)) {
        ui.error("qw new makes files of the kinds that can be written (.tap, .tzx, .pzx, .dsk, .trd, .scl, .mgt, "
                 ".img, .bas, ...); " + path + " is none of them");
        return 1;
    }
    blocktypes format = noblock;
    TLoaderKind loader = lk_none;
    if (!chooseFormat(kind, path, formatName, format, ui) || !chooseLoader(kind, loaderName, loader, ui)) return 1;

    TBlockListControl control(ui);
    TSpectrumFile& document = control.Document();
    document.AddFileKindBlocks(kind, "", false, 0);
    // A disk image or an SCL archive starts empty, ready for qw add; a Hobeta file holds one file.
    const THeaderFamily family = HeaderFamilyOfKind(kind);
    const bool hobeta = kind == hobetabasicfile || kind == hobetacodefile || kind == hobetadatafile;
    const bool emptyDisk = (family == hf_plus3 || family == hf_trdos || family == hf_mgt) && !hobeta;
    if (format != noblock) AppendNewDiskBlocks(document, format);
    if (loader == lk_none && !emptyDisk) {
        // An empty program under a header of the program's name, so that it reads back as one.
        if (!AddTapeProgramHeader(document, 0, 0, 1, programName, -1, ui)) return 1;
        document.AddBlock(programblock, {}, 0, 0);
    }
    if (loader != lk_none) {
        const TLoaderImages images(DefaultLoaderImageFolders(ProgramFolder()));
        if (!BuildLoader(document, loader, images, ui, programName)) return 1;
    }
    return control.SaveBlockList(path) ? 0 : 1;
}

}  // namespace

TCommand newCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("new", "Make a new file of OUT's kind: a tape with an empty program, an empty "
                                          "formatted disk image, or either with an auto loader, the code and "
                                          "screen it needs and a starter program");
    auto out = std::make_shared<std::string>();
    auto format = std::make_shared<std::string>();
    auto loader = std::make_shared<std::string>("none");
    auto name = std::make_shared<std::string>(kStarterProgramName);
    sub->add_option("OUT", *out, "The file to write (.tap, .tzx, .pzx, .dsk, .trd, .scl, .mgt, .img, ...)")
        ->required();
    sub->add_option("-f,--format", *format,
                    "The disk format: plus3 (180K, the default), plus3-720, cpc-system or cpc-data for .dsk; "
                    "ds80 (the default), ds40, ss80 or ss40 for .trd");
    sub->add_option("-l,--loader", *loader,
                    "none; on tapes standard, screen, turbo, turbo-screen (TZX and PZX only), betabasic30, "
                    "betabasic31, betabasic40, betabasic40plusd; on .mgt and .img disks betabasic40plusd")
        ->capture_default_str();
    sub->add_option("-n,--name", *name, "The (starter) program's name (cut to 10 characters)")->capture_default_str();
    return {sub, [out, format, loader, name](TTerminalUserInterface& ui) {
                return newFile(*out, *format, *loader, *name, ui);
            }};
}

}  // namespace qw::cli
