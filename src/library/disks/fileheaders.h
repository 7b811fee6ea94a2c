// Files between tapes and disks: the file header that tape, Microdrive, +3DOS, TR-DOS and MGT
// headers share (type, length, two parameters, a name), the turning of one family's header
// blocks into another's, the format blocks of new empty disks, and renaming a file.
//
// A document read from one kind and written as another (a tape saved as a +3 disk, a disk as a
// tape, an SCL archive as a TRD image) is first adapted: its headers become headers of the
// target's family, and a disk target gets the format blocks of its default format when the
// document has none of its family.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/blocktypes.h"
#include "library/filekinds.h"

namespace qw {

class TCommonDiskFile;
class TCommonDiskImage;
class TSpectrumFile;

enum THeaderFamily : std::uint8_t { hf_none, hf_tape, hf_microdrive, hf_plus3, hf_trdos, hf_mgt };

// The family of a header block type; hf_none for any other type.
THeaderFamily HeaderFamilyOf(blocktypes type);
// The family whose headers a file kind is written with; hf_none for kinds without headers.
THeaderFamily HeaderFamilyOfKind(filetypes kind);
// The program header types of every family, with and without LINE.
const TBlockArray& AllProgramHeaderTypes();

// What every family's program, array, bytes and SCREEN$ header says of its file, in the terms
// of a tape header.
struct TFileHeader {
    std::string name;
    int type = 3;      // 0 program, 1 numeric array, 2 character array, 3 bytes
    int length = 0;
    int param1 = 0;    // program: autostart line (32768 or more: none); array: name byte << 8; bytes: start
    int param2 = 32768;  // program: program length
    int codeAutostart = 0;  // +D bytes: the address the code is started at after loading (0: none)
};

// The file header of a header block; nothing for header kinds that do not convert (custom,
// broken, headerless, print, snapshot and directory headers) and for other blocks.
std::optional<TFileHeader> ReadFileHeader(const TSpectrumFile& document, int index);

// Appends the header block of `family` for the file (the name fitted to the family's field:
// 10 characters on tapes and MGT disks, 8 on TR-DOS disks, "NAME.EXT" on +3 disks). False,
// appending nothing, when the family cannot hold it.
bool AppendFileHeader(TSpectrumFile& document, THeaderFamily family, const TFileHeader& header);

// Replaces the header block at index by the header of `family` for the file, keeping its block
// number. False when the family cannot hold it.
bool ReplaceHeader(TSpectrumFile& document, int index, THeaderFamily family, const TFileHeader& header);

// Turns the headers of other families among blocks first..last (last -1: to the end) into
// headers of the kind's family (names in capitals on +3 disks, where CP/M expects them); the
// number of headers turned.
int ConvertHeaders(TSpectrumFile& document, filetypes kind, int first = 0, int last = -1);

// Makes the document's disk description fit the kind: for a disk kind, format blocks of its
// default format when none of its family are there (an MGT image and an IMG image are one
// family: the format block and a loaded image take the kind's layout); for a tape kind, the
// disk description blocks go. True when something changed.
bool FitDiskDescription(TSpectrumFile& document, filetypes kind);

// Both of the above, before a document is written as the kind.
void AdaptToKind(TSpectrumFile& document, filetypes kind);

// The blocks of the file a block belongs to: a header with its body (the body's whole block
// group; a +D snapshot header also with its register blocks and RAM pages); any other block
// with its block group.
std::pair<int, int> FileBlockRange(const TSpectrumFile& document, int index);

// The file of a loaded disk image with a display name, compared without regard to case (+3
// files "NAME.EXT", TR-DOS files "name" or "name.T" with their type letter, +D files with their
// path); nullptr when none has it.
const TCommonDiskFile* FindDiskFile(const TCommonDiskImage& image, std::string_view name);

// ---- New disks ----

// The formats a new disk of a kind can have, named by the format block types
// (dskformat_180k_plus3, ..., trdformat_ds80tracks, ..., mgtformat, imgformat); the first one
// is the default. Empty for kinds that are no writable disk image.
std::vector<blocktypes> DiskFormatsOfKind(filetypes kind);
// "+3 / PCW 180K (single-sided, 40 tracks)" and so on; empty for other types.
std::string_view DiskFormatCaption(blocktypes format);
// Appends the description blocks of an empty disk of the format: a creator block, the variant
// and the geometry (format blocks) of a freshly formatted image. False for other types.
bool AppendNewDiskBlocks(TSpectrumFile& document, blocktypes format);

// ---- Renaming ----

// Gives the file of a header block a new name: the name bytes of its record and its
// description. The name is fitted to the family (10 characters on tapes and MGT disks, 8 on
// TR-DOS disks, 8.3 on +3 disks). False for blocks that carry no file name.
bool RenameFile(TSpectrumFile& document, int headerIndex, std::string_view name);

}  // namespace qw
