// The attributes of disk files as the file attributes dialog shows and changes them: on +3DOS
// disks the read-only, system and archive flags and the user number, on +D (MGT) disks the
// protected and hidden flags. TR-DOS files have none: their catalogue entry keeps only the
// name, type letter, start, length and place.
//
// The attributes live in the header block's attribute text (its description's Attr value),
// which the disk writers turn into the directory entry: "R", "H" and "A" (or ".") for +3DOS
// files, followed by the user number when it is not 0 ("R.A3"); "R" and "H" for MGT files,
// whose 59-byte record keeps them too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/disks/fileheaders.h"

namespace qw {

class TSpectrumFile;

inline constexpr int kMaxPlus3User = 15;

struct TFileAttributes {
    THeaderFamily family = hf_none;  // hf_plus3, hf_mgt or hf_trdos (no attributes)
    bool readOnly = false;           // +3DOS read-only; MGT protected
    bool system = false;             // +3DOS system (left out of CAT)
    bool archive = false;            // +3DOS archive
    bool hidden = false;             // MGT hidden
    int user = 0;                    // +3DOS user number, 0 to 15
    friend bool operator==(const TFileAttributes&, const TFileAttributes&) = default;
};

// The attributes of an attribute text of the family.
TFileAttributes FileAttributesOfText(THeaderFamily family, std::string_view text);
// The attribute text of attributes.
std::string FileAttributeText(const TFileAttributes& attributes);

// The attributes of a +3DOS, MGT or TR-DOS header block (the last with none set); nothing for
// other blocks.
std::optional<TFileAttributes> ReadFileAttributes(const TSpectrumFile& document, int index);

// Whether the family's files have an attribute.
bool HasReadOnly(THeaderFamily family);
bool HasSystemArchiveAndUser(THeaderFamily family);
bool HasHidden(THeaderFamily family);

// Why block `index` cannot take the attributes (a tape block, a flag the file's family has
// not got, a user number outside 0..15); empty when it can.
std::string CheckFileAttributes(const TSpectrumFile& document, int index, const TFileAttributes& attributes);

// Gives a +3DOS or MGT header block new attributes (its description and, on MGT disks, its
// record). False, changing nothing, when CheckFileAttributes refuses them.
bool ChangeFileAttributes(TSpectrumFile& document, int index, const TFileAttributes& attributes);

}  // namespace qw
