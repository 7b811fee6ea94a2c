// Auto loaders: the loader programs as BASIC lines, the memory images and the blocks they make.
#include "library/loaders.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "basic/bastext.h"
#include "common/datafiles.h"
#include "common/format.h"
#include "library/disks/mgt.h"
#include "library/spectrumfile.h"
#include "vocabulary/numbers.h"

namespace qw {

namespace {

constexpr int kNoAutostart = 32768;
constexpr int kMaxProgramLength = 65535;
constexpr int kHeaderCodeType = 3;
constexpr int kWhiteAttribute = 56;  // black ink on white paper
constexpr int kThirdLength = 2048;
constexpr int kAttributesLength = 768;

struct TKindRecord {
    TLoaderKind kind;
    const char* caption;
    const char* commandName;
};

constexpr std::array<TKindRecord, 10> kKinds = {{
    {lk_none, "no loader", "none"},
    {lk_standard, "standad loader", "standard"},
    {lk_standardscreen, "standad SCREEN$ loader", "screen"},
    {lk_turbo, "turbo loader", "turbo"},
    {lk_turboscreen, "turbo SCREEN$ loader", "turbo-screen"},
    {lk_betabasic30, "BetaBasic 3.0 loader", "betabasic30"},
    {lk_betabasic31, "BetaBasic 3.1 loader", "betabasic31"},
    {lk_betabasic40, "BetaBasic 4.0 loader (128k)", "betabasic40"},
    {lk_betabasic40plusd, "BetaBasic 4.0 +D loader (128k)", "betabasic40plusd"},
    {lk_betabasic40plusdmgt, "BetaBasic 4.0 +D loader (128k)", "betabasic40plusd"},
}};

struct TImageRecord {
    TLoaderImage image;
    const char* fileName;  // empty for the built-in images
    int size;
};

constexpr std::array<TImageRecord, 11> kImages = {{
    {li_turboroutine, "", 0},
    {li_loadingpicture, "", kThirdLength},
    {li_betabasic30line0, "betabasic30-line0.bin", 650},
    {li_betabasic30code, "betabasic30-code.bin", 18097},
    {li_betabasic31line0, "betabasic31-line0.bin", 650},
    {li_betabasic31code, "betabasic31-code.bin", 18577},
    {li_betabasic40line0, "betabasic40-line0.bin", 710},
    {li_betabasic40code, "betabasic40-code.bin", 19088},
    {li_betabasic40second, "betabasic40-code2.bin", 6144},
    {li_betabasic40plusdcode, "betabasic40plusd-code.bin", 19082},
    {li_betabasic40plusdsecond, "betabasic40plusd-code2.bin", 6144},
}};

const TImageRecord* ImageRecord(TLoaderImage image) {
    for (const TImageRecord& record : kImages)
        if (record.image == image) return &record;
    return nullptr;
}

// One code file of a Beta BASIC loader.
struct TBetaCode {
    const char* name;
    int start;
    TLoaderImage image;
};

// What distinguishes the Beta BASIC loaders of kinds 5 to 9.
struct TBetaLoader {
    TLoaderKind kind;
    const char* headerName;
    int line;
    int rt;  // the address just below the interpreter code
    TLoaderImage line0;
    std::vector<TBetaCode> codes;
    std::vector<const char*> lines;  // the last takes the program name
    bool disk = false;               // MGT headers on a +D disk instead of tape headers
};

const std::vector<TBetaLoader>& BetaLoaders() {
    static const std::vector<TBetaLoader> loaders = {
        {lk_betabasic30, "BB1", 0, 47270, li_betabasic30line0, {{"BB2", 47271, li_betabasic30code}},
         {"1 CLEAR rt: LOAD \"BB2\"CODE", "2 RANDOMIZE USR 58419", "3 LOAD \"%s\""}},
        {lk_betabasic31, "Beta 3.1", 2, 46959, li_betabasic31line0, {{"cBeta 3.1", 46960, li_betabasic31code}},
         {"1 LET rt=PEEK 23730+256*PEEK 23731: SAVE \"Beta 3.1\" LINE 2: POKE PEEK 23631+256*PEEK 23632+2,181: "
          "SAVE \"cBeta 3.1\"CODE rt+1,65536-rt: STOP",
          "2 BORDER 0: PAPER 0: INK 7: CLEAR rt: LOAD \"cBeta 3.1\"CODE",
          "3 CLS : RANDOMIZE USR 46962: RANDOMIZE USR 58419", "4 LOAD \"%s\""}},
        {lk_betabasic40, "Beta Basic", 2, 46279, li_betabasic40line0,
         {{"bbc1", 46280, li_betabasic40code}, {"bbc2", 16384, li_betabasic40second}}, {}},
        {lk_betabasic40plusd, "Beta Basic", 2, 46285, li_betabasic40line0,
         {{"bbc1", 46286, li_betabasic40plusdcode}, {"bbc2", 16384, li_betabasic40plusdsecond}}, {}},
        // The +D loader on a disk loads and saves through the disk (d*).
        {lk_betabasic40plusdmgt, "Autoload", 2, 46285, li_betabasic40line0,
         {{"bbc1", 46286, li_betabasic40plusdcode}, {"bbc2", 16384, li_betabasic40plusdsecond}},
         {"1 LET rt=PEEK 23730+256*PEEK 23731: SAVE d*\"Beta Basic\" LINE 2: LET ch=PEEK 23631+256*PEEK 23632: "
          "POKE ch,27: POKE ch+1,17: POKE ch+2,27: POKE ch+3,17: SAVE d*\"bbc1\"CODE rt+1,65367-rt: "
          "RANDOMIZE USR 63039: RANDOMIZE USR 59910: SAVE d*\"bbc2\"CODE 16384,6144: CLS : STOP",
          "2 CLEAR rt: LOAD d*\"bbc1\"CODE : RANDOMIZE USR 63039: INK 7: LOAD d*\"bbc2\"CODE 16384: "
          "RANDOMIZE USR 16640: INK 0: CLS : RANDOMIZE USR 58419",
          "3 LOAD d*\"%s\""},
         true},
    };
    return loaders;
}

// The loader lines of the two Beta BASIC 4.0 tape kinds.
const std::vector<const char*>& Beta40Lines() {
    static const std::vector<const char*> lines = {
        "1 LET rt=PEEK 23730+256*PEEK 23731: SAVE \"Beta Basic\" LINE 2: LET ch=PEEK 23631+256*PEEK 23632: "
        "POKE ch,27: POKE ch+1,17: POKE ch+2,27: POKE ch+3,17: SAVE \"bbc1\"CODE rt+1,65367-rt: "
        "RANDOMIZE USR 63039: RANDOMIZE USR 59910: SAVE \"bbc2\"CODE 16384,6144: CLS : STOP",
        "2 CLEAR rt: LOAD \"bbc1\"CODE : RANDOMIZE USR 63039: INK 7: LOAD \"bbc2\"CODE 16384: "
        "RANDOMIZE USR 16640: INK 0: CLS : RANDOMIZE USR 58419",
        "3 LOAD \"%s\""};
    return lines;
}

const TBetaLoader* BetaLoader(TLoaderKind kind) {
    for (const TBetaLoader& loader : BetaLoaders())
        if (loader.kind == kind) return &loader;
    return nullptr;
}

// The images a kind copies into its blocks.
std::vector<TLoaderImage> ImagesOf(TLoaderKind kind) {
    if (const TBetaLoader* loader = BetaLoader(kind)) {
        std::vector<TLoaderImage> images{loader->line0};
        for (const TBetaCode& code : loader->codes) images.push_back(code.image);
        return images;
    }
    return {};
}

// A name as it goes between the quotes of a BASIC string: cut to a header's length, quotes doubled.
std::string QuotedName(std::string_view name) {
    std::string quoted;
    for (char c : TapeFileName(name)) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted;
}

// "REM " with the text in BRIGHT 1 (control code 19 with its parameter).
bytestring BrightRem(std::string_view lineStart, std::string_view text) {
    bytestring line(lineStart);
    line += "REM \x13\x01";
    line += text;
    line += std::string_view("\x13\x00", 2);
    return line;
}

bytestring StarterRem(int line) {
    return BrightRem(std::to_string(line) + " ", "Enter your program here or paste it with clipboard function");
}

bytestring TurboRemLine(int line) {
    return BrightRem(std::to_string(line) + " ", "Add optional code LOADings here, beginning with LET l=USR 64036");
}

bytestring Colours(int line, int colour, std::string_view rest) {
    return Format("%d BORDER %d: PAPER %d: INK %d: ", {line, colour, colour, colour}) + std::string(rest);
}

// The program header (a tape header, or on a +D disk an MGT header with start 0 and neither
// flag) and the program block (with the variables joined when there are any).
bool AddProgram(TSpectrumFile& document, std::string_view program, std::string_view variables, int line,
                std::string_view name, TUserInterface& ui, bool disk = false) {
    const int programLength = static_cast<int>(program.size());
    const int variablesLength = static_cast<int>(variables.size());
    if (!(disk ? AddMgtProgramHeader(document, programLength, variablesLength, "..", name, 0, line, ui)
               : AddTapeProgramHeader(document, programLength, variablesLength, line, name, -1, ui)))
        return false;
    if (!AddDataCopy(document, programblock, programLength, false, -1, program)) return false;
    if (variables.empty()) return true;
    return AddDataCopy(document, varsblock, static_cast<int>(variables.size()), true, -1, variables);
}

bool Tokenize(const std::vector<bytestring>& lines, TTokenMode mode, bytestring& program, TUserInterface& ui) {
    return BasLinesToProgram(lines, mode, program, ui);
}

// The starter program of kinds 1 to 4: the starter REM and a line that sets the colours back.
bool StarterProgram(bytestring& program, TUserInterface& ui) {
    return Tokenize({StarterRem(1), bytestring("2 PAPER 7: INK 0")}, tm_48k, program, ui);
}

// The 6912-byte screen of the SCREEN$ loaders: the loading picture in the middle third on white.
bytestring LoaderScreen() {
    bytestring screen(kThirdLength, '\0');
    screen += LoadingPicture();
    screen.append(kThirdLength, '\0');
    screen.append(kAttributesLength, static_cast<char>(kWhiteAttribute));
    return screen;
}


// ---- The loading picture ----

// Letters of 5 x 7 dots, one row a byte (bit 4 the leftmost dot).
struct TGlyph {
    char letter;
    std::array<std::uint8_t, 7> rows;
};

constexpr std::array<TGlyph, 7> kGlyphs = {{
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
}};

// Sets the dot (x, y) of a screen third (256 x 64) in the Spectrum's interleaved layout.
void SetDot(bytestring& third, int x, int y) {
    const std::size_t offset = static_cast<std::size_t>(((y & 7) << 8) | ((y >> 3) << 5) | (x >> 3));
    third[offset] = static_cast<char>(static_cast<unsigned char>(third[offset]) | (0x80 >> (x & 7)));
}

}  // namespace

// ---- Kinds ----

std::string_view LoaderCaption(TLoaderKind kind) {
    for (const TKindRecord& record : kKinds)
        if (record.kind == kind) return record.caption;
    return {};
}

std::string_view LoaderCommandName(TLoaderKind kind) {
    if (kind == lk_none) return {};
    for (const TKindRecord& record : kKinds)
        if (record.kind == kind) return record.commandName;
    return {};
}

TLoaderKind LoaderKindByName(std::string_view name) {
    for (const TKindRecord& record : kKinds)
        if (name == record.commandName) return record.kind;
    return lk_none;
}

TLoaderKind LoaderKindByName(std::string_view name, filetypes kind) {
    for (TLoaderKind offered : LoaderKindsFor(kind))
        if (offered != lk_none && name == LoaderCommandName(offered)) return offered;
    return LoaderKindByName(name);
}

std::vector<TLoaderKind> LoaderKindsFor(filetypes kind) {
    if (kind == mgtfile || kind == imgfile) return {lk_none, lk_betabasic40plusdmgt};
    const bool complexTape = kind == tzxfile || kind == pzxfile;
    if (kind != luntertapefile && !complexTape) return {lk_none};
    std::vector<TLoaderKind> kinds{lk_none, lk_standard, lk_standardscreen};
    if (complexTape) kinds.insert(kinds.end(), {lk_turbo, lk_turboscreen});
    kinds.insert(kinds.end(), {lk_betabasic30, lk_betabasic31, lk_betabasic40, lk_betabasic40plusd});
    return kinds;
}

bool IsBetaBasicLoader(TLoaderKind kind) { return BetaLoader(kind) != nullptr; }

// ---- Images ----

bytestring LoadingPicture() {
    bytestring third(kThirdLength, '\0');
    // A double frame round the third.
    for (int x = 0; x < 256; ++x)
        for (int y : {1, 3, 60, 62}) SetDot(third, x, y);
    for (int y = 1; y < 63; ++y)
        for (int x : {1, 3, 252, 254}) SetDot(third, x, y);
    // "LOADING" in dots of 4 x 4, centred.
    constexpr std::string_view word = "LOADING";
    constexpr int scale = 4;
    constexpr int advance = 6 * scale;
    const int left = (256 - static_cast<int>(word.size()) * advance + scale) / 2;
    const int top = (64 - 7 * scale) / 2;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const TGlyph* glyph = nullptr;
        for (const TGlyph& g : kGlyphs)
            if (g.letter == word[i]) glyph = &g;
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                if (!((glyph->rows[static_cast<std::size_t>(row)] >> (4 - column)) & 1)) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        SetDot(third, left + static_cast<int>(i) * advance + column * scale + dx,
                               top + row * scale + dy);
            }
    }
    return third;
}

std::string_view LoaderImageFileName(TLoaderImage image) {
    const TImageRecord* record = ImageRecord(image);
    return record ? record->fileName : "";
}

int LoaderImageSize(TLoaderImage image) {
    if (image == li_turboroutine) return static_cast<int>(TurboLoadingRoutine().size());
    const TImageRecord* record = ImageRecord(image);
    return record ? record->size : 0;
}

std::vector<std::string> DefaultLoaderImageFolders(const std::string& programFolder) {
    std::vector<std::string> folders;
    if (!programFolder.empty()) folders.push_back(programFolder);
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = std::filesystem::path(home) / ".local" / "share";
    if (!data.empty()) folders.push_back((data / "Tarnhollow" / "Quillwork").string());
    if (!programFolder.empty()) folders.push_back(InstalledDataFolder(programFolder));
    return folders;
}

std::string TLoaderImages::FindImage(TLoaderImage image) const {
    const std::string_view name = LoaderImageFileName(image);
    if (name.empty()) return {};
    for (const std::string& folder : folders_) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return {};
}

bytestring TLoaderImages::ReadImage(TLoaderImage image) const {
    if (image == li_turboroutine) return bytestring(TurboLoadingRoutine());
    if (image == li_loadingpicture) return LoadingPicture();
    const std::string path = FindImage(image);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    const int size = LoaderImageSize(image);
    bytestring bytes(static_cast<std::size_t>(size) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One byte more than the size is asked for, so that a longer file shows as well.
    if (in.gcount() != size) return {};
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

std::optional<TLoaderImage> TLoaderImages::MissingImage(TLoaderKind kind) const {
    for (TLoaderImage image : ImagesOf(kind))
        if (ReadImage(image).empty()) return image;
    return std::nullopt;
}

std::string TLoaderImages::MissingImageMessage(TLoaderKind kind) const {
    if (const std::optional<TLoaderImage> missing = MissingImage(kind)) {
        const TLoaderImage image = *missing;
        const std::string name(LoaderImageFileName(image));
        const int size = LoaderImageSize(image);
        const std::string path = FindImage(image);
        if (path.empty()) {
            std::string where;
            for (const std::string& folder : folders_) where += (where.empty() ? "" : ", ") + folder;
            return Format("The %s needs the file %s (%d bytes) in one of these folders: %s",
                          {std::string(LoaderCaption(kind)), name, size, where.empty() ? "(none)" : where});
        }
        std::error_code error;
        const auto actual = std::filesystem::file_size(path, error);
        return Format("The %s needs %s to be %d bytes long, but it is %s bytes long",
                      {std::string(LoaderCaption(kind)), path, size,
                       error ? std::string("not readable or not") : std::to_string(actual)});
    }
    return {};
}

// ---- Block helpers ----

std::string TapeFileName(std::string_view name) { return std::string(name.substr(0, std::min<std::size_t>(name.size(), 10))); }

static void PutHeaderWord(bytestring& data, unsigned value) { appendWordLE(data, value & 0xFFFF); }

bytestring TapeHeaderBytes(int type, std::string_view name, int length, int param1, int param2) {
    bytestring data;
    appendByte(data, static_cast<unsigned>(type));
    std::string padded = TapeFileName(name);
    padded.resize(10, ' ');
    data += padded;
    PutHeaderWord(data, static_cast<unsigned>(length));
    PutHeaderWord(data, static_cast<unsigned>(param1));
    PutHeaderWord(data, static_cast<unsigned>(param2));
    return data;
}

bool AddTapeProgramHeader(TSpectrumFile& document, int programLength, int variablesLength, int autostartLine,
                          std::string_view name, int pause, TUserInterface& ui) {
    if (programLength < 0 || variablesLength < 0 || programLength + variablesLength > kMaxProgramLength) {
        ui.error(kProgramTooLongMessage);
        return false;
    }
    const std::string cut = TapeFileName(name);
    bytestring data = TapeHeaderBytes(0, cut, programLength + variablesLength, autostartLine, programLength);
    const int length = static_cast<int>(data.size());
    document.AddFormattedBlock(tapeprogramlineheader, {cut, autostartLine, programLength, variablesLength},
                               std::move(data), length, pause);
    return true;
}

void AddTapeCodeHeader(TSpectrumFile& document, int start, int length, std::string_view name, int pause) {
    const std::string cut = TapeFileName(name);
    bytestring data = TapeHeaderBytes(kHeaderCodeType, cut, length, start, kNoAutostart);
    const int size = static_cast<int>(data.size());
    document.AddFormattedBlock(tapebyteheader, {cut, start, length}, std::move(data), size, pause);
}

namespace {

// The 59-byte record of an MGT header: name, file type, the protected and hidden flags of the
// attribute text, and the file information (Spectrum header type, length, start, the program
// length or 32768, the autostart); the other bytes 0.
bytestring MgtHeaderRecord(std::string_view name, int fileType, std::string_view attributes, int headerType,
                           int length, int start, int param, int autostart) {
    bytestring record = FitText(TapeFileName(name), 10);
    record.resize(kMgtRecordSize, '\0');
    record[10] = static_cast<char>(fileType);
    record[11] = attributes.find('R') != std::string_view::npos ? 1 : 0;
    record[12] = attributes.find('H') != std::string_view::npos ? 1 : 0;
    record[14] = static_cast<char>(headerType);
    putWordLE(record, 15, static_cast<unsigned>(length) & 0xFFFF);
    putWordLE(record, 17, static_cast<unsigned>(start) & 0xFFFF);
    putWordLE(record, 19, static_cast<unsigned>(param) & 0xFFFF);
    putWordLE(record, 21, static_cast<unsigned>(autostart) & 0xFFFF);
    return record;
}

}  // namespace

bool AddMgtProgramHeader(TSpectrumFile& document, int programLength, int variablesLength,
                         std::string_view attributes, std::string_view name, int start, int autostartLine,
                         TUserInterface& ui) {
    if (programLength < 0 || variablesLength < 0 || programLength + variablesLength > kMaxProgramLength) {
        ui.error(kProgramTooLongMessage);
        return false;
    }
    const std::string cut = TapeFileName(name);
    AppendMgtHeader(document,
                    MgtHeaderRecord(cut, 1, attributes, 0, programLength + variablesLength, start, programLength,
                                    autostartLine),
                    cut);
    return true;
}

void AddMgtCodeHeader(TSpectrumFile& document, int start, int length, std::string_view attributes,
                      std::string_view name, int autostart) {
    const std::string cut = TapeFileName(name);
    AppendMgtHeader(document, MgtHeaderRecord(cut, 4, attributes, kHeaderCodeType, length, start, kNoAutostart, autostart),
                    cut);
}

void AddTapeScreenHeader(TSpectrumFile& document, std::string_view name, int pause) {
    const std::string cut = TapeFileName(name);
    bytestring data = TapeHeaderBytes(kHeaderCodeType, cut, kScreenLength, 16384, kNoAutostart);
    const int size = static_cast<int>(data.size());
    document.AddFormattedBlock(tapescreensheader, {cut}, std::move(data), size, pause);
}

bool AddDataCopy(TSpectrumFile& document, blocktypes type, int length, bool joinPrevious, int pause,
                 std::string_view bytes) {
    if (length < 0 || static_cast<std::size_t>(length) != bytes.size()) return false;
    document.AddBlock(type, bytestring(bytes), length, pause, joinPrevious);
    return true;
}

void AddTurboTiming(TSpectrumFile& document, int pause) {
    const TTurboTiming t;
    document.AddInfoBlockWithPause(
        tzxturbodata, {t.pilotPulse, t.sync1, t.sync2, t.zeroPulse, t.onePulse, t.pilotPulses, t.lastBits}, pause,
        true);
}

// ---- Builders ----

bool BuildStandardLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                         std::string_view programName, TUserInterface& ui) {
    bytestring loader;
    if (!Tokenize({Colours(10, colour, "CLS"), bytestring("20 LOAD \"" + QuotedName(programName) + "\"")}, tm_48k,
                  loader, ui))
        return false;
    if (!AddProgram(document, loader, {}, 10, loaderName, ui)) return false;
    bytestring starter;
    if (!StarterProgram(starter, ui)) return false;
    return AddProgram(document, starter, {}, 1, programName, ui);
}

bool BuildStandardScreenLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                               std::string_view screenName, std::string_view programName, TUserInterface& ui) {
    bytestring loader;
    if (!Tokenize({Colours(10, colour, "CLS"),
                   bytestring("20 LOAD \"" + QuotedName(screenName) + "\" SCREEN$: INK 7: PAPER 7: LOAD \"" +
                              QuotedName(programName) + "\""),
                   bytestring("30 INK 0")},
                  tm_48k, loader, ui))
        return false;
    if (!AddProgram(document, loader, {}, 10, loaderName, ui)) return false;
    AddTapeScreenHeader(document, screenName, -1);
    if (!AddDataCopy(document, screensblock, kScreenLength, false, -1, LoaderScreen())) return false;
    bytestring starter;
    if (!StarterProgram(starter, ui)) return false;
    return AddProgram(document, starter, {}, 1, programName, ui);
}

// The turbo routine under its code header, both at standard speed.
bool AddTurboRoutine(TSpectrumFile& document) {
    const std::string_view routine = TurboLoadingRoutine();
    AddTapeCodeHeader(document, kTurboRoutineAddress, static_cast<int>(routine.size()), "turboload", -1);
    return AddDataCopy(document, standardblock, static_cast<int>(routine.size()), false, -1, routine);
}

// The starter program as turbo blocks: the header's timing has `headerPause`, the program's 1000.
bool AddTurboStarter(TSpectrumFile& document, std::string_view programName, int headerPause, TUserInterface& ui) {
    bytestring starter;
    if (!StarterProgram(starter, ui)) return false;
    if (!AddTapeProgramHeader(document, static_cast<int>(starter.size()), 0, 1, programName, -1, ui)) return false;
    AddTurboTiming(document, headerPause);
    if (!AddDataCopy(document, programblock, static_cast<int>(starter.size()), false, -1, starter)) return false;
    AddTurboTiming(document, 1000);
    return true;
}

bool BuildTurboLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                      std::string_view programName, TUserInterface& ui) {
    bytestring loader;
    if (!Tokenize({Colours(1, colour, "CLEAR 64035"),
                   bytestring("2 LOAD \"turboload\"CODE: LET l=USR 64036: LOAD \"\"CODE : REM Workaround for bug"),
                   TurboRemLine(3), bytestring("4 LET l=USR 64036: LOAD \"" + QuotedName(programName) + "\"")},
                  tm_48k, loader, ui))
        return false;
    if (!AddProgram(document, loader, {}, 0, loaderName, ui)) return false;
    if (!AddTurboRoutine(document)) return false;
    // The empty code block that line 2 loads.
    AddTapeCodeHeader(document, 0, 1, "", 0);
    AddTurboTiming(document, 0);
    if (!AddDataCopy(document, standardblock, 1, false, -1, std::string_view("\0", 1))) return false;
    AddTurboTiming(document, 0);
    return AddTurboStarter(document, programName, 0, ui);
}

bool BuildTurboScreenLoader(TSpectrumFile& document, int colour, std::string_view loaderName,
                            std::string_view screenName, std::string_view programName, TUserInterface& ui) {
    bytestring loader;
    if (!Tokenize({Colours(1, colour, "CLEAR 64035"), bytestring("2 LOAD \"turboload\"CODE"),
                   bytestring("3 LET l=USR 64036: LOAD \"" + QuotedName(screenName) + "\"SCREEN$: INK 7: PAPER 7"),
                   TurboRemLine(4), bytestring("5 LET l=USR 64036: LOAD \"" + QuotedName(programName) + "\"")},
                  tm_48k, loader, ui))
        return false;
    if (!AddProgram(document, loader, {}, 0, loaderName, ui)) return false;
    if (!AddTurboRoutine(document)) return false;
    AddTapeScreenHeader(document, screenName, -1);
    AddTurboTiming(document, 1000);
    if (!AddDataCopy(document, screensblock, kScreenLength, false, -1, LoaderScreen())) return false;
    AddTurboTiming(document, 1000);
    return AddTurboStarter(document, programName, 1000, ui);
}

bool BuildBetaBasicLoader(TSpectrumFile& document, TLoaderKind kind, std::string_view programName,
                          const TLoaderImages& images, TUserInterface& ui) {
    const TBetaLoader* beta = BetaLoader(kind);
    if (!beta) return false;
    if (const std::string missing = images.MissingImageMessage(kind); !missing.empty()) {
        ui.error(missing);
        return false;
    }
    const bytestring line0 = images.ReadImage(beta->line0);
    std::vector<bytestring> lines;
    const std::vector<const char*>& texts = beta->lines.empty() ? Beta40Lines() : beta->lines;
    for (const char* text : texts) lines.push_back(Format(text, {QuotedName(programName)}));
    bytestring loader;
    if (!Tokenize(lines, tm_48k, loader, ui)) return false;
    // The variables: rt, a number with a two-letter name (101 with the first letter, then the
    // last letter with bit 7 set, then its 5-byte form).
    bytestring variables;
    appendByte(variables, 0xA0 | ('r' & 0x1F));
    appendByte(variables, 't' | 0x80);
    variables += EncodeSpectrumNumber(beta->rt);
    if (!AddProgram(document, line0 + loader, variables, beta->line, beta->headerName, ui, beta->disk)) return false;
    for (const TBetaCode& code : beta->codes) {
        const bytestring image = images.ReadImage(code.image);
        const int length = static_cast<int>(image.size());
        if (beta->disk)
            AddMgtCodeHeader(document, code.start, length, "..", code.name, 0);
        else
            AddTapeCodeHeader(document, code.start, length, code.name, -1);
        if (!AddDataCopy(document, standardblock, length, false, -1, image)) return false;
    }
    // On a disk the starter program starts Beta BASIC itself and then deletes that line.
    std::vector<bytestring> starterLines{StarterRem(1)};
    if (beta->disk) starterLines = {bytestring("1 CLS: RANDOMIZE USR 58419: DELETE 1 TO 1"), StarterRem(2)};
    bytestring starter;
    if (!Tokenize(starterLines, tm_beta3, starter, ui)) return false;
    return AddProgram(document, line0 + starter, {}, 0, programName, ui, beta->disk);
}

bool BuildLoader(TSpectrumFile& document, TLoaderKind kind, const TLoaderImages& images, TUserInterface& ui,
                 std::string_view programName) {
    TSpectrumFile built;
    bool ok = false;
    switch (kind) {
        case lk_standard: ok = BuildStandardLoader(built, 0, kLoaderProgramName, programName, ui); break;
        case lk_standardscreen:
            ok = BuildStandardScreenLoader(built, 0, kLoaderProgramName, kLoaderScreenName, programName, ui);
            break;
        case lk_turbo: ok = BuildTurboLoader(built, 0, kLoaderProgramName, programName, ui); break;
        case lk_turboscreen:
            ok = BuildTurboScreenLoader(built, 0, kLoaderProgramName, kLoaderScreenName, programName, ui);
            break;
        default: ok = BuildBetaBasicLoader(built, kind, programName, images, ui); break;
    }
    if (!ok || built.GetBlockCount() == 0) return false;
    TUpdateBracket bracket(document);
    document.AppendBlocksFrom(built, 0, built.GetBlockCount() - 1);
    return true;
}

}  // namespace qw
