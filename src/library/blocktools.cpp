#include "library/blocktools.h"

#include <algorithm>
#include <utility>

#include "basic/bastext.h"
#include "common/format.h"
#include "library/disks/dsk.h"
#include "library/disks/fileattributes.h"
#include "library/disks/fileheaders.h"
#include "library/loaders.h"
#include "library/spectrumfile.h"
#include "library/tap.h"

namespace qw {
namespace {

constexpr int kMaxHeaderLength = 65535;
constexpr int kMaxLine = 9999;
constexpr int kMemoryEnd = 65536;

bool IsTapeHeader(blocktypes type) {
    return (type >= tapeprogramheader && type <= tapescreensheader) || type == tapebrokenheader ||
           type == tapecustomheader;
}

bool IsTapeRecordData(blocktypes type) {
    return (type >= romblock && type <= fragmentblock) || type == extendeddatablock || type == extendedfragmentblock;
}

// Headers whose descriptions the disk and cartridge readers make from their bytes.
bool IsFileSystemHeader(blocktypes type) {
    return type == mdrprintheader || (type >= mdrprogramheader && type <= dskheaderless) ||
           (type >= trdprogramheader && type <= trdprintheader) ||
           (type >= mgtprogramheader && type <= mgtsamfile && type != mgtformat && type != imgformat);
}


// The variable name byte of an array as a variables area and a DATA header keep it.
int ArrayNameByte(char letter, bool characters) { return ((letter - 'a' + 1) & 0x1F) | (characters ? 0xC0 : 0x80); }

int LengthOf(std::string_view bytes) { return static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)); }

}  // namespace

// ---- Bytes of a block ----

std::optional<TRecordChecksum> RecordChecksum(const TSpectrumFile& document, int index, std::string_view bytes) {
    blocktypes type = noblock;
    std::string params;
    if (!document.GetBlockParams(index, type, params)) return std::nullopt;
    TTapeRecordForm form;
    if (TapeRecordForm(type, params, form) != tr_ok || form.raw) return std::nullopt;
    TRecordChecksum result;
    result.flag = form.flag;
    result.stored = form.storedChecksum;
    // The parts of a split data block are one record.
    int first = index;
    int last = index;
    TDataPartRun run;
    if (document.GetDataPartRun(index, run)) {
        first = run.first;
        last = run.last;
    }
    std::uint8_t sum = TapeChecksum(form.flag, bytes);
    for (int i = first; i <= last; ++i)
        if (i != index) sum ^= TapeChecksum(0, document.GetBlockData(i));
    result.checksum = sum;
    return result;
}

std::string RecordChecksumText(const TRecordChecksum& checksum) {
    if (checksum.stored >= 0)
        return Format("Flag %2.2xh, stored checksum %2.2xh (right: %2.2xh)",
                      {checksum.flag, checksum.stored, checksum.checksum});
    return Format("Flag %2.2xh, checksum %2.2xh", {checksum.flag, checksum.checksum});
}

bool CanEditBlockBytes(const TSpectrumFile& document, int index) {
    if (index < 0 || index >= document.GetBlockCount()) return false;
    const blocktypes type = document.GetBlockType(index);
    if (IsFileSystemHeader(type)) return false;
    return document.HasLengthField(index);
}

bool StoreBlockBytes(TSpectrumFile& document, int index, bytestring bytes, bool correctChecksum, TUserInterface& ui) {
    if (!CanEditBlockBytes(document, index)) {
        ui.error("The bytes of this block cannot be changed here");
        return false;
    }
    blocktypes type = noblock;
    std::string params;
    int pause = -1;
    document.GetBlockParams(index, type, params, pause);

    // The header before data announces the data's length in 16 bits.
    const THeaderRef header = IsTapeRecordData(type) ? document.FindHeaderBefore(index) : THeaderRef{};
    if (header.index >= 0) {
        std::int64_t total = static_cast<std::int64_t>(bytes.size());
        TDataPartRun run;
        if (document.GetDataPartRun(index, run))
            for (int i = run.first; i <= run.last; ++i)
                if (i != index) total += document.GetBlockLength(i);
        if (total > kMaxHeaderLength) {
            ui.error(Format("The header before this block announces at most %d bytes, not %d",
                            {kMaxHeaderLength, total}));
            return false;
        }
    }

    TTapeRecordForm form;
    const bool record = TapeRecordForm(type, params, form) == tr_ok && !form.raw;
    const bool broken = record && form.storedChecksum >= 0;
    if (IsTapeHeader(type) || (broken && correctChecksum)) {
        // As a reader would classify the record these bytes make.
        const bool sound = !broken || correctChecksum || form.storedChecksum == TapeChecksum(form.flag, bytes);
        TSpectrumFile scratch;
        AddTapeRecord(scratch, sound, std::move(bytes), form.flag, form.storedChecksum, pause);
        document.ReplaceBlock(index, scratch.GetDescriptor(0), scratch.GetBlockDataString(0));
        if (IsTapeHeader(document.GetBlockType(index))) ReanalyseHeaderData(document, index);
        return true;
    }
    const int oldLength = document.GetBlockLength(index);
    document.SetBlockData(index, std::move(bytes));
    document.UpdateHeaderForData(index, oldLength);
    return true;
}

namespace {

// The group of data blocks right after the group of a header; false when none follows.
bool DataAfterHeader(const TSpectrumFile& document, int headerIndex, int& headerFirst, int& headerLast,
                     int& dataFirst, int& dataLast) {
    if (headerIndex < 0 || headerIndex >= document.GetBlockCount()) return false;
    document.GetGroupRange(headerIndex, headerFirst, headerLast);
    dataFirst = headerLast + 1;
    if (dataFirst >= document.GetBlockCount() || !IsTapeRecordData(document.GetBlockType(dataFirst))) return false;
    int ignored = dataFirst;
    document.GetGroupRange(dataFirst, ignored, dataLast);
    return true;
}

}  // namespace

bool ReanalyseHeaderData(TSpectrumFile& document, int headerIndex) {
    int headerFirst = 0;
    int headerLast = 0;
    int dataFirst = 0;
    int dataLast = 0;
    if (!DataAfterHeader(document, headerIndex, headerFirst, headerLast, dataFirst, dataLast)) return false;

    // The header and its data in a scratch document, the data joined into one block and cut
    // again as a load would.
    TSpectrumFile scratch;
    scratch.AppendBlocksFrom(document, headerFirst, headerLast);
    const int scratchData = scratch.GetBlockCount();
    scratch.AppendBlocksFrom(document, dataFirst, dataLast);
    // Every data part was a standard data block before the analysis cut it.
    if (scratch.IsDataPartRun(scratchData))
        scratch.MergeDataPartRun(scratchData, true);
    else if (scratch.GetBlockType(scratchData) >= romblock && scratch.GetBlockType(scratchData) < standardblock) {
        scratch.SetBlockType(scratchData, standardblock);
        scratch.ResetDescription1(scratchData);
        scratch.SetDescription2(scratchData, "");
    }
    scratch.SetLoadAddress(scratchData, -1);
    scratch.SplitDataBlock(scratchData);

    const auto same = [&] {
        if (scratch.GetBlockCount() - scratchData != dataLast - dataFirst + 1) return false;
        for (int k = 0; k <= dataLast - dataFirst; ++k) {
            const int mine = dataFirst + k;
            const int theirs = scratchData + k;
            if (document.GetBlockType(mine) != scratch.GetBlockType(theirs) ||
                document.GetBlockLength(mine) != scratch.GetBlockLength(theirs) ||
                document.GetLoadAddress(mine) != scratch.GetLoadAddress(theirs))
                return false;
        }
        return true;
    };
    if (same()) return false;
    TSpectrumFile parts;
    parts.AppendBlocksFrom(scratch, scratchData, scratch.GetBlockCount() - 1);
    TUpdateBracket bracket(document);
    for (int i = dataLast; i >= dataFirst; --i) document.DeleteBlock(i);
    document.InsertDocument(parts, dataFirst);
    return true;
}

// ---- Header changer ----

namespace {

constexpr int kTapeHeaderTypeOffset = 0;
constexpr int kTapeHeaderNameOffset = 1;
constexpr int kTapeHeaderLengthOffset = 11;
constexpr int kTapeHeaderParam1Offset = 13;
constexpr int kTapeHeaderParam2Offset = 15;

THeaderKind KindOfHeaderType(int type, int param1, int length) {
    switch (type) {
        case kTapeHeaderProgram: return hk_program;
        case kTapeHeaderNumbers: return hk_numbers;
        case kTapeHeaderCharacters: return hk_characters;
        default: return param1 == kTapeScreenAddress && length == kScreenLength ? hk_screen : hk_bytes;
    }
}

bool IsTapeFileHeader(blocktypes type) { return type >= tapeprogramheader && type <= tapescreensheader; }

// The fields of a file header of any family.
THeaderFields FieldsOf(const TFileHeader& header, THeaderFamily family) {
    THeaderFields fields;
    fields.family = family;
    fields.name = header.name;
    fields.length = header.length;
    fields.kind = KindOfHeaderType(header.type, header.param1, header.length);
    switch (fields.kind) {
        case hk_program:
            fields.line = header.param1 < kTapeNoAutostart ? header.param1 : -1;
            fields.programLength = header.param2;
            break;
        case hk_numbers:
        case hk_characters: fields.variable = static_cast<char>('a' - 1 + ((header.param1 >> 8) & 0x1F)); break;
        default:
            fields.address = header.param1;
            fields.codeAutostart = header.codeAutostart;
            break;
    }
    return fields;
}

// The file header of fields (the name as given).
TFileHeader FileHeaderOf(const THeaderFields& fields) {
    TFileHeader header;
    header.name = fields.name;
    header.length = fields.length;
    switch (fields.kind) {
        case hk_program:
            header.type = kTapeHeaderProgram;
            header.param1 = fields.line >= 0 ? fields.line : kTapeNoAutostart;
            header.param2 = fields.programLength;
            break;
        case hk_numbers:
        case hk_characters: {
            const bool characters = fields.kind == hk_characters;
            header.type = characters ? kTapeHeaderCharacters : kTapeHeaderNumbers;
            header.param1 = ArrayNameByte(fields.variable, characters) << 8;
            break;
        }
        case hk_bytes:
        case hk_screen:
            header.type = kTapeHeaderBytes;
            header.param1 = fields.address;
            header.codeAutostart = fields.codeAutostart;
            break;
    }
    return header;
}

}  // namespace

int HeaderNameLength(THeaderFamily family) {
    switch (family) {
        case hf_trdos: return 8;
        case hf_plus3: return 12;  // NAME.EXT
        default: return 10;
    }
}

THeaderFamily ComposedHeaderFamily(filetypes kind) {
    const THeaderFamily family = HeaderFamilyOfKind(kind);
    return family == hf_none || family == hf_microdrive ? hf_tape : family;
}

std::string CheckHeaderName(THeaderFamily family, std::string_view typed) {
    const std::string_view name = TrimRight(typed);
    const std::string shown(name);
    switch (family) {
        case hf_trdos:
            if (name.size() > 8) return Format("The name \"%s\" is longer than the 8 characters of a TR-DOS file name", {shown});
            break;
        case hf_mgt:
            if (name.size() > 10) return Format("The name \"%s\" is longer than the 10 characters of a +D file name", {shown});
            break;
        case hf_plus3: {
            const std::size_t dot = name.find('.');
            const bool fits = dot == std::string_view::npos
                                  ? name.size() <= 8
                                  : dot <= 8 && name.size() - dot - 1 <= 3 && name.find('.', dot + 1) == std::string_view::npos;
            if (!fits)
                return Format("The name \"%s\" does not fit a +3DOS file name: at most 8 characters, a point and 3 more",
                              {shown});
            break;
        }
        default: break;
    }
    return {};
}

std::string FitHeaderName(THeaderFamily family, std::string_view name) {
    if (family == hf_plus3) return DskDisplayName(DskName11(name));
    return std::string(TrimRight(FitText(name, static_cast<std::size_t>(HeaderNameLength(family)))));
}

std::optional<THeaderFields> ReadHeaderFields(const TSpectrumFile& document, int index) {
    const blocktypes type = document.GetBlockType(index);
    const THeaderFamily family = HeaderFamilyOf(type);
    if (family == hf_tape) {
        // From the bytes, so that a name with control characters in it comes back unchanged.
        if (!IsTapeFileHeader(type)) return std::nullopt;
        const std::string_view bytes = document.GetBlockData(index);
        if (bytes.size() != kTapeHeaderLength) return std::nullopt;
        TFileHeader header;
        header.type = byteAt(bytes, kTapeHeaderTypeOffset);
        header.length = static_cast<int>(getWordLE(bytes, kTapeHeaderLengthOffset));
        header.param1 = static_cast<int>(getWordLE(bytes, kTapeHeaderParam1Offset));
        header.param2 = static_cast<int>(getWordLE(bytes, kTapeHeaderParam2Offset));
        header.name = std::string(TrimRight(bytes.substr(kTapeHeaderNameOffset, 10)));
        return FieldsOf(header, family);
    }
    // Microdrive cartridges are read only.
    if (family == hf_none || family == hf_microdrive) return std::nullopt;
    const std::optional<TFileHeader> header = ReadFileHeader(document, index);
    if (!header) return std::nullopt;
    return FieldsOf(*header, family);
}

int HeaderOfSelection(const TSpectrumFile& document, const std::vector<int>& selection) {
    for (int index : selection)
        if (ReadHeaderFields(document, index)) return index;
    for (int index : selection) {
        if (index <= 0 || index >= document.GetBlockCount() || !IsTapeRecordData(document.GetBlockType(index))) continue;
        int first = index;
        int last = index;
        document.GetGroupRange(index, first, last);
        if (first == 0) continue;
        int header = first - 1;
        document.GetGroupRange(first - 1, header, last);
        if (ReadHeaderFields(document, header)) return header;
    }
    return -1;
}

bool HeaderDataLengths(const TSpectrumFile& document, int headerIndex, int& length, int& programLength) {
    int headerFirst = 0;
    int headerLast = 0;
    int dataFirst = 0;
    int dataLast = 0;
    if (!DataAfterHeader(document, headerIndex, headerFirst, headerLast, dataFirst, dataLast)) return false;
    std::int64_t total = 0;
    std::int64_t program = 0;
    bool parts = false;
    for (int i = dataFirst; i <= dataLast; ++i) {
        const blocktypes type = document.GetBlockType(i);
        if (!IsTapeRecordData(type)) continue;
        const int size = std::max(document.GetBlockLength(i), 0);
        total += size;
        if (type == programblock) {
            program += size;
            parts = true;
        } else if (type == varsblock) {
            parts = true;
        }
    }
    length = static_cast<int>(std::min<std::int64_t>(total, 0x7FFFFFFF));
    if (parts) programLength = static_cast<int>(program);
    return true;
}

std::string CheckHeaderFields(const THeaderFields& fields, bool addressChanged) {
    if (fields.length < 0 || fields.length > kMaxHeaderLength)
        return Format("A header announces 0 to 65535 bytes, not %d", {fields.length});
    switch (fields.kind) {
        case hk_program:
            if (fields.line < -1 || fields.line > kMaxLine)
                return Format("The autostart line %d lies outside 0..9999", {fields.line});
            if (fields.programLength < 0 || fields.programLength > fields.length)
                return Format("The program length %d lies outside 0..%d", {fields.programLength, fields.length});
            break;
        case hk_numbers:
        case hk_characters:
            if (fields.variable < 'a' || fields.variable > 'z') return "An array's name is one letter from a to z";
            break;
        case hk_bytes:
            if (fields.address < 0 || fields.address > kMemoryEnd - 1)
                return Format("The address %d lies outside 0..65535", {fields.address});
            if (addressChanged && fields.address + fields.length > kMemoryEnd)
                return Format("%d bytes from address %d run past the end of the memory (65535)",
                              {fields.length, fields.address});
            break;
        case hk_screen: break;
    }
    if (fields.codeAutostart != 0) {
        if (fields.family != hf_mgt || (fields.kind != hk_bytes && fields.kind != hk_screen))
            return "Only the code and SCREEN$ files of +D disks start by themselves";
        if (fields.codeAutostart < 0 || fields.codeAutostart > kMemoryEnd - 1)
            return Format("The autostart address %d lies outside 0..65535", {fields.codeAutostart});
    }
    return {};
}

namespace {

// A disk header changed through the disk model: a new name alone renames the file (its record
// keeps everything else); other changes make the header of its family anew, which keeps the
// file's attributes.
bool ChangeDiskHeader(TSpectrumFile& document, int index, const THeaderFields& old, const THeaderFields& fields) {
    const std::optional<TFileAttributes> attributes = ReadFileAttributes(document, index);
    TUpdateBracket bracket(document);
    const TFileHeader before = FileHeaderOf(old);
    const TFileHeader after = FileHeaderOf(fields);
    const bool nameOnly = before.type == after.type && before.length == after.length &&
                          before.param1 == after.param1 && before.codeAutostart == after.codeAutostart &&
                          (after.type != kTapeHeaderProgram || before.param2 == after.param2);
    if (nameOnly) {
        if (fields.name != old.name && !RenameFile(document, index, fields.name)) return false;
    } else {
        if (!ReplaceHeader(document, index, fields.family, FileHeaderOf(fields))) return false;
        if (attributes) ChangeFileAttributes(document, index, *attributes);
    }
    ReanalyseHeaderData(document, index);
    return true;
}

}  // namespace

bool ChangeHeader(TSpectrumFile& document, int index, const THeaderFields& wanted, TUserInterface& ui) {
    const std::optional<THeaderFields> old = ReadHeaderFields(document, index);
    if (!old) {
        ui.error("This block is no program, array, bytes or SCREEN$ header");
        return false;
    }
    THeaderFields fields = wanted;
    fields.family = old->family;
    if (fields.kind != hk_bytes && fields.kind != hk_screen) fields.codeAutostart = 0;
    if (const std::string problem = CheckHeaderName(fields.family, fields.name); !problem.empty()) {
        ui.error(problem);
        return false;
    }
    if (fields.family != hf_plus3) fields.name = FitText(fields.name, static_cast<std::size_t>(HeaderNameLength(fields.family)));
    fields.name = std::string(TrimRight(fields.name));
    if (fields.kind == hk_screen) fields.address = kTapeScreenAddress;
    // The lengths follow the data after the header; a program not yet cut keeps the length of
    // its program part the user gave.
    HeaderDataLengths(document, index, fields.length, fields.programLength);
    if (fields.kind == hk_program && old->kind != hk_program && fields.programLength == 0 && wanted.programLength == 0)
        fields.programLength = fields.length;
    const bool addressChanged = fields.kind != old->kind || fields.address != old->address;
    if (const std::string problem = CheckHeaderFields(fields, addressChanged); !problem.empty()) {
        ui.error(problem);
        return false;
    }

    if (fields.family != hf_tape) return ChangeDiskHeader(document, index, *old, fields);

    // The old bytes with the fields put in: what the fields do not say stays as it was.
    bytestring bytes = document.GetBlockDataString(index);
    const auto put = [&](std::size_t offset, int value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    std::string name = fields.name;
    name.resize(10, ' ');
    bytes.replace(kTapeHeaderNameOffset, 10, name);
    put(kTapeHeaderLengthOffset, fields.length);
    switch (fields.kind) {
        case hk_program:
            bytes[kTapeHeaderTypeOffset] = static_cast<char>(kTapeHeaderProgram);
            put(kTapeHeaderParam1Offset, fields.line >= 0 ? fields.line : kTapeNoAutostart);
            put(kTapeHeaderParam2Offset, fields.programLength);
            break;
        case hk_numbers:
        case hk_characters: {
            const bool characters = fields.kind == hk_characters;
            bytes[kTapeHeaderTypeOffset] = static_cast<char>(characters ? kTapeHeaderCharacters : kTapeHeaderNumbers);
            put(kTapeHeaderParam1Offset, ArrayNameByte(fields.variable, characters) << 8);
            if (old->kind != fields.kind) put(kTapeHeaderParam2Offset, kTapeNoAutostart);
            break;
        }
        case hk_bytes:
        case hk_screen:
            bytes[kTapeHeaderTypeOffset] = static_cast<char>(kTapeHeaderBytes);
            put(kTapeHeaderParam1Offset, fields.address);
            if (old->kind != hk_bytes && old->kind != hk_screen) put(kTapeHeaderParam2Offset, kTapeNoAutostart);
            break;
    }
    TSpectrumFile scratch;
    AddTapeRecord(scratch, true, std::move(bytes), kTapeHeaderFlag, 0, document.GetPause(index));
    TUpdateBracket bracket(document);
    document.ReplaceBlock(index, scratch.GetDescriptor(0), scratch.GetBlockDataString(0));
    ReanalyseHeaderData(document, index);
    return true;
}

// ---- Composing files ----

std::vector<TArrayVariable> ArrayVariables(std::string_view variables) {
    std::vector<TArrayVariable> arrays;
    std::size_t p = 0;
    while (p < variables.size()) {
        const unsigned head = byteAt(variables, p);
        if (head == 0x80) break;
        const std::size_t left = variables.size() - p;
        std::size_t size = 0;
        switch (head >> 5) {
            case 2:  // string: name, length, characters
            case 4:  // numeric array: name, length, dimensions, elements
            case 6:  // character array
                if (left < 3) return arrays;
                size = 3 + getWordLE(variables, p + 1);
                break;
            case 3: size = 6; break;  // number with a one-letter name
            case 5: {                 // number with a longer name: its last character has bit 7 set
                std::size_t q = p + 1;
                while (q < variables.size() && (byteAt(variables, q) & 0x80) == 0) ++q;
                size = q + 1 - p + 5;
                break;
            }
            case 7: size = 19; break;  // FOR loop: name, value, limit, step, line, statement
            default: return arrays;
        }
        if (size > left) break;
        if ((head >> 5) == 4 || (head >> 5) == 6) {
            TArrayVariable array;
            array.letter = static_cast<char>('a' + ((head & 0x1F) - 1));
            array.characters = (head >> 5) == 6;
            array.data = bytestring(variables.substr(p + 3, size - 3));
            if ((head & 0x1F) >= 1 && (head & 0x1F) <= 26) arrays.push_back(std::move(array));
        }
        p += size;
    }
    return arrays;
}

bool ReadComposeSource(std::string_view bytes, TComposedFile& file, TUserInterface& ui) {
    if (file.kind == ck_code || file.kind == ck_screen) {
        file.data = bytestring(bytes);
        file.variables.clear();
        return true;
    }
    bytestring program;
    bytestring variables;
    int autostart = -1;
    std::string error;
    if (!BasTextToProgram(bytes, program, variables, autostart, error, ui)) {
        if (!error.empty()) ui.error(error);
        return false;
    }
    if (file.kind == ck_program) {
        file.data = std::move(program);
        file.variables = std::move(variables);
        file.line = autostart;
        return true;
    }
    const bool characters = file.kind == ck_characters;
    for (TArrayVariable& array : ArrayVariables(variables)) {
        if (array.letter != file.variable || array.characters != characters) continue;
        file.data = std::move(array.data);
        file.variables.clear();
        return true;
    }
    ui.error(Format("The variables hold no array %s", {std::string(1, file.variable) + (characters ? "$()" : "()")}));
    return false;
}

int MaxComposedLength(filetypes kind) {
    // A standard-speed record: flag, data and checksum under a 2-byte length.
    if (kind == luntertapefile || kind == tzxfile) return static_cast<int>(TapeLargestRecord(1) - 2);
    return kMaxHeaderLength;
}

std::string CheckComposedFile(const TComposedFile& file, filetypes kind) {
    const std::int64_t length =
        static_cast<std::int64_t>(file.data.size()) + (file.kind == ck_program ? file.variables.size() : 0);
    const int most = MaxComposedLength(kind);
    const THeaderFamily family = HeaderFamilyOfKind(kind);
    if (std::string problem = CheckHeaderName(family, file.name); !problem.empty()) return problem;
    if (length > most && (family == hf_plus3 || family == hf_trdos || family == hf_mgt))
        return Format("The data is %d bytes long; a disk file's header announces at most %d bytes", {length, most});
    if (length > most)
        return Format("The data is %d bytes long; a tape block holds at most %d bytes", {length, most});
    switch (file.kind) {
        case ck_code:
            if (file.address < 0 || file.address > kMemoryEnd - 1)
                return Format("The address %d lies outside 0..65535", {file.address});
            if (file.address + length > kMemoryEnd)
                return Format("%d bytes from address %d run past the end of the memory (65535)",
                              {length, file.address});
            break;
        case ck_screen:
            if (length != kScreenLength)
                return Format("A SCREEN$ is %d bytes long, this data %d bytes", {kScreenLength, length});
            break;
        case ck_program:
            if (file.line < -1 || file.line > kMaxLine)
                return Format("The autostart line %d lies outside 0..9999", {file.line});
            break;
        case ck_numbers:
        case ck_characters:
            if (file.variable < 'a' || file.variable > 'z')
                return "An array's name is one letter from a to z";
            break;
    }
    return {};
}

bool ComposeFileBlocks(const TComposedFile& file, filetypes kind, TSpectrumFile& blocks, TUserInterface& ui) {
    if (const std::string problem = CheckComposedFile(file, kind); !problem.empty()) {
        ui.error(problem);
        return false;
    }
    const int length = LengthOf(file.data);
    TFileHeader header;
    header.name = file.name;
    header.length = length;
    switch (file.kind) {
        case ck_code:
            header.type = kTapeHeaderBytes;
            header.param1 = file.address;
            break;
        case ck_screen:
            header.type = kTapeHeaderBytes;
            header.param1 = kTapeScreenAddress;
            break;
        case ck_program:
            header.type = kTapeHeaderProgram;
            header.length = length + LengthOf(file.variables);
            header.param1 = file.line >= 0 ? file.line : kTapeNoAutostart;
            header.param2 = length;
            break;
        case ck_numbers:
        case ck_characters: {
            const bool characters = file.kind == ck_characters;
            header.type = characters ? kTapeHeaderCharacters : kTapeHeaderNumbers;
            header.param1 = ArrayNameByte(file.variable, characters) << 8;
            break;
        }
    }
    // The header of the file's family: a tape's, or a disk's of the kind.
    const THeaderFamily family = ComposedHeaderFamily(kind);
    TUpdateBracket bracket(blocks);
    if (!AppendFileHeader(blocks, family, header)) return false;
    bytestring data = file.data;
    if (file.kind == ck_program) data += file.variables;
    AddTapeRecord(blocks, true, std::move(data), kTapeDataFlag, 0, -1);
    // The data as the analysis after a load cuts it: a program into its program and variables,
    // code into the memory areas it fills.
    blocks.SplitDataBlocks(false);
    return true;
}

namespace {

// The blocks of the file block `index` belongs to: its group, with the header before it for
// data and with the data after it for a header.
std::pair<int, int> FileOfBlock(const TSpectrumFile& document, int index) {
    int first = index;
    int last = index;
    document.GetGroupRange(index, first, last);
    int other = first;
    if (first > 0 && IsTapeRecordData(document.GetBlockType(first))) {
        int ignored = first;
        document.GetGroupRange(first - 1, other, ignored);
        const blocktypes type = document.GetBlockType(other);
        if (IsTapeHeader(type) || IsFileSystemHeader(type)) return {other, last};
    }
    const blocktypes type = document.GetBlockType(first);
    if ((IsTapeHeader(type) || IsFileSystemHeader(type)) && last + 1 < document.GetBlockCount() &&
        IsTapeRecordData(document.GetBlockType(last + 1)))
        document.GetGroupRange(last + 1, other, last);
    return {first, last};
}

}  // namespace

int FileInsertPosition(const TSpectrumFile& document, int index) {
    if (index < 0 || index >= document.GetBlockCount()) return document.GetBlockCount();
    return FileOfBlock(document, index).first;
}

int FileInsertPositionAfter(const TSpectrumFile& document, int index) {
    if (index < 0 || index >= document.GetBlockCount()) return document.GetBlockCount();
    return FileOfBlock(document, index).second + 1;
}

}  // namespace qw
