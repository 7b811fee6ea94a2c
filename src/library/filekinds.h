// File kinds of the library: the kind table with descriptions, categories and extensions,
// recognition of a kind from a file name, and the filter texts of the open and save dialogs.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

enum filetypes : std::uint8_t {
    invalidfile = 0,
    luntertapefile = 1,
    tzxfile = 2,
    pzxfile = 3,
    z80file = 4,
    snafile = 5,
    szxfile = 6,
    zipfile = 7,
    rarfile = 8,
    lzhfile = 9,
    microdrivefile = 10,
    screenfile = 11,
    mltfile = 12,
    iflifile = 13,
    sevfile = 14,
    textfile = 15,
    pokefile = 16,
    bscfile = 17,
    bsdfile = 18,
    basfile = 19,
    chxfile = 20,
    dskfile = 21,
    trdfile = 22,
    sclfile = 23,
    mgtfile = 24,
    imgfile = 25,
    hobetabasicfile = 26,
    hobetacodefile = 27,
    hobetadatafile = 28,
    cswfile = 29,
    chrfile = 30,
    ch8file = 31,
    ch6file = 32,
    ch4file = 33,
    bmpfile = 34,
    giffile = 35,
    jpgfile = 36,
    pngfile = 37,
    warajevotapefile = 38,
    arjfile = 39,
    cabfile = 40,
    lhafile = 41,
    acefile = 42,
    arcfile = 43,
    sltfile = 44,
    achfile = 45,
    sitfile = 46,
    snpfile = 47,
    prgfile = 48,
    zxfile = 49,
    spfile = 50,
    semfile = 51,
    rawfile = 52,
    snxfile = 53,
    qwdfile = 54,
    qwlfile = 55,
    thmfile = 56,
    qwefile = 57,
    ccpfile = 58,
    ccmfile = 59,
    hexfile = 60,
    asmfile = 61,
    tarfile = 62,
    tbzfile = 63,
    tgzfile = 64,
    binaryfile = 65,
    ctilefile = 66,
    btilefile = 67,
    wtilefile = 68,
    bhfile = 69,
    bzfile = 70,
    bz2file = 71,
    encfile = 72,
    gzfile = 73,
    jarfile = 74,
    mbffile = 75,
    mimfile = 76,
    pakfile = 77,
    pk3file = 78,
    pk_file = 79,
    uuefile = 80,
    uufile = 81,
    warfile = 82,
    xxefile = 83,
    zfile = 84,
    zapfile = 85,
    zoofile = 86,
    ztvfile = 87,
    fzxfile = 88,
};

inline constexpr int filetypeCount = 89;

// File categories, numbered as the bits of a category mask. A kind's categories are bits 1 to
// 12; in a mask handed to the filter builder, bit 0 asks for an "All supported files" entry
// first and bit 13 for an "All files" entry last.
enum filecategory : std::uint8_t {
    fc_allsupported = 0,
    fc_snapshot = 1,
    fc_tape = 2,
    fc_diskimage = 3,
    fc_microdrive = 4,
    fc_picture = 5,
    fc_screen = 6,
    fc_characterset = 7,
    fc_basicprogram = 8,
    fc_basin = 9,
    fc_text = 10,
    fc_archive = 11,
    fc_spectrumfile = 12,
    fc_allfiles = 13,
};

inline constexpr int filecategoryCount = 14;

using TCategoryMask = std::uint16_t;

constexpr TCategoryMask CategoryBit(filecategory category) {
    return static_cast<TCategoryMask>(1u << category);
}

// "All supported files", "All snapshot files", ... "All files"; empty out of range.
std::string_view FileCategoryName(filecategory category);

// A set of kinds; bit n is the kind with ordinal n.
using TFileTypeSet = std::bitset<filetypeCount>;

TFileTypeSet FileTypeSet(std::initializer_list<filetypes> kinds);

// One record of the kind table.
struct TFileKind {
    filetypes type;
    std::string_view name;         // identifier, "tzxfile"
    std::string_view description;  // dialog and file-type text, ends with the extensions
    bool supported;                // false for archive kinds that are only listed
    TCategoryMask categories;
    bool loadable;                 // the load dispatcher has a reader for the kind
    bool savable;                  // the save dispatcher has a writer for the kind
    std::array<std::string_view, 3> extensionSlots;  // lower case, no dot; unused slots empty

    bool InCategory(filecategory category) const { return (categories & CategoryBit(category)) != 0; }
    int ExtensionCount() const;
    std::span<const std::string_view> Extensions() const {
        return {extensionSlots.data(), static_cast<std::size_t>(ExtensionCount())};
    }
};

// The record of a kind; the `invalidfile` record for an ordinal out of range.
const TFileKind& FileKind(filetypes kind);

// The extension of the file name part with its dot (".tap"); empty when there is none.
std::string_view FileNameExtension(std::string_view fileName);

// The first kind (in ordinal order) having the file's extension, compared without regard
// to case; `invalidfile` when none has it. So "tap" and "zx" give `luntertapefile`, "dsk"
// gives `dskfile`.
filetypes KindFromFileName(std::string_view fileName);

// True when a kind with the file's extension is a compressed archive.
bool IsArchiveName(std::string_view fileName);

// The start set plus every kind having one of the categories of the mask.
TFileTypeSet KindsOfCategories(const TFileTypeSet& start, TCategoryMask mask);

// "*.*" when the mask asks for all files; otherwise "*.ext" for the extensions of the kinds
// in the set or in the mask's categories, in kind order, without repeats, joined by ";".
std::string KindPatterns(const TFileTypeSet& kinds, TCategoryMask mask);

// Which kinds a filter admits, by their supported flag. sf_any admits every kind.
enum TSupportFilter : std::uint8_t {
    sf_any = 0,
    sf_unsupported = 1,
    sf_supported = 2,
};

// One entry of a dialog filter: the text shown and the patterns, "*.tap;*.blk".
struct TFileFilterEntry {
    std::string description;
    std::string patterns;

    bool operator==(const TFileFilterEntry&) const = default;
};

// The entries of a dialog filter for the kinds in the set or in the mask's categories that
// the support filter admits: "All supported files" (mask bit 0), one entry per category 1 to
// 11 holding more than one of those kinds, one entry per kind, "All files" (mask bit 13).
std::vector<TFileFilterEntry> FileFilterEntries(const TFileTypeSet& kinds, TCategoryMask mask,
                                                TSupportFilter support);

// The same entries as one dialog filter text: description and patterns of every entry,
// all joined by "|".
std::string BuildFileFilter(const TFileTypeSet& kinds, TCategoryMask mask, TSupportFilter support);

// What a file dialog for a kind is set up with: the filter of the supported kinds, the
// 1-based filter index (1 with mask bit 0; else the kind's own entry; else the last entry
// listing one of the kind's extensions; else 1) and the default extension (the kind's first).
struct TFileDialogSetup {
    std::vector<TFileFilterEntry> entries;
    std::string filter;
    int filterIndex = 1;
    std::string defaultExtension;
};

TFileDialogSetup FileDialogSetup(filetypes kind, TCategoryMask mask, const TFileTypeSet& kinds);

}  // namespace qw
