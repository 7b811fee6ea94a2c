// TZX tape images (.tzx, .tsx): the reader, the result codes and messages shared with the
// writer, and the name tables through which TZX values become block parameters.
//
// Every TZX block becomes one block group. A standard-speed record becomes the typed tape
// blocks of the TAP reader; turbo and pure-data records get a joined data addition with their
// timing; list-like blocks (archive info, hardware info, calls, selections, generalized data)
// become a first block followed by joined entries. What a TZX block carries besides raw data
// is kept in the block parameters, so that the writer can build the block again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "library/fileio.h"

namespace qw {

class TSpectrumFile;

// Result codes of the TZX reader and writer; 0 is success.
enum TTzxResult : std::uint8_t {
    tz_ok = 0,
    tz_readerror = 1,
    tz_unexpectedend = 2,
    tz_nodata = 3,
    tz_invalidblocktype = 4,
    tz_invalidheaderlength = 5,
    tz_writeerror = 6,
    tz_invalidblocklength = 7,
    tz_internalerror = 8,
    tz_toomanypulses = 9,
    tz_pulseduration = 10,
    tz_pulserepeats = 11,
    tz_pulsestring = 12,
    tz_cswread = 13,
    tz_cswcompression = 14,
    tz_cswwrite = 15,
    tz_stringlength = 16,
    tz_toomanycalls = 17,
    tz_signallevel = 18,
    tz_toomanyarchiveinfo = 19,
    tz_nopulses = 20,
    tz_archivetoobig = 21,
    tz_toomanyhardware = 22,
    tz_emulationinfo = 23,
    tz_snapshottype = 24,
    tz_badsignature = 25,
    tz_pulsevalue = 26,
    tz_polarity = 27,
    tz_missingsymbol = 28,
    tz_symbolstring = 29,
    tz_symbolindex = 30,
    tz_generalizedblock = 31,
    tz_toomanysyncdefinitions = 32,
    tz_toomanydatadefinitions = 33,
    tz_missingpokes = 34,
    tz_trainermismatch = 35,
    tz_missingtrainer = 36,
    tz_toomanypokes = 37,
    tz_picturetype = 38,
    tz_customid = 39,
    tz_unknownblock = 40,
    tz_additionalinfo = 41,
    tz_toomanysyncsymbols = 42,
    tz_onesyncstream = 43,
    tz_toomanydatasymbols = 44,
    tz_onedatastream = 45,
    tz_toomanyselections = 46,
    tz_toomanyarchiveitems = 47,
    tz_emptysymbol = 48,
    tz_emptystream = 49,
    tz_notenoughsymbols = 50,
    tz_metablock = 51,
};

inline constexpr int kTzxResultCount = 52;

// "File read error!" ... "Invalid meta block!"; empty for 0 and unknown codes.
std::string_view TzxErrorMessage(int code);

// Shown after a load that met block IDs its file version does not define.
inline constexpr std::string_view kTzxVersionMismatchNotice =
    "TZX version mismatch has been detected. That caused blocks to appear as \"Extension rule blocks\". "
    "Please save the file back to disk to correct the version number and to get full access to those blocks";

// ---- File layout ----

inline constexpr std::string_view kTzxSignature = "ZXTape!";  // followed by 1Ah, major, minor
inline constexpr int kTzxEndOfText = 0x1A;
inline constexpr std::size_t kTzxHeaderSize = 10;

// Versions are compared as major * 100 + minor (1.13 is 113, 1.20 is 120, 1.2 is 102).
inline constexpr int TzxVersion(int major, int minor) { return major * 100 + minor; }
inline constexpr int kTzxVersion113 = 113;
inline constexpr int kTzxVersion120 = 120;  // from here block IDs of the newer set are read
inline constexpr int kTzxVersion121 = 121;

// The version text of a file: major and minor as decimal numbers joined by ".".
std::string TzxVersionText(int major, int minor);

// ---- Name tables (the writer compares them without regard to case) ----

inline constexpr std::array<std::string_view, 4> kTzxPolarityTexts = {
    "Opposite as current", "Same as current", "Force low", "Force high"};
inline constexpr std::array<std::string_view, 2> kTzxBitOrderTexts = {"LS bit first", "MS bit first"};
inline constexpr std::array<std::string_view, 2> kTzxBitPositionTexts = {"before the byte", "after the byte"};
inline constexpr std::array<std::string_view, 2> kTzxSignalLevelTexts = {"low", "high"};
inline constexpr std::array<std::string_view, 2> kTzxYesNoTexts = {"No", "Yes"};
inline constexpr std::array<std::string_view, 4> kTzxVideoSyncTexts = {"Normal", "High", "Normal", "Low"};
inline constexpr std::array<std::string_view, 4> kTzxHardwareUseTexts = {
    "runs & could use", "runs & uses", "runs & doesn't use", "doesn't run on"};
inline constexpr std::array<std::string_view, 3> kTzxPictureFormatTexts = {"GIF", "JPG", "BMP"};
inline constexpr std::array<std::string_view, 2> kTzxSnapshotTypeTexts = {"Z80", "SNA"};
inline constexpr std::string_view kTzxUnknownSnapshotText = "unknown";

// MSX files: the header marker bytes and the file type texts of the same index.
inline constexpr std::array<std::uint8_t, 3> kTzxMsxHeaderMarkers = {0xD0, 0xEA, 0xD3};
inline constexpr std::array<std::string_view, 3> kTzxMsxFileTypeTexts = {"binary data", "ASCII text",
                                                                         "tokenized BASIC"};
inline constexpr std::array<std::string_view, 3> kTzxMsxSpeedTexts = {"1200 baud", "2400 baud", "custom speed"};

// Archive info items. Reading takes the first row with an id, writing the first row with a name.
struct TTzxArchiveInfo {
    int id;
    std::string_view name;
    bool alias;                   // a second spelling of the id before it
    std::string_view secondName;  // empty when none
};

inline constexpr std::array<TTzxArchiveInfo, 12> kTzxArchiveInfo = {{
    {0x00, "Title", false, "Game Name"},
    {0x01, "Publisher", false, "Publisher"},
    {0x01, "Software house", true, ""},
    {0x02, "Author", false, "Author(s)"},
    {0x03, "Year", false, "Year"},
    {0x04, "Language", false, "Language"},
    {0x05, "Type", false, "Genre"},
    {0x06, "Price", false, ""},
    {0x07, "Protection", false, "Loader"},
    {0x07, "Loader", true, "Loader"},
    {0x08, "Origin", false, ""},
    {0xFF, "Comment", false, ""},
}};

// The name of an archive info id: the table's first row with it, else "(%2.2x)" of the id.
std::string TzxArchiveName(int id);

// The id of the first row whose name equals `name` without regard to case; -1 when none.
int FindTzxArchiveId(std::string_view name);

// Emulation flags: the value is (flags >> firstBit) AND mask.
struct TTzxEmulationFlag {
    std::string_view name;
    int firstBit;
    int mask;
};

inline constexpr std::array<TTzxEmulationFlag, 9> kTzxEmulationFlags = {{
    {"R register emulation", 0, 1},
    {"LDIR emulation", 1, 1},
    {"Hi-res color emulation", 2, 1},
    {"Video synchronisation", 3, 3},
    {"Fast loading at ROM loader", 5, 1},
    {"Border emulation", 6, 1},
    {"Screen refresh mode", 7, 1},
    {"Playing tape immediately", 8, 1},
    {"Autoload enabled", 9, 1},
}};
inline constexpr std::string_view kTzxVideoSyncFlagName = "Video synchronisation";
inline constexpr std::string_view kTzxScreenRefreshDelayName = "Screen refresh delay";
inline constexpr std::string_view kTzxInterruptFrequencyName = "Interrupt frequency";

// Hardware info: files below version 1.20 use the list of 16 types, newer files the list of
// 17 types, whose id lists extend some of the older ones.
inline constexpr int kTzxHardwareTypes16 = 16;
inline constexpr int kTzxHardwareTypes17 = 17;

// The type count of a list: 16 or 17.
int TzxHardwareTypeCount(bool list17);
// A type's name; empty outside the list.
std::string_view TzxHardwareTypeName(int type, bool list17);
// A type's id names (index = id); empty outside the list.
std::vector<std::string_view> TzxHardwareIdNames(int type, bool list17);
// The type whose name equals `name` without regard to case; -1 when none.
int FindTzxHardwareType(std::string_view name, bool list17);
// The id of `type` whose name equals `name` without regard to case; -1 when none.
int FindTzxHardwareId(int type, std::string_view name, bool list17);
// The three texts a reader gives a hardware entry: type name, id name, use text. A type
// outside the list gives "(%2.2x)" for type and id, an id outside its type's list "(%2.2x)"
// for the id, a use value above 3 "(%2.2x)" for the use.
std::array<std::string, 3> TzxHardwareTexts(int type, int id, int use, bool list17);

// Custom info ids as the writer spells them; the reader compares the trimmed id in upper case.
inline constexpr std::string_view kTzxCustomPokes = "POKEs";
inline constexpr std::string_view kTzxCustomInstructions = "Instructions";
inline constexpr std::string_view kTzxCustomScreen = "Spectrum Screen";
inline constexpr std::string_view kTzxCustomQuillwork = "Quillwork docmnt";
inline constexpr std::string_view kTzxCustomPicture = "Picture";
inline constexpr std::size_t kTzxCustomIdLength = 16;

// What an empty description of a named custom block stands for.
inline constexpr std::string_view kTzxDefaultScreenText = "Loading Screen";
inline constexpr std::string_view kTzxDefaultQuillworkTitle = "Instructions";
inline constexpr std::string_view kTzxDefaultPictureText = "Inlay Card";

// ---- Pulse texts ----

// Runs of equal values as "%d" (one) or "%d *%d" (value and count), joined by ", ".
std::string TzxPulseText(const std::vector<int>& pulses);

// ---- Reading ----

// Reads a TZX file: the file information blocks, a version block, then the blocks of every
// TZX block. With options.collapseGroups each outermost group (21h ... 22h) becomes one
// metablock titled with the group name. Reading stops at the first error; the blocks read
// before stay. The error message is shown when options.showErrors is set; otherwise, with
// showVersionNotice, kTzxVersionMismatchNotice when IDs unknown to the file's version were met.
// versionMismatch (optional) receives whether that happened.
std::uint8_t LoadTzx(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options,
                     bool showVersionNotice, bool* versionMismatch = nullptr);

// The reader of the load dispatcher: the version notice is shown when options.showErrors is set.
std::uint8_t LoadTzx(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// Reads the body of one TZX block with ID `id` from `position` (just after the ID byte) and
// appends its blocks; `version` as TzxVersion gives it. IDs the version does not define are
// kept as tzxexceptionruleblock and set versionMismatch. On success `position` is after the
// block; after a failure it is unspecified.
std::uint8_t ReadTzxBlock(int id, TSpectrumFile& document, std::string_view bytes, std::size_t& position,
                          int version, bool& versionMismatch);

// The make-up of a group of generalized-data blocks, as both tape writers check it before
// writing: `counts` gets the number of blocks of each kind in group order (sync definition,
// sync symbols, sync stream, data definition, data symbols, data stream).
enum TGeneralizedGroupFault : std::uint8_t {
    gf_none,
    gf_notgeneralized,       // a block of another type in the group
    gf_order,                // kinds out of order, or symbols/streams without their definition
    gf_syncdefinitions,      // more than one sync definition
    gf_syncsymbols,          // sync symbols missing or more than 256
    gf_syncstream,           // not exactly one sync stream
    gf_datadefinitions,      // more than one data definition
    gf_datasymbols,          // data symbols missing or more than 256
    gf_datastream,           // not exactly one data stream
};

TGeneralizedGroupFault CheckGeneralizedGroup(const TSpectrumFile& document, int first, int last,
                                             std::array<int, 6>& counts);

}  // namespace qw
