// qw import, header, bytes, pulses and attributes: the block list window's tools on the
// command line. The file is loaded as the
// window loads it, changed through the window's control (so both behave alike) and saved
// safely, over the file or to -o OUT.
#include <filesystem>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "common/format.h"
#include "common/safefile.h"
#include "common/text.h"
#include "editor/builtin_charsets.h"
#include "editor/byteeditor.h"
#include "library/blocklist.h"
#include "library/blocknumbers.h"
#include "library/dispatch.h"
#include "library/loaders.h"
#include "loading.h"
#include "output.h"

namespace qw::cli {
namespace {

// Loads the file as the block list window does. A file that does not exist yet starts empty
// when `create` is set (a new tape to import into).
bool Open(TOpenFile& file, const std::string& path, bool create, TTerminalUserInterface& ui) {
    std::error_code error;
    if (create && !std::filesystem::exists(path, error)) {
        const filetypes kind = KindFromFileName(path);
        if (!CanSaveKind(kind)) {
            ui.error(kUnsupportedSaveMessage);
            return false;
        }
        file.control.Document().AddFileKindBlocks(kind, "", false, 0);
        file.SetKind(kind);
        return true;
    }
    TContainerLoadOptions options;
    options.convertSamples = true;
    options.showProgress = false;
    return OpenFile(file, path, ui, true, options);
}

bool Save(TOpenFile& file, const std::string& path, const std::string& outPath) {
    return file.control.SaveBlockList(outPath.empty() ? path : outPath);
}

struct TImportOptions {
    std::string file;
    std::string source;
    int code = -1;
    bool screen = false;
    bool basic = false;
    std::string array;
    std::string name;
    bool named = false;
    int at = -1;
    std::string out;
};

int importFile(const TImportOptions& options, TTerminalUserInterface& ui) {
    // The data comes from SOURCE: the file written is never SOURCE itself.
    if (!OutputIsNotInput(options.source, options.out.empty() ? options.file : options.out, ui)) return 1;
    TComposedFile file;
    if (options.code >= 0 || options.screen) {
        file.kind = options.screen ? ck_screen : ck_code;
        file.address = options.code;
    } else if (options.basic) {
        file.kind = ck_program;
    } else {
        const std::string& array = options.array;
        const bool letter = !array.empty() && array[0] >= 'a' && array[0] <= 'z';
        if (!letter || !(array.size() == 1 || (array.size() == 2 && array[1] == '$'))) {
            ui.error("--array takes a letter for a numbers array (a) or a letter and $ for a characters array (a$)");
            return 1;
        }
        file.kind = array.size() == 2 ? ck_characters : ck_numbers;
        file.variable = array[0];
    }
    // A name given must fit the file's headers; the source's own name is cut to fit.
    file.name = options.named ? options.name : std::filesystem::path(options.source).filename().string();

    bytestring bytes;
    if (!ReadWholeFile(options.source, bytes, &ui)) return 1;
    if (!ReadComposeSource(bytes, file, ui)) return 1;

    TOpenFile target(ui);
    if (!Open(target, options.file, true, ui)) return 1;
    if (!options.named) {
        // NAME.EXT on +3 disks, the name without its extension elsewhere.
        const THeaderFamily family = ComposedHeaderFamily(target.control.FileKind());
        if (family != hf_plus3) file.name = std::filesystem::path(options.source).stem().string();
        file.name = FitHeaderName(family, file.name);
    }
    int index = -1;
    if (options.at >= 0) {
        index = BlockOfNumber(target.control.Document(), options.at, {}, "", ui);
        if (index < 0) return 1;
    }
    if (target.control.ComposeFile(file, index).empty()) return 1;
    return Save(target, options.file, options.out) ? 0 : 1;
}

struct THeaderOptions {
    std::string file;
    int block = -1;
    std::optional<std::string> name;
    std::optional<int> line;
    bool noLine = false;
    std::optional<int> address;
    std::optional<int> codeAutostart;
    std::string type;
    std::optional<std::string> variable;
    std::string out;
};

// The kinds --type names.
constexpr std::pair<std::string_view, THeaderKind> kHeaderKinds[] = {
    {"program", hk_program}, {"numbers", hk_numbers}, {"characters", hk_characters},
    {"bytes", hk_bytes},     {"screen", hk_screen},
};

int changeHeader(const THeaderOptions& options, TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, options.file, false, ui)) return 1;
    const TSpectrumFile& document = file.control.Document();
    const int index = BlockOfNumber(document, options.block, {}, "", ui);
    if (index < 0) return 1;
    const int header = HeaderOfSelection(document, {index});
    if (header < 0) {
        ui.error("Block " + document.GetBlockNumberText(index) + " is no program, array, bytes or SCREEN$ header");
        return 1;
    }
    THeaderFields fields = *ReadHeaderFields(document, header);
    if (!options.type.empty()) {
        bool known = false;
        for (const auto& [name, kind] : kHeaderKinds)
            if (name == options.type) {
                fields.kind = kind;
                known = true;
            }
        if (!known) {
            ui.error("--type is one of program, numbers, characters, bytes, screen");
            return 1;
        }
    }
    if (options.name) fields.name = *options.name;
    if (options.line) fields.line = *options.line;
    if (options.noLine) fields.line = -1;
    if (options.address) fields.address = *options.address;
    if (options.codeAutostart) fields.codeAutostart = *options.codeAutostart;
    if (options.variable) {
        if (options.variable->size() != 1) {
            ui.error("--variable is one letter from a to z");
            return 1;
        }
        fields.variable = (*options.variable)[0];
    }
    if (!file.control.ChangeHeader(header, fields)) return 1;
    return Save(file, options.file, options.out) ? 0 : 1;
}

// ---- qw bytes ----

struct TBytesOptions {
    std::string file;
    int block = -1;
    int part = 1;
    std::string offset = "0";
    int rows = -1;
    std::string set;
    std::string insert;
    int remove = 0;
    bool correct = false;
    std::string out;
};

// The block of part `part` (1-based) of group `number`; -1 after a message.
int BlockOfPart(const TSpectrumFile& document, int number, int part, TTerminalUserInterface& ui) {
    const int first = BlockOfNumber(document, number, {}, "", ui);
    if (first < 0) return -1;
    const int index = first + part - 1;
    if (part < 1 || index >= document.GetBlockCount() || document.GetBlockNumber(index) != number) {
        ui.error(Format("Block %4.4d has no part %d", {number, part}));
        return -1;
    }
    return index;
}

// Rows of 16 bytes: the offset, the bytes in hex and as the Spectrum shows them ("." for
// codes that print nothing).
std::string ByteRows(std::string_view bytes, std::int64_t from, std::int64_t rows) {
    const TCharsetCharacters& shown = CharsetCharacters(standardCharsetName);
    std::string out;
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t start = from - from % kBytesPerRow; start < size && rows != 0; start += kBytesPerRow, --rows) {
        const std::string_view row = bytes.substr(static_cast<std::size_t>(start), kBytesPerRow);
        std::string hex = HexBytes(row);
        hex.resize(kBytesPerRow * 3, ' ');
        std::u32string text;
        for (char c : row) {
            const auto code = static_cast<unsigned char>(c);
            text += code <= 164 && shown[code] != 0 ? shown[code] : U'.';
        }
        out += Format("%6.6x  ", {start}) + hex + " " + UnicodeToUtf8(text) + "\n";
    }
    return out;
}

int editBytes(const TBytesOptions& options, TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, options.file, false, ui)) return 1;
    const TSpectrumFile& document = file.control.Document();
    const int index = BlockOfPart(document, options.block, options.part, ui);
    if (index < 0) return 1;
    TByteEditor editor(document.GetBlockDataString(index));
    std::int64_t offset = 0;
    if (!ParseOffset(options.offset, offset) || offset > editor.Size()) {
        ui.error("No offset " + options.offset + " in the block's " + std::to_string(editor.Size()) + " bytes");
        return 1;
    }
    editor.MoveTo(offset);
    const bool change = !options.set.empty() || !options.insert.empty() || options.remove > 0 || options.correct;
    if (!change) {
        std::string out = ByteRows(editor.Bytes(), offset, options.rows);
        if (const auto checksum = RecordChecksum(document, index, editor.Bytes()))
            out += RecordChecksumText(*checksum) + "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    const std::string& hex = !options.set.empty() ? options.set : options.insert;
    const std::optional<std::string> parsed = ParseHexBytes(hex);
    if (!hex.empty() && !parsed) {
        ui.error("Bytes are written in hex: \"3E 01 C9\"");
        return 1;
    }
    const bytestring bytes = parsed.value_or(bytestring());
    if (options.remove > 0) {
        editor.Select(offset, std::min(offset + options.remove, editor.Size()));
        editor.DeleteForward();
    }
    if (!options.set.empty()) editor.OverwriteBytes(bytes);
    if (!options.insert.empty()) editor.InsertBytes(bytes);
    if (!file.control.ChangeBlockBytes(index, editor.Bytes(), options.correct)) return 1;
    return Save(file, options.file, options.out) ? 0 : 1;
}

// ---- qw pulses ----

struct TPulsesOptions {
    std::string file;
    int block = -1;
    int to = -1;
    std::string set;
    bool replace = false;
    std::string out;
};

int editPulses(const TPulsesOptions& options, TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, options.file, false, ui)) return 1;
    const TSpectrumFile& document = file.control.Document();
    const int from = BlockOfNumber(document, options.block, {}, "", ui);
    if (from < 0) return 1;
    int until = from;
    if (options.to >= 0) {
        until = BlockOfNumber(document, options.to, {}, "", ui);
        if (until < 0) return 1;
    }
    int first = 0;
    int last = 0;
    std::vector<int> selection;
    for (int i = std::min(from, until); i <= std::max(from, until); ++i) selection.push_back(i);
    if (!PulseBlockRun(document, selection, first, last)) {
        ui.error("The blocks are no run of pure tone and pulse sequence blocks");
        return 1;
    }
    std::vector<TPulsePair> pairs;
    std::string error;
    if (!ReadPulseBlocks(document, first, last, pairs, error)) {
        ui.error(error);
        return 1;
    }
    if (!options.replace) {
        std::string out;
        for (const TPulsePair& pair : pairs) out += Format("%d\t%d\n", {pair.length, pair.count});
        const TPulseTotals totals = PulseTotals(pairs);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.4f", totals.Seconds());
        out += Format("%d entries, %d pulses, %d T-states, %s s\n",
                      {static_cast<std::int64_t>(pairs.size()), totals.pulses, totals.tstates, std::string(seconds)});
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (!ParsePulsePairs(options.set, pairs, error)) {
        ui.error(error);
        return 1;
    }
    if (!file.control.ChangePulses(first, last, pairs)) return 1;
    return Save(file, options.file, options.out) ? 0 : 1;
}

// ---- qw attributes ----

struct TAttributesOptions {
    std::string file;
    int block = -1;
    std::optional<bool> readOnly;
    std::optional<bool> system;
    std::optional<bool> archive;
    std::optional<bool> hidden;
    std::optional<int> user;
    std::string out;
};

int changeAttributes(const TAttributesOptions& options, TTerminalUserInterface& ui) {
    TOpenFile file(ui);
    if (!Open(file, options.file, false, ui)) return 1;
    const TSpectrumFile& document = file.control.Document();
    const int index = BlockOfNumber(document, options.block, {}, "", ui);
    if (index < 0) return 1;
    std::optional<TFileAttributes> attributes = ReadFileAttributes(document, index);
    if (!attributes) {
        ui.error(CheckFileAttributes(document, index, {}));
        return 1;
    }
    const THeaderFamily family = attributes->family;
    if (!options.readOnly && !options.system && !options.archive && !options.hidden && !options.user) {
        const auto yesNo = [](bool on) { return on ? "yes" : "no"; };
        std::string out;
        if (family == hf_trdos) out = "none (TR-DOS files have no attributes)";
        if (HasReadOnly(family)) out = std::string(family == hf_mgt ? "protected " : "read-only ") + yesNo(attributes->readOnly);
        if (HasSystemArchiveAndUser(family))
            out += std::string(", system ") + yesNo(attributes->system) + ", archive " + yesNo(attributes->archive) +
                   ", user " + std::to_string(attributes->user);
        if (HasHidden(family)) out += std::string(", hidden ") + yesNo(attributes->hidden);
        out += "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (options.readOnly) attributes->readOnly = *options.readOnly;
    if (options.system) attributes->system = *options.system;
    if (options.archive) attributes->archive = *options.archive;
    if (options.hidden) attributes->hidden = *options.hidden;
    if (options.user) attributes->user = *options.user;
    if (*attributes == *ReadFileAttributes(document, index)) return 0;  // as they were: nothing to save
    if (!file.control.ChangeFileAttributes(index, *attributes)) return 1;
    return Save(file, options.file, options.out) ? 0 : 1;
}

}  // namespace

TCommand importCommand(CLI::App& app) {
    auto* sub = app.add_subcommand(
        "import", "Add a file from disk to a tape as a header and data block pair: CODE at an address, a SCREEN$, "
                  "a BAS text's program with its variables, or one of its arrays");
    auto options = std::make_shared<TImportOptions>();
    sub->add_option("FILE", options->file, "The tape to add to (made when it does not exist)")->required();
    sub->add_option("SOURCE", options->source, "The file to take the data from")->required();
    auto* code = sub->add_option("--code", options->code, "CODE: the bytes of SOURCE, loaded at ADDRESS (0..65535)")
                     ->type_name("ADDRESS");
    auto* screen = sub->add_flag("--screen", options->screen, "SCREEN$: SOURCE is a 6912-byte screen");
    auto* basic = sub->add_flag("--basic", options->basic,
                                "A program: SOURCE is a BAS text; its variables and autostart line come along");
    auto* array = sub->add_option("--array", options->array,
                                  "An array of a BAS text's Var lines: a letter (numbers) or a letter and $ "
                                  "(characters)")
                      ->type_name("NAME");
    code->excludes(screen)->excludes(basic)->excludes(array);
    screen->excludes(basic)->excludes(array);
    basic->excludes(array);
    sub->add_option_function<std::string>(
        "-n,--name",
        [options](const std::string& name) {
            options->name = name;
            options->named = true;
        },
        "The name in the header, cut to 10 characters (default: SOURCE's name without its extension)");
    AddBlockOption(*sub, options->at,
                   "Put the new blocks before block N, as `qw blocks` numbers them (default: at the end)", "--at");
    sub->add_option("-o,--output", options->out, "Write the result here instead of over FILE");
    sub->callback([code, screen, basic, array] {
        if (code->count() + screen->count() + basic->count() + array->count() == 0)
            throw CLI::RequiredError::Option(1, 1, 0, "--code, --screen, --basic or --array");
    });
    return {sub, [options](TTerminalUserInterface& ui) { return importFile(*options, ui); }};
}

}  // namespace qw::cli

namespace qw::cli {

TCommand headerCommand(CLI::App& app) {
    auto* sub = app.add_subcommand(
        "header", "Change a header: its name, type, autostart line, load address or array name; its lengths "
                  "follow the data after it");
    auto options = std::make_shared<THeaderOptions>();
    sub->add_option("FILE", options->file, "A tape")->required();
    AddBlockOption(*sub, options->block,
                   "The header's number as `qw blocks` shows it (a data block's number names the header before it)")
        ->required();
    sub->add_option_function<std::string>(
        "-n,--name", [options](const std::string& name) { options->name = name; },
        "The new name, cut to 10 characters");
    auto* line = sub->add_option_function<int>(
                        "--line", [options](int line) { options->line = line; }, "A program's autostart line, 0..9999")
                     ->type_name("L");
    auto* noLine = sub->add_flag("--no-line", options->noLine, "A program without an autostart line");
    line->excludes(noLine);
    sub->add_option_function<int>(
           "--address", [options](int address) { options->address = address; },
           "Where the bytes load, 0..65535")
        ->type_name("A");
    sub->add_option_function<int>(
           "--code-autostart", [options](int address) { options->codeAutostart = address; },
           "+D disks: the address code is started at after loading, 0 for none")
        ->type_name("A");
    sub->add_option("--type", options->type, "program, numbers, characters, bytes or screen");
    sub->add_option_function<std::string>(
           "--variable", [options](const std::string& letter) { options->variable = letter; },
           "An array's name, a letter")
        ->type_name("LETTER");
    sub->add_option("-o,--output", options->out, "Write the result here instead of over FILE");
    return {sub, [options](TTerminalUserInterface& ui) { return changeHeader(*options, ui); }};
}

}  // namespace qw::cli

namespace qw::cli {

TCommand bytesCommand(CLI::App& app) {
    auto* sub = app.add_subcommand(
        "bytes", "Show a block's bytes (hex, the Spectrum's characters, the tape checksum) or change them: "
                 "--set over them, --insert in between, --delete; then save");
    auto options = std::make_shared<TBytesOptions>();
    sub->add_option("FILE", options->file, "A tape or other Spectrum file")->required();
    AddBlockOption(*sub, options->block, "The block's number as `qw blocks` shows it")->required();
    sub->add_option("--part", options->part, "Which block of the group (a program's variables are part 2)");
    sub->add_option("--offset", options->offset, "Where to start: 16, 0x10 or 10h (default 0)");
    sub->add_option("--rows", options->rows, "Show this many rows of 16 bytes (default: all)");
    auto* set = sub->add_option("--set", options->set, "Bytes in hex to put over those at the offset");
    auto* insert = sub->add_option("--insert", options->insert, "Bytes in hex to put in at the offset");
    set->excludes(insert);
    sub->add_option("--delete", options->remove, "Delete this many bytes at the offset (before --set)");
    sub->add_flag("--correct-checksum", options->correct,
                  "A block with a wrong tape checksum gets the right one");
    sub->add_option("-o,--output", options->out, "Write the result here instead of over FILE");
    return {sub, [options](TTerminalUserInterface& ui) { return editBytes(*options, ui); }};
}

TCommand pulsesCommand(CLI::App& app) {
    auto* sub = app.add_subcommand(
        "pulses", "Show the pulses of pure tone and pulse sequence blocks as length and count with the totals, or "
                  "replace them (--set \"2168 *3000, 667, 735\") and save");
    auto options = std::make_shared<TPulsesOptions>();
    sub->add_option("FILE", options->file, "A TZX or PZX tape")->required();
    AddBlockOption(*sub, options->block, "The first pulse block's number as `qw blocks` shows it")->required();
    AddBlockOption(*sub, options->to, "The last pulse block of the run (default: the first)", "--to");
    sub->add_option_function<std::string>(
        "--set",
        [options](const std::string& text) {
            options->set = text;
            options->replace = true;
        },
        "The new pulses: lengths in T-states, each with \" *count\" when repeated, separated by commas");
    sub->add_option("-o,--output", options->out, "Write the result here instead of over FILE");
    return {sub, [options](TTerminalUserInterface& ui) { return editPulses(*options, ui); }};
}

}  // namespace qw::cli

namespace qw::cli {

TCommand attributesCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("attributes", "Show or change the attributes of a file on a +3 or +D disk "
                                                 "and save: read-only, system, archive and user number of +3DOS "
                                                 "files, protected and hidden of +D files");
    auto options = std::make_shared<TAttributesOptions>();
    sub->add_option("FILE", options->file, "A +3 (.dsk) or +D (.mgt, .img) disk")->required();
    AddBlockOption(*sub, options->block, "The file's header, by its number as `qw blocks` shows it")->required();
    const auto flag = [&](const char* name, std::optional<bool> TAttributesOptions::*field, const char* what) {
        sub->add_option_function<std::string>(
               name,
               [options, field](const std::string& value) { (*options).*field = value == "on" || value == "yes"; },
               what)
            ->type_name("on|off")
            ->check(CLI::IsMember({"on", "off", "yes", "no"}));
    };
    flag("--read-only", &TAttributesOptions::readOnly, "Read-only (+3DOS), protected (+D)");
    flag("--system", &TAttributesOptions::system, "System: left out of CAT (+3DOS)");
    flag("--archive", &TAttributesOptions::archive, "Archive (+3DOS)");
    flag("--hidden", &TAttributesOptions::hidden, "Hidden (+D)");
    sub->add_option_function<int>(
           "--user", [options](int user) { options->user = user; }, "The user number, 0..15 (+3DOS)")
        ->type_name("U");
    sub->add_option("-o,--output", options->out, "Write the result here instead of over FILE");
    return {sub, [options](TTerminalUserInterface& ui) { return changeAttributes(*options, ui); }};
}

}  // namespace qw::cli
