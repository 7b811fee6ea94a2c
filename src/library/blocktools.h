// The work of the block list's tools on a document: writing the byte editor's bytes back into a
// block (with the tape checksum it shows), and composing new header and data blocks from the
// bytes of a file (CODE at an address, a SCREEN$, a BASIC program with its variables, a numbers
// or characters array). Each function changes the document the way a reader would have made
// the blocks, so that a saved file reads back as the window showed it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/userinterface.h"
#include "library/blocktypes.h"
#include "library/disks/fileheaders.h"
#include "library/filekinds.h"

namespace qw {

class TSpectrumFile;

// ---- Bytes of a block ----

// The flag and checksum of the tape record a block is written as, with `bytes` in place of its
// data: the XOR of the flag and every byte of the record (the other parts of a split data block
// included), and for broken blocks the wrong checksum they keep. Nothing for blocks that are
// not written as tape records (and for fragments, which have neither).
struct TRecordChecksum {
    int flag = 0;
    int checksum = 0;  // the right one
    int stored = -1;   // the one a broken block is written with; -1 when it is the right one
};
std::optional<TRecordChecksum> RecordChecksum(const TSpectrumFile& document, int index, std::string_view bytes);

// "Flag FFh, checksum 3Eh", or for a broken block "Flag FFh, stored checksum 11h (right: 3Eh)".
std::string RecordChecksumText(const TRecordChecksum& checksum);

// Whether the byte editor may change the block's bytes: not for disk and cartridge headers,
// whose descriptions are made from their bytes by the disk model, nor for blocks without data.
bool CanEditBlockBytes(const TSpectrumFile& document, int index);

// Gives block `index` new bytes as the byte editor left them. A tape header takes the type and
// description its 17 bytes give (as a reader would make it: other lengths make it a custom
// block with flag 0); other blocks keep their type, and the header before data takes its new
// length. With correctChecksum a broken block becomes the sound block of its flag. Refused, with
// a message, when a header before the block could not announce the new length (65535 bytes at
// most) or the block's bytes cannot be edited.
bool StoreBlockBytes(TSpectrumFile& document, int index, bytestring bytes, bool correctChecksum, TUserInterface& ui);

// Cuts the data after a header again as the analysis after a load would cut it under the
// header as it is now (a program into its program and variables, code into memory areas, or
// nothing); data already cut that way stays as it is. True when the blocks changed.
bool ReanalyseHeaderData(TSpectrumFile& document, int headerIndex);

// ---- Header changer ----

enum THeaderKind : std::uint8_t { hk_program, hk_numbers, hk_characters, hk_bytes, hk_screen };

// What the header changer shows of a header and changes.
struct THeaderFields {
    THeaderKind kind = hk_bytes;
    std::string name;       // 10 characters on tapes and +D disks, 8 on TR-DOS disks, NAME.EXT on +3 disks
    int line = -1;          // program: the autostart line; -1 for none
    int address = 0;        // bytes: where they load (a SCREEN$ at 16384)
    char variable = 'a';    // arrays: the letter the header names
    int length = 0;         // the data's length (a program's with its variables)
    int programLength = 0;  // a program's without its variables
    int codeAutostart = 0;  // +D bytes: the address the code is started at (0: none)
    THeaderFamily family = hf_tape;  // the header's own; ChangeHeader keeps it
};

// The longest name of a family's headers: 10 on tapes and +D disks, 8 on TR-DOS disks, 12
// ("NAME.EXT") on +3 disks.
int HeaderNameLength(THeaderFamily family);

// The family of the headers composed into a file of `kind`: the disk's own on +3, TR-DOS and
// +D disks, a tape header elsewhere.
THeaderFamily ComposedHeaderFamily(filetypes kind);

// Why a name the user typed does not fit the headers of a disk family (8 characters on TR-DOS
// disks, 10 on +D disks, 8, a point and 3 on +3 disks); empty when it fits. Tape names are cut
// to 10 characters, so every name fits a tape.
std::string CheckHeaderName(THeaderFamily family, std::string_view name);
// A name cut to fit the family's headers (a file's name on the computer made a default name).
std::string FitHeaderName(THeaderFamily family, std::string_view name);

// The fields of a program, array, bytes or SCREEN$ header of a tape or of a +3, TR-DOS or +D
// disk; nothing for other blocks (Microdrive cartridges are read only).
std::optional<THeaderFields> ReadHeaderFields(const TSpectrumFile& document, int index);

// The header the changer opens for a selection: the first selected header it handles, or the
// header before a selected data block; -1 when there is none.
int HeaderOfSelection(const TSpectrumFile& document, const std::vector<int>& selection);

// The lengths the data after a header gives: its length and, for a program cut into its
// program and variables, the program's. False when no data follows the header.
bool HeaderDataLengths(const TSpectrumFile& document, int headerIndex, int& length, int& programLength);

// Why the fields cannot be written (a line out of 0..9999, an address out of 0..65535, code
// running past 65535, a variable name that is no letter, lengths out of 0..65535); empty
// when they can. `addressChanged` tells whether the address is the user's new one (an old
// header whose code runs past the end keeps it).
std::string CheckHeaderFields(const THeaderFields& fields, bool addressChanged = true);

// Rewrites the header with the fields (the name fitted to its family) as a reader would make
// it from its bytes; the lengths follow the data after it, which is cut again as a load would
// cut it under the new header. A disk header goes through the disk model: a new name alone
// renames the file, other changes make the header of its family anew with the file's
// attributes. False, changing nothing, after the message of CheckHeaderFields or
// CheckHeaderName or for a block that is no such header.
bool ChangeHeader(TSpectrumFile& document, int index, const THeaderFields& fields, TUserInterface& ui);

// ---- Composing files ----

enum TComposeKind : std::uint8_t {
    ck_code,        // bytes loaded at an address (CODE)
    ck_screen,      // 6912 bytes at 16384 (SCREEN$)
    ck_program,     // a BASIC program with its variables
    ck_numbers,     // a numeric array (DATA a())
    ck_characters,  // a character array (DATA a$())
};

struct TComposedFile {
    TComposeKind kind = ck_code;
    std::string name;          // cut to the header's 10 characters
    int address = 0;           // CODE: where the bytes load
    int line = -1;             // program: the autostart line; -1 for none
    char variable = 'a';       // arrays: the letter the header names
    bytestring data;           // the bytes (program: the program lines; arrays: as DATA saves them)
    bytestring variables;      // program: the variables area after the program
};

// An array of a variables area as a tape keeps it: the bytes after its name and length.
struct TArrayVariable {
    char letter = 'a';
    bool characters = false;
    bytestring data;
};

// The arrays of a variables area in their order; the walk stops at the end marker and at a
// record that runs past the area.
std::vector<TArrayVariable> ArrayVariables(std::string_view variables);

// Takes the data of a file to compose from the bytes of a file on disk: CODE and SCREEN$ the
// bytes as they are; a program the program, the variables and the autostart line of a BAS
// text; an array the array of `file.variable` and the file's kind in a BAS text's variables.
// False, after a message, when the text cannot be read or holds no such array.
bool ReadComposeSource(std::string_view bytes, TComposedFile& file, TUserInterface& ui);

// The longest data block of a file of the kind: 65533 bytes where the file stores tape records
// with a 2-byte length (TAP, TZX), else the 65535 a header can announce.
int MaxComposedLength(filetypes kind);

// Why the file cannot be composed for a file of the kind (too long, an address out of
// 0..65535 or code running past 65535, a screen not 6912 bytes long, a line out of 0..9999, a
// variable name that is no letter); empty when it can.
std::string CheckComposedFile(const TComposedFile& file, filetypes kind);

// Appends the header and data blocks of the file to `blocks` (an empty scratch document), the
// data cut into its parts as the analysis after a load cuts it. False, appending nothing, after
// the message of CheckComposedFile.
bool ComposeFileBlocks(const TComposedFile& file, filetypes kind, TSpectrumFile& blocks, TUserInterface& ui);

// The place new files go before block `index`: the first block of its file (its group, or the
// header before a data block), so that nothing comes between a header and its data or inside a
// group; the end for an index out of range.
int FileInsertPosition(const TSpectrumFile& document, int index);

// The place after the file of block `index`: after its group, and after the data of a header.
int FileInsertPositionAfter(const TSpectrumFile& document, int index);

}  // namespace qw
