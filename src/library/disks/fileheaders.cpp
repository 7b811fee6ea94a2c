// Headers between the families of tapes and disks, new empty disks, and renaming files.
#include "library/disks/fileheaders.h"

#include <algorithm>
#include <cctype>

#include "common/format.h"
#include "library/disks/diskimage.h"
#include "library/disks/dsk.h"
#include "library/disks/mgt.h"
#include "library/disks/trdos.h"
#include "library/spectrumfile.h"
#include "library/tap.h"

namespace qw {

namespace {

// Stored as param1 for a program without LINE. The TR-DOS and MGT writers treat any value at or
// above it as no autostart.
constexpr int kNoAutostart = 32768;
constexpr int kScreenStart = 16384;
// Written as the start address of every MGT program record.
constexpr int kProgramStart = 23755;  // PROG on a 48K machine

// The parts of a header type: which family, which kind of file and whether it has a LINE.
struct THeaderShape {
    THeaderFamily family = hf_none;
    enum { program, programLine, numbers, characters, bytes, screen } kind = bytes;
};

// The MGT autostart variants share the kinds of their plain types. Any other type gives nothing,
// so ReadFileHeader refuses it.
std::optional<THeaderShape> ShapeOf(blocktypes type) {
    using S = THeaderShape;
    switch (type) {
        case tapeprogramheader: return S{hf_tape, S::program};
        case tapeprogramlineheader: return S{hf_tape, S::programLine};
        case tapenumheader: return S{hf_tape, S::numbers};
        case tapealphaheader: return S{hf_tape, S::characters};
        case tapebyteheader: return S{hf_tape, S::bytes};
        case tapescreensheader: return S{hf_tape, S::screen};
        case mdrprogramheader: return S{hf_microdrive, S::program};
        case mdrprogramlineheader: return S{hf_microdrive, S::programLine};
        case mdrnumheader: return S{hf_microdrive, S::numbers};
        case mdralphaheader: return S{hf_microdrive, S::characters};
        case mdrbyteheader: return S{hf_microdrive, S::bytes};
        case mdrscreensheader: return S{hf_microdrive, S::screen};
        case dskprogramheader: return S{hf_plus3, S::program};
        case dskprogramlineheader: return S{hf_plus3, S::programLine};
        case dsknumheader: return S{hf_plus3, S::numbers};
        case dskalphaheader: return S{hf_plus3, S::characters};
        case dskbyteheader: return S{hf_plus3, S::bytes};
        case dskscreensheader: return S{hf_plus3, S::screen};
        case trdprogramheader: return S{hf_trdos, S::program};
        case trdprogramlineheader: return S{hf_trdos, S::programLine};
        case trdnumheader: return S{hf_trdos, S::numbers};
        case trdalphaheader: return S{hf_trdos, S::characters};
        case trdbyteheader: return S{hf_trdos, S::bytes};
        case trdscreensheader: return S{hf_trdos, S::screen};
        case mgtprogramheader: return S{hf_mgt, S::program};
        case mgtprogramlineheader: return S{hf_mgt, S::programLine};
        case mgtnumheader: return S{hf_mgt, S::numbers};
        case mgtalphaheader: return S{hf_mgt, S::characters};
        case mgtbyteheader:
        case mgtbyteautostartheader: return S{hf_mgt, S::bytes};
        case mgtscreensheader:
        case mgtscreensautostartheader: return S{hf_mgt, S::screen};
        default: return std::nullopt;
    }
}

// The last part of a name with a path ("DIR/NAME").
std::string_view BaseName(std::string_view name) {
    // "GAMES/INTRO" gives "INTRO"; a name without a slash comes back whole.
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// A name as +3DOS keeps it: capitals, and the characters CP/M does not allow in names turned
// into "_".
std::string Plus3Name(std::string_view name) {
    // Trailing blanks are cut first. Inner blanks, control bytes, bytes from 0x7F up and CP/M's
    // reserved characters become "_", so "my game" gives "MY_GAME".
    std::string out(TrimRight(name));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 'a' + 'A');
        if (u <= ' ' || u >= 0x7F || std::string_view("<>,;:=?*[]|/\\\"").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

// Bits 0-4 are the letter's, bit 7 is set for numeric arrays and bits 7 and 6 for character arrays
// (type 2): 'a' (0x61) gives 0x81 as numbers and 0xC1 as characters.
int NameByte(int type, int letter) { return ((letter & 0x1F) | (type == 2 ? 0xC0 : 0x80)) & 0xFF; }

bool IsTapeKind(filetypes kind) { return kind == luntertapefile || kind == tzxfile || kind == pzxfile; }

// Puts the one block of `scratch` in place of block `index`.
void PutInPlace(TSpectrumFile& scratch, TSpectrumFile& document, int index) {
    // Unless the scratch document holds exactly one block, the document is left unchanged.
    if (scratch.GetBlockCount() == 1) scratch.CopyBlockTo(0, document, index);
}

}  // namespace

THeaderFamily HeaderFamilyOf(blocktypes type) {
    // Shaped types are checked first. The ranges below then catch each family's other header types
    // and depend on the order of the blocktypes enumeration.
    if (const auto shape = ShapeOf(type)) return shape->family;
    if (type == tapecustomheader || type == tapebrokenheader) return hf_tape;
    if (type == mdrprintheader) return hf_microdrive;
    if (type >= dskprogramheader && type <= dskheaderless) return hf_plus3;
    if (type >= trdprogramheader && type <= trdprintheader) return hf_trdos;
    // These two format blocks lie inside the MGT range but are not files.
    if (type >= mgtprogramheader && type <= mgtsamfile && type != mgtformat && type != imgformat) return hf_mgt;
    return hf_none;
}

const TBlockArray& AllProgramHeaderTypes() {
    static const TBlockArray types = {tapeprogramheader, tapeprogramlineheader, mdrprogramheader, mdrprogramlineheader,
                                      dskprogramheader,  dskprogramlineheader,  trdprogramheader, trdprogramlineheader,
                                      mgtprogramheader,  mgtprogramlineheader};
    return types;
}

// The MGT and IMG kinds share one family, and unlisted kinds give hf_none.
THeaderFamily HeaderFamilyOfKind(filetypes kind) {
    if (IsTapeKind(kind)) return hf_tape;
    switch (kind) {
        case dskfile: return hf_plus3;
        case trdfile:
        case sclfile:
        case hobetabasicfile:
        case hobetacodefile:
        case hobetadatafile: return hf_trdos;
        case mgtfile:
        case imgfile: return hf_mgt;
        default: return hf_none;
    }
}

std::optional<TFileHeader> ReadFileHeader(const TSpectrumFile& document, int index) {
    blocktypes type;
    std::string params;
    if (!document.GetBlockParams(index, type, params)) return std::nullopt;
    const auto shape = ShapeOf(type);
    if (!shape) return std::nullopt;
    // Fields are numbered from 1; a field that is not an integer makes value empty.
    const auto value = [&](int n) { return ParseInteger(ParamField(params, n)); };
    TFileHeader header;
    header.name = std::string(BaseName(ParamField(params, 1)));
    switch (shape->kind) {
        case THeaderShape::program:
        case THeaderShape::programLine: {
            const bool line = shape->kind == THeaderShape::programLine;
            const auto prog = value(line ? 3 : 2);
            const auto vars = value(line ? 4 : 3);
            const auto autostart = line ? value(2) : std::optional<int>(kNoAutostart);
            if (!prog || !vars || !autostart) return std::nullopt;
            header.type = 0;
            header.length = *prog + *vars;
            header.param1 = *autostart;
            header.param2 = *prog;
            break;
        }
        case THeaderShape::numbers:
        case THeaderShape::characters: {
            const std::string variable = ParamField(params, 2);
            // Only the variable name's first character is used, and an empty name refuses the
            // header.
            const auto length = value(3);
            if (!length || variable.empty()) return std::nullopt;
            header.type = shape->kind == THeaderShape::numbers ? 1 : 2;
            header.length = *length;
            // The name byte goes in the high byte, so a numeric array 'a' gives 0x8100.
            header.param1 = NameByte(header.type, variable[0]) << 8;
            break;
        }
        case THeaderShape::bytes: {
            const auto start = value(2);
            const auto length = value(3);
            if (!start || !length) return std::nullopt;
            // type is not set here, so it keeps TFileHeader's default.
            header.length = *length;
            header.param1 = *start;
            // Only the MGT autostart code type has a fifth field; a missing or bad one gives 0.
            if (type == mgtbyteautostartheader) header.codeAutostart = value(5).value_or(0);
            break;
        }
        case THeaderShape::screen:
            // Every screen gets the fixed length and start, whatever its block says.
            header.length = kScreenLength;
            header.param1 = kScreenStart;
            if (type == mgtscreensautostartheader) header.codeAutostart = value(3).value_or(0);
            break;
    }
    // Every family writes the length as a 16-bit word.
    if (header.length < 0 || header.length > 65535) return std::nullopt;
    return header;
}

bool AppendFileHeader(TSpectrumFile& scratch, THeaderFamily family, const TFileHeader& header) {
    // param1 and param2 are cut to 16 bits. The length is not masked, because ReadFileHeader keeps
    // it within 0..65535.
    const unsigned length = static_cast<unsigned>(header.length);
    const unsigned param1 = static_cast<unsigned>(header.param1 & 0xFFFF);
    const unsigned param2 = static_cast<unsigned>(header.param2 & 0xFFFF);
    switch (family) {
        case hf_tape: {
            bytestring data;
            appendByte(data, static_cast<unsigned>(header.type));
            data += FitText(header.name, 10);
            appendWordLE(data, length);
            appendWordLE(data, param1);
            appendWordLE(data, param2);
            // Type byte, a 10-character name, then length, param1 and param2 as little-endian
            // words, added as one header-flagged record.
            AddTapeRecord(scratch, true, std::move(data), kTapeHeaderFlag, 0, -1);
            break;
        }
        case hf_plus3:
            AppendDskHeader(scratch, DskName11(header.name),
                            MakePlus3Header(header.type, header.length, header.param1, header.param2), "...");
            break;
        case hf_trdos: {
            bytestring record = FitText(header.name, 8);
            // The record holds an 8-character name, the type letter at byte 8 and words at 9, 11
            // and 13.
            record.resize(kTrdRecordSize, '\0');
            int value = 0;
            switch (header.type) {
                case 0:
                    record[8] = 'B';
                    // Length at 9 and program length at 11. The autostart line goes to word 13
                    // only below 32768, otherwise 0.
                    putWordLE(record, 9, length);
                    putWordLE(record, 11, param2);
                    value = header.param1 < kNoAutostart ? header.param1 : 0;
                    break;
                case 1:
                case 2:
                    record[8] = 'D';
                    putWordLE(record, 11, length);
                    // Arrays keep their name byte (param1's high byte) in word 13.
                    value = header.param1 & 0xFF00;
                    break;
                default:
                    // Code files store start at 9 and length at 11, and word 13 stays 0.
                    record[8] = 'C';
                    putWordLE(record, 9, param1);
                    putWordLE(record, 11, length);
                    break;
            }
            putWordLE(record, 13, static_cast<unsigned>(value));
            // The last argument is false only for code files (type 3).
            AppendTrdHeader(scratch, record, header.type != 3);
            break;
        }
        case hf_mgt: {
            bytestring record = FitText(header.name, 10);
            record.resize(kMgtRecordSize, '\0');
            // Code counts as a screen only with kScreenLength bytes at 16384. The MGT type byte is
            // then 7, other code 4, and programs and arrays get their tape type plus one.
            const bool screen = header.type == 3 && header.param1 == kScreenStart && header.length == kScreenLength;
            record[10] = static_cast<char>(header.type == 3 ? (screen ? 7 : 4) : header.type + 1);
            record[14] = static_cast<char>(header.type);
            putWordLE(record, 15, length);
            switch (header.type) {
                case 0:
                    putWordLE(record, 17, kProgramStart);
                    putWordLE(record, 19, param2);
                    // A program with no autostart line gets 0xFFFF.
                    putWordLE(record, 21, header.param1 < kNoAutostart ? param1 : 0xFFFF);
                    break;
                case 1:
                // The array name byte moves down to the low byte.
                case 2: putWordLE(record, 19, param1 >> 8); break;
                default:
                    putWordLE(record, 17, param1);
                    putWordLE(record, 21, static_cast<unsigned>(header.codeAutostart & 0xFFFF));
                    break;
            }
            AppendMgtHeader(scratch, record, header.name);
            break;
        }
        default: return false;
    }
    return true;
}

// Returns false only for a family without a writer. A result of other than one block still returns
// true, and the document is not changed.
bool ReplaceHeader(TSpectrumFile& document, int index, THeaderFamily family, const TFileHeader& header) {
    TSpectrumFile scratch;
    if (!AppendFileHeader(scratch, family, header)) return false;
    PutInPlace(scratch, document, index);
    return true;
}

namespace {

// What makes two files of a family the same file: the directory name, and on TR-DOS disks
// the type letter too. Tapes hold any number of files of one name.
std::string NameKey(THeaderFamily family, std::string_view name, int type) {
    switch (family) {
        // Compared as the capitalised 8.3 display name, so "game.bas" and "GAME.BAS" clash.
        case hf_plus3: return UpperText(DskDisplayName(DskName11(name)));
        // The type letter is part of the key, so a program and a code file of one name can share
        // it.
        case hf_trdos: return FitText(name, 8) + (type == 0 ? "B" : type == 3 ? "C" : "D");
        case hf_mgt: return UpperText(TrimRight(FitText(BaseName(name), 10)));
        default: return {};
    }
}

// A name the family does not hold yet: the name itself, or with a number in place of its end
// (the extension on +3 disks).
std::string UniqueName(THeaderFamily family, const std::string& name, int type, std::vector<std::string>& taken) {
    std::string candidate = name;
    // After 999 numbered tries the last candidate is returned unchecked.
    for (int n = 1; n < 1000; ++n) {
        const std::string key = NameKey(family, candidate, type);
        // An empty key (tape and other families) never clashes. Each accepted key is recorded, so
        // later files in the same pass avoid it.
        if (key.empty() || std::find(taken.begin(), taken.end(), key) == taken.end()) {
            if (!key.empty()) taken.push_back(key);
            return candidate;
        }
        const std::string number = std::to_string(n);
        if (family == hf_plus3) {
            const std::string name11 = DskName11(name);
            // The base stays and the extension becomes a three-digit number, built from the
            // original name each time: "GAME.BAS" gives "GAME.001", then "GAME.002".
            candidate = std::string(TrimRight(name11.substr(0, 8))) + "." + std::string(3 - number.size(), '0') + number;
        } else {
            const std::size_t size = family == hf_trdos ? 8 : 10;
            // The name is fitted to 8 or 10 characters and its end is replaced by the number: with
            // size 8 and n = 12, the first six characters followed by "12".
            candidate = FitText(name, size).substr(0, size - number.size()) + number;
        }
    }
    return candidate;
}

}  // namespace

int ConvertHeaders(TSpectrumFile& document, filetypes kind, int first, int last) {
    const THeaderFamily family = HeaderFamilyOfKind(kind);
    if (family == hf_none) return 0;
    // A last outside the document means up to the end, and a negative first becomes 0.
    if (last < 0 || last >= document.GetBlockCount()) last = document.GetBlockCount() - 1;
    first = std::max(first, 0);
    // The names the disk holds already, so that converted files do not take them again.
    std::vector<std::string> taken;
    // Names of the target family outside the range are reserved first. Those inside are reserved
    // as the loop reaches them, so an earlier file keeps its name and a later one is renumbered.
    for (int i = 0; i < document.GetBlockCount(); ++i)
        if (HeaderFamilyOf(document.GetBlockType(i)) == family && (i < first || i > last))
            if (const auto header = ReadFileHeader(document, i)) taken.push_back(NameKey(family, header->name, header->type));
    int turned = 0;
    TUpdateBracket bracket(document);
    for (int i = first; i <= last; ++i) {
        const blocktypes type = document.GetBlockType(i);
        const THeaderFamily own = HeaderFamilyOf(type);
        auto header = ReadFileHeader(document, i);
        // Headers already of the target family stay as they are, but their names are taken.
        if (own == family) {
            if (header) taken.push_back(NameKey(family, header->name, header->type));
            continue;
        }
        // Non-header blocks, and headers whose fields do not parse, are skipped.
        if (own == hf_none || !header) continue;
        // +3DOS keeps names in capitals; tape names often have blanks inside or none at all.
        if (family == hf_plus3) {
            header->name = Plus3Name(header->name);
            if (header->name.empty()) header->name = "NONAME";
        }
        header->name = UniqueName(family, header->name, header->type, taken);
        if (ReplaceHeader(document, i, family, *header)) ++turned;
    }
    return turned;
}

namespace {

// Whether a format block text names a format of the kind's family.
bool NamesFormatOf(std::string_view format, filetypes kind) {
    switch (HeaderFamilyOfKind(kind)) {
        // A +3 format name must appear in kDskFormatNames, and a TR-DOS one in kTrdDiskTypes.
        case hf_plus3: return IndexOfText(kDskFormatNames, format) >= 0;
        case hf_trdos:
            return std::any_of(kTrdDiskTypes.begin(), kTrdDiskTypes.end(),
                               [&](const TTrdDiskType& t) { return SameText(t.name, format); });
        // The first entry of kMgtFormatNames does not count as an MGT format.
        case hf_mgt: return IndexOfText(kMgtFormatNames, format) >= 1;
        default: return false;
    }
}

bool IsDescriptionBlock(const TSpectrumFile& document, int index) {
    const blocktypes type = document.GetBlockType(index);
    // Volume label, write protection, the common disk info range and, below, a file type block
    // whose first field names a DSK variant.
    if (type == volumelabel || type == writeprotection || (type >= commondiskcreatorinfo && type <= commondiskfatinfo))
        return true;
    if (type != commonfiletypeinfo) return false;
    std::string params;
    blocktypes ignored;
    document.GetBlockParams(index, ignored, params);
    return IndexOfText(kDskVariantNames, Trim(ParamField(params, 1))) >= 0;
}

void RemoveDescription(TSpectrumFile& document) {
    std::vector<int> doomed;
    // Indices are collected first and deleted in one call, so a deletion cannot shift blocks that
    // are still to be tested.
    for (int i = 0; i < document.GetBlockCount(); ++i)
        if (IsDescriptionBlock(document, i)) doomed.push_back(i);
    document.DeleteBlocks(doomed);
}

}  // namespace

bool FitDiskDescription(TSpectrumFile& document, filetypes kind) {
    // For a tape kind, the disk description and the image are removed. False means no description
    // was found and nothing changed.
    if (IsTapeKind(kind)) {
        bool found = false;
        for (int i = 0; i < document.GetBlockCount() && !found; ++i) found = IsDescriptionBlock(document, i);
        if (!found) return false;
        RemoveDescription(document);
        document.FreeDiskImage();
        return true;
    }
    const std::vector<blocktypes> formats = DiskFormatsOfKind(kind);
    if (formats.empty()) return false;
    const int typeIndex = document.FindBlockOfType(0, commondisktypeinfo);
    std::string format;
    if (typeIndex >= 0) {
        blocktypes ignored;
        std::string params;
        document.GetBlockParams(typeIndex, ignored, params);
        format = ParamField(params, 1);
    }
    // For a format of the same family only MGT and IMG can differ; any other family returns false
    // and nothing changes.
    if (typeIndex >= 0 && NamesFormatOf(format, kind)) {
        // MGT and IMG images differ in the order of their tracks only.
        if (HeaderFamilyOfKind(kind) != hf_mgt) return false;
        const int layout = kind == imgfile ? ml_img : ml_mgt;
        // Already the requested layout, so nothing changes.
        if (SameText(format, kMgtFormatNames[static_cast<std::size_t>(layout)])) return false;
        TSpectrumFile scratch;
        scratch.AddInfoBlock(commondisktypeinfo, {kMgtFormatNames[static_cast<std::size_t>(layout)]});
        PutInPlace(scratch, document, typeIndex);
        // A held MGT image takes the new layout so that it matches the replaced block.
        if (auto* image = dynamic_cast<TMGTimage*>(document.DiskImage().get())) image->SetLayout(layout);
        return true;
    }
    // The description of another family (or none): the default format of the kind replaces it.
    RemoveDescription(document);
    TSpectrumFile scratch;
    AppendNewDiskBlocks(scratch, formats.front());
    // The new format blocks go after the leading file type and file info blocks.
    int at = 0;
    while (at < document.GetBlockCount() &&
           (document.GetBlockType(at) == commonfiletypeinfo || document.GetBlockType(at) == commonfileinfo))
        ++at;
    document.InsertDocument(scratch, at);
    // An image is freed unless the old format name was one of this kind's formats.
    if (document.DiskImage() && !NamesFormatOf(format, kind)) document.FreeDiskImage();
    return true;
}

void AdaptToKind(TSpectrumFile& document, filetypes kind) {
    // The description is fitted first, then the headers are converted, both inside one bracket.
    TUpdateBracket bracket(document);
    FitDiskDescription(document, kind);
    ConvertHeaders(document, kind);
}

std::pair<int, int> FileBlockRange(const TSpectrumFile& document, int index) {
    int first = index;
    int last = index;
    const blocktypes type = document.GetBlockType(index);
    if (HeaderFamilyOf(type) == hf_none) {
        document.GetGroupRange(index, first, last);
        return {first, last};
    }
    // An MGT snapshot header is followed by register blocks (reg1info to ldirinfo, and
    // out7ffdinfo) that belong to its file.
    const bool snapshot = type == mgt48ksnapshotheader || type == mgt128ksnapshotheader;
    const int count = document.GetBlockCount();
    int next = index + 1;
    if (snapshot)
        while (next < count && ((document.GetBlockType(next) >= reg1info && document.GetBlockType(next) <= ldirinfo) ||
                                document.GetBlockType(next) == out7ffdinfo))
            ++next;
    // With no body, the range ends at the header or its last register block.
    last = next - 1;
    // The body's whole group joins the range, and last becomes that group's end.
    if (next < count && IsDiskBodyType(document.GetBlockType(next))) {
        int groupFirst = next;
        document.GetGroupRange(next, groupFirst, last);
    }
    if (snapshot)
        while (last + 1 < count && TSpectrumFile::RamPageOfType(document.GetBlockType(last + 1)) >= 0) ++last;
    return {first, last};
}

namespace {

// Matches the display name ignoring case and returns the first match, searching MGT subdirectories
// depth first.
const TCommonDiskFile* FindIn(const TCommonDiskFiles& files, std::string_view name) {
    for (int i = 0; i < files.FileCount(); ++i) {
        const TCommonDiskFile* file = files.GetFile(i);
        if (const auto* dsk = dynamic_cast<const TDSKFile*>(file)) {
            if (SameText(dsk->DisplayName(), name)) return file;
        } else if (const auto* trd = dynamic_cast<const TTRDFile*>(file)) {
            const std::string own(TrimRight(std::string_view(trd->record).substr(0, 8)));
            // A TR-DOS name matches bare or with its type letter, "GAME" or "GAME.B". Deleted
            // entries are skipped.
            if (!trd->deleted() && (SameText(own, name) || SameText(own + "." + trd->record[8], name))) return file;
        } else if (const auto* mgt = dynamic_cast<const TMGTFile*>(file)) {
            if (SameText(mgt->DisplayName(), name)) return file;
            // The subdirectory's own name is tried before its contents.
            if (const auto* sub = dynamic_cast<const TMGTsubdirectory*>(file); sub && sub->directory)
                if (const TCommonDiskFile* inside = FindIn(*sub->directory, name)) return inside;
        }
    }
    return nullptr;
}

}  // namespace

const TCommonDiskFile* FindDiskFile(const TCommonDiskImage& image, std::string_view name) {
    return FindIn(image, name);
}

// ---------------------------------------------------------------------------------------------
// New disks

std::vector<blocktypes> DiskFormatsOfKind(filetypes kind) {
    switch (kind) {
        case dskfile:
            // The first format of each list is the one FitDiskDescription uses.
            return {dskformat_180k_plus3, dskformat_720k_plus3, dskformat_180k_CPCsystem, dskformat_180k_CPCdata};
        case trdfile:
            return {trdformat_ds80tracks, trdformat_ds40tracks, trdformat_ss80tracks, trdformat_ss40tracks};
        case mgtfile: return {mgtformat};
        case imgfile: return {imgformat};
        default: return {};
    }
}

std::string_view DiskFormatCaption(blocktypes format) {
    switch (format) {
        case dskformat_180k_plus3: return "+3 / PCW 180K (single-sided, 40 tracks)";
        case dskformat_720k_plus3: return "+3 / PCW 720K (double-sided, 80 tracks)";
        case dskformat_180k_CPCsystem: return "CPC system format 178K";
        case dskformat_180k_CPCdata: return "CPC data format 178K";
        case trdformat_ds80tracks: return kTrdDiskTypes[0].name;
        case trdformat_ds40tracks: return kTrdDiskTypes[1].name;
        case trdformat_ss80tracks: return kTrdDiskTypes[2].name;
        case trdformat_ss40tracks: return kTrdDiskTypes[3].name;
        case mgtformat: return kMgtFormatNames[ml_mgt];
        case imgformat: return kMgtFormatNames[ml_img];
        default: return {};
    }
}

bool AppendNewDiskBlocks(TSpectrumFile& document, blocktypes format) {
    int dskFormat = -1;
    switch (format) {
        case dskformat_180k_plus3: dskFormat = dskf_pcwsingle; break;
        case dskformat_720k_plus3: dskFormat = dskf_pcwdouble; break;
        case dskformat_180k_CPCsystem: dskFormat = dskf_cpcsystem; break;
        case dskformat_180k_CPCdata: dskFormat = dskf_cpcdata; break;
        default: break;
    }
    if (dskFormat >= 0) {
        TDSKImage image;
        // ForFormat gives a recipe for formats 0-3, so the dereference holds for these four.
        image.Format(*TDSKFormatSpecification::ForFormat(dskFormat));
        document.AddInfoBlock(commondiskcreatorinfo, {kDefaultDiskCreator});
        AppendDiskFormatBlocks(document, image, kDskFormatNames[static_cast<std::size_t>(dskFormat)],
                               kDskVariantNames[dv_extended],
                               static_cast<std::int64_t>(image.DirectoryBlocks()) * image.BlockSize());
        return true;
    }
    if (format >= trdformat_ds80tracks && format <= trdformat_ss40tracks) {
        // Relies on the four TR-DOS format types being consecutive and in kTrdDiskTypes' order.
        const TTrdDiskType& type = kTrdDiskTypes[static_cast<std::size_t>(format - trdformat_ds80tracks)];
        TTRDimage image;
        image.Format(type);
        AppendDiskFormatBlocks(document, image, type.name, {}, kTrdCatalogueSize);
        return true;
    }
    if (format == mgtformat || format == imgformat) {
        const int layout = format == mgtformat ? ml_mgt : ml_img;
        TMGTimage image(layout);
        AppendDiskFormatBlocks(document, image, kMgtFormatNames[static_cast<std::size_t>(layout)], {},
                               kMgtEntries * kMgtEntrySize);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Renaming

bool RenameFile(TSpectrumFile& document, int headerIndex, std::string_view name) {
    blocktypes type;
    std::string params;
    if (!document.GetBlockParams(headerIndex, type, params)) return false;
    bytestring data = document.GetBlockDataString(headerIndex);
    std::vector<std::string> values = SplitParams(params);
    std::string shown;
    switch (HeaderFamilyOf(type)) {
        case hf_tape:
            if (data.size() < kTapeHeaderLength) return false;
            shown = FitText(name, 10);
            // Name bytes 1-10, after the type byte.
            data.replace(1, 10, shown);
            break;
        case hf_plus3: {
            if (data.size() < 12) return false;
            // Base at bytes 0-7 and extension at 9-11, leaving byte 8 of the "NAME    .EXT" record
            // as it is.
            const std::string name11 = DskName11(Plus3Name(name));
            data.replace(0, 8, name11.substr(0, 8));
            data.replace(9, 3, name11.substr(8, 3));
            shown = DskDisplayName(name11);
            break;
        }
        case hf_trdos:
            if (data.size() < kTrdRecordSize) return false;
            shown = FitText(name, 8);
            data.replace(0, 8, shown);
            break;
        case hf_mgt: {
            if (data.size() < kMgtRecordSize) return false;
            shown = FitText(BaseName(name), 10);
            data.replace(0, 10, shown);
            // A file in a subdirectory keeps its path.
            const std::string old = values.empty() ? std::string() : values.front();
            const std::size_t slash = old.rfind('/');
            shown = (slash == std::string::npos ? std::string() : old.substr(0, slash + 1)) + std::string(TrimRight(shown));
            break;
        }
        default: return false;
    }
    // Nothing is written unless there is a first value to replace.
    if (values.empty()) return false;
    values.front() = std::string(TrimRight(shown));
    TFormatArgs args(values.begin(), values.end());
    const auto [description1, description2] = TSpectrumFile::FormatDescription(type, args);
    // The data and both descriptions change within one update.
    TUpdateBracket bracket(document);
    document.SetBlockData(headerIndex, std::move(data));
    document.SetDescription1(headerIndex, description1);
    document.SetDescription2(headerIndex, description2);
    return true;
}

}  // namespace qw
