#include "library/bastextfile.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "basic/listing.h"
#include "common/format.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"
#include "library/tap.h"

namespace qw {

namespace {

constexpr int kNoAutostart = 32768;
constexpr std::size_t kHeaderNameLength = 10;

constexpr std::array<std::string_view, 16> kMessages = {
    "",
    "Unexpected end of file!",
    "File read error!",
    "Unmatching data length!",
    "Missing array indicator in header!",
    "Basic header mismatch!",
    "Missing Basic body!",
    "Wrong header size!",
    "Internal error!",
    "Basic program too big!",
    "There are bodies without headers!",
    "",
    "",
    "",
    "",
    "Too many Basic programs (max. 1 allowed)!",
};

bool isTapeProgramHeader(blocktypes type) { return type == tapeprogramheader || type == tapeprogramlineheader; }

// A program header of a tape, a cartridge or any disk family.
bool isProgramHeader(const TSpectrumFile& document, int index) {
    if (isTapeProgramHeader(document.GetBlockType(index))) return true;
    const std::optional<TFileHeader> header = ReadFileHeader(document, index);
    return header && header->type == 0;
}

// Data blocks that may carry the program behind its header.
bool isProgramBody(blocktypes type) { return type >= romblock && type <= fragmentblock; }

// The header's name for the comment line: trailing blanks left out, control bytes as "?".
std::string headerName(std::string_view text) {
    std::string name(text);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name)
        if (static_cast<std::uint8_t>(c) < 32) c = '?';
    return name;
}

// Reads the program of the header at `index` and the data behind it; `last` gets the last
// block of that data.
std::uint8_t readProgramPair(const TSpectrumFile& document, int index, TBasProgram& program, int& last) {
    const bool tape = isTapeProgramHeader(document.GetBlockType(index));
    if (tape && (document.GetBlockLength(index) != kTapeHeaderLength ||
                 document.GetBlockData(index).size() != kTapeHeaderLength))
        return bs_wrongheadersize;
    int prog = 0;
    int vars = 0;
    blocktypes type = noblock;
    std::string params;
    if (!document.ReadProgramLengths(index, prog, vars) || !document.GetBlockParams(index, type, params))
        return bs_internalerror;
    if (prog < 0 || prog > 65535 || vars < 0 || vars > 65535 || prog + vars > 65535) return bs_programtoobig;
    std::string name;
    if (tape) {
        if (type == tapeprogramlineheader) {
            const auto line = ParseInteger(ParamField(params, 2));
            if (!line) return bs_internalerror;
            program.autostart = *line;
        }
        const std::string_view header = document.GetBlockData(index);
        name = header.substr(1, kHeaderNameLength);
    } else {
        // Cartridge and disk headers say the same in their own layouts.
        const std::optional<TFileHeader> header = ReadFileHeader(document, index);
        if (!header) return bs_internalerror;
        if (header->param1 < 32768) program.autostart = header->param1;
        name = header->name;
    }
    const int body = index + 1;
    if (body >= document.GetBlockCount() || !isProgramBody(document.GetBlockType(body))) return bs_missingbody;
    bytestring data;
    TDataPartRun run;
    if (document.GetDataPartRun(body, run) && run.first == body) {
        data = document.GetMergedData(body);
        last = run.last;
    } else {
        data = document.GetBlockDataString(body);
        last = body;
    }
    if (data.size() != static_cast<std::size_t>(prog + vars)) return bs_headermismatch;
    program.name = headerName(name);
    program.program = data.substr(0, static_cast<std::size_t>(prog));
    program.variables = data.substr(static_cast<std::size_t>(prog));
    return bs_ok;
}

void report(TUserInterface* ui, bool showErrors, std::uint8_t code) {
    ReportError(ui, showErrors, std::string(BasErrorMessage(code)));
}

}  // namespace

std::string_view BasErrorMessage(int code) {
    if (code >= br_unexpectedend && code <= br_missingarray) return BasinErrorMessage(code);
    return code >= 0 && code < static_cast<int>(kMessages.size()) ? kMessages[code] : std::string_view{};
}

std::string BasProgramName(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

// ---------------------------------------------------------------------------------------------
// Reading

bool ReadBasText(std::string_view programName, TSpectrumFile& document, std::string_view text, std::string& error,
                 bool showErrors, TUserInterface* ui, std::string_view crcText, std::int64_t fileSize) {
    TSilentUserInterface silent;
    TUserInterface& messages = ui ? *ui : silent;
    error.clear();
    try {
        bytestring program;
        bytestring variables;
        int autostart = -1;
        if (BasTextToProgram(text, program, variables, autostart, error, messages)) {
            const std::size_t total = program.size() + variables.size();
            if (total > static_cast<std::size_t>(kMaxProgramBytes48K)) {
                error = Format(kBasDataTooBigMessage, {static_cast<std::int64_t>(total), kMaxProgramBytes48K});
            } else {
                bytestring header;
                bytestring data;
                if (total > 0) {
                    std::string name(programName.substr(0, kHeaderNameLength));
                    name.resize(kHeaderNameLength, ' ');
                    appendByte(header, 0);  // program
                    header += name;
                    appendWordLE(header, static_cast<unsigned>(total));
                    appendWordLE(header, static_cast<unsigned>(autostart >= 0 ? autostart : kNoAutostart));
                    appendWordLE(header, static_cast<unsigned>(program.size()));
                    try {
                        data = program + variables;
                    } catch (const std::bad_alloc&) {
                        error = kBasMemoryErrorMessage;
                    }
                }
                if (error.empty()) {
                    document.BeginUpdate();
                    document.AddFileKindBlocks(basfile, crcText, true,
                                               fileSize >= 0 ? fileSize : static_cast<std::int64_t>(text.size()));
                    if (total > 0) {
                        AddTapeRecord(document, true, std::move(header), kTapeHeaderFlag, 0, -1);
                        AddTapeRecord(document, true, std::move(data), kTapeDataFlag, 0, -1);
                    }
                    document.EndUpdate();
                    document.SetModified();
                }
            }
        }
    } catch (const std::bad_alloc&) {
        error = kBasMemoryErrorMessage;
    } catch (const std::exception&) {
        error = kBasReadingErrorMessage;
    }
    if (!error.empty() && showErrors) messages.error(error);
    return error.empty();
}

std::uint8_t LoadBasText(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    std::string error;
    const bool ok = ReadBasText(BasProgramName(options.fileName), document, bytes, error, options.showErrors,
                                options.ui, options.crcText, options.fileSize > 0 ? options.fileSize : -1);
    return ok ? bs_ok : bs_readfailed;
}

std::uint8_t WriteBasText(const TSpectrumFile& document, bytestring& text, bool& notAllSaved, TUserInterface* ui,
                          bool showErrors) {
    std::vector<bytestring> lines;
    std::uint8_t code = bs_ok;
    int programs = 0;
    const int count = document.GetBlockCount();
    for (int index = 0; index < count && code == bs_ok; ++index) {
        const blocktypes type = document.GetBlockType(index);
        if (isProgramHeader(document, index)) {
            if (programs > 0) {
                code = bs_toomanyprograms;
                break;
            }
            TBasProgram program;
            int last = index;
            code = readProgramPair(document, index, program, last);
            if (code != bs_ok) break;
            BasProgramToLines(program, lines);
            ++programs;
            index = last;
        } else if (type >= standardblock && type <= fragmentblock) {
            code = bs_bodieswithoutheaders;
        } else if (type != commonversioninfo && type != commonfiletypeinfo && type != commonfileinfo) {
            notAllSaved = true;
        }
    }
    if (code != bs_ok) {
        report(ui, showErrors, code);
        return code;
    }
    text = JoinBasLines(lines);
    return bs_ok;
}

std::uint8_t SaveBasText(const TSpectrumFile& document, bytestring& out, bool& notAllSaved,
                         const TSaveOptions& options) {
    return WriteBasText(document, out, notAllSaved, options.ui, options.showErrors);
}

bool ProgramToBasText(const TSpectrumFile& document, int blockIndex, bytestring& text, TUserInterface& ui) {
    const blocktypes type = document.GetBlockType(blockIndex);
    int header = -1;
    if (isProgramHeader(document, blockIndex)) {
        header = blockIndex;
    } else if (isProgramBody(type)) {
        // The first block of the data behind a header.
        int first = blockIndex;
        TDataPartRun run;
        if (document.GetDataPartRun(blockIndex, run)) first = run.first;
        const THeaderRef ref = document.FindHeaderBefore(first);
        if (ref.index >= 0 && ref.index == first - 1 && isProgramHeader(document, ref.index)) header = ref.index;
    }

    TBasProgram program;
    if (header >= 0) {
        int last = header;
        const std::uint8_t code = readProgramPair(document, header, program, last);
        if (code != bs_ok) {
            ui.error(std::string(BasErrorMessage(code)));
            return false;
        }
    } else if (type == programblock) {
        program.program = document.GetBlockDataString(blockIndex);
        if (document.GetBlockType(blockIndex + 1) == varsblock &&
            document.GetBlockNumber(blockIndex + 1) == document.GetBlockNumber(blockIndex))
            program.variables = document.GetBlockDataString(blockIndex + 1);
    } else {
        ui.error("Block " + std::to_string(blockIndex) + " holds no BASIC program!");
        return false;
    }
    std::vector<bytestring> lines;
    std::vector<std::string> warnings;
    BasProgramToLines(program, lines, &warnings);
    for (const std::string& warning : warnings) ui.warning(warning);
    text = JoinBasLines(lines);
    return true;
}

}  // namespace qw
