// +3 and CPC disk images: the container reader and writer, the disk specification, the +3DOS
// directory, and the turning of +3DOS files into blocks and back.
#include "library/disks/dsk.h"

#include <algorithm>
#include <map>
#include <new>

#include "library/bytecursor.h"
#include "common/format.h"
#include "library/disks/fileattributes.h"
#include "library/spectrumfile.h"

namespace qw {

namespace {

// Caps the total sector data kept for one track. Once a track's sectors reach it, each later
// sector is cut to what remains, possibly to nothing, and the image is marked corrupt.
constexpr std::size_t kDskLargestTrackData = 32768;
// A larger track count in the disk information block only sets the corrupt flag. The reader still
// builds and reads that many tracks.
constexpr int kMaxTracksPerSide = 204;
// A directory slot whose first byte has this value is free. Place writes it into the slots it
// frees, and ReadDirectory tests 16-byte runs of it to spot a specification record sitting in slot
// 0.
constexpr std::uint8_t kFreeEntry = 0xE5;
constexpr std::uint8_t kLabelEntry = 0x20;
// When these exact bytes sit at offset 16 of the information block, they become the creator text
// instead of the usual 14-byte field at offset 34.
constexpr std::string_view kDu54Creator = "Disk Image (DU54)\r\n";
// Directory entries count a file's length in records of this size. Byte 13 of the last entry gives
// how many bytes of its final record are used.
constexpr int kRecordSize = 128;
// A program header whose autostart field is at or above this value has no autostart line.
// DskHeaderOf then chooses dskprogramheader, and Collect writes this value back for that kind.
constexpr int kNoAutostart = 32768;
// A bytes header loading here, with exactly kScreenLength bytes, is shown as a screen instead of
// as plain bytes.
constexpr int kScreenStart = 16384;

// Tests the prefix without reading past the end of a short text, so signature checks on truncated
// input simply fail.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A text field of a fixed size up to its first NUL, blanks trimmed at the end.
std::string FieldText(std::string_view field) {
    // find gives npos when there is no NUL, and taking the min with the size then keeps the whole
    // field. For example, "ABC\0xy" becomes "ABC".
    field = field.substr(0, std::min(field.find('\0'), field.size()));
    return std::string(TrimRight(field));
}

// ---- The container ----

// Reads the disk information block and the track blocks in file order.
class TDskContainerReader {
public:
    // Holds references to the image and to the byte buffer, so both must outlive the reader. in_
    // walks the file in order, while bytes_ keeps the whole buffer for the signature test made
    // before any size check.
    TDskContainerReader(TDSKImage& image, std::string_view bytes) : image_(image), in_(bytes), bytes_(bytes) {}

    // Returns a dr_ code. It fills the image's disk, variant, creator and corrupt flag; a non-zero
    // code leaves the disk holding whatever tracks were read before the failure.
    std::uint8_t Read();

private:
    std::uint8_t DiskInformation();
    std::uint8_t TrackBlock(TDSKTrack& track, std::size_t blockSize);
    void Sector(TByteCursor& info, TByteCursor& data, TDSKTrack& track, std::size_t& total);

    TDSKImage& image_;
    TByteCursor in_;
    std::string_view bytes_;
    // Track and side counts come from bytes 48 and 49 of the information block, and the standard
    // track size from bytes 50-51. Sides are clamped to 2, but tracks are not clamped.
    int tracks_ = 0;
    int sides_ = 0;
    unsigned standardTrackSize_ = 0;
    // A view into the information block from byte 52, with one byte per track in 256-byte units.
    // Extended images use it to size each track block.
    std::string_view trackSizes_;
};

// Reads the information block, sizes the grid to sides by tracks, then consumes track blocks in
// file order: track 0 side 0, track 0 side 1, track 1 side 0, and so on. This is the same order as
// the extended table's index t * sides + s.
std::uint8_t TDskContainerReader::Read() {
    if (const std::uint8_t code = DiskInformation()) return code;
    image_.disk.sides.assign(static_cast<std::size_t>(sides_), TDSKSide{});
    for (auto& side : image_.disk.sides) side.tracks.assign(static_cast<std::size_t>(tracks_), TDSKTrack{});
    for (int t = 0; t < tracks_; ++t) {
        for (int s = 0; s < sides_; ++s) {
            std::size_t size = standardTrackSize_;
            if (image_.variant == dv_extended) {
                const std::size_t entry = static_cast<std::size_t>(t * sides_ + s);
                // Example: on a two-sided disk, track 3 side 1 is table entry 7, and a byte of 19
                // there gives 4864 bytes. An entry past the end of the table reads as size 0,
                // which means unformatted.
                size = entry < trackSizes_.size() ? std::size_t{byteAt(trackSizes_, entry)} * 256 : 0;
            }
            TDSKTrack& track = image_.disk.sides[static_cast<std::size_t>(s)].tracks[static_cast<std::size_t>(t)];
            // Set even for unformatted tracks, so every grid cell carries its logical track
            // number.
            track.logicalTrack = t;
            // Zero-sized tracks take no bytes from the file and keep present false. Serialise then
            // leaves them out of extended images.
            if (size == 0) continue;  // not formatted
            // A missing or malformed track block ends the load with its code. The tracks read so
            // far stay in the image.
            if (const std::uint8_t code = TrackBlock(track, size)) return code;
        }
    }
    // Truncations and out-of-range counts do not stop the read. They only set corrupt, which turns
    // an otherwise complete load into dr_corrupt.
    return image_.corrupt ? dr_corrupt : dr_ok;
}

std::uint8_t TDskContainerReader::DiskInformation() {
    // The signature is tested before the size of the block, so a short file that starts with a
    // known signature gives dr_readerror, not dr_unknownformat.
    if (StartsWith(bytes_, "MV - CPC"))
        image_.variant = dv_standard;
    else if (StartsWith(bytes_, "EXTENDED CPC DSK File"))
        image_.variant = dv_extended;
    else
        return dr_unknownformat;
    if (!in_.Has(kDskInfoSize)) return dr_readerror;
    const std::string_view info = in_.Take(kDskInfoSize);
    image_.creator = info.substr(16, kDu54Creator.size()) == kDu54Creator ? FieldText(kDu54Creator)
                                                                          : FieldText(info.substr(34, 14));
    // tracks_ comes from a single byte, so it can be at most 255.
    tracks_ = byteAt(info, 48);
    sides_ = byteAt(info, 49);
    standardTrackSize_ = getWordLE(info, 50);
    if (tracks_ > kMaxTracksPerSide) image_.corrupt = true;
    if (sides_ > 2) {
        image_.corrupt = true;
        sides_ = 2;
    }
    // The extended track table runs from byte 52 to the end of the block.
    trackSizes_ = info.substr(52);
    // With a table too short for every track, the missing entries later read as unformatted tracks
    // and the image is flagged.
    if (image_.variant == dv_extended && static_cast<std::size_t>(tracks_ * sides_) > trackSizes_.size())
        image_.corrupt = true;
    return dr_ok;
}

// Always consumes blockSize bytes, or all that is left, so the next track block starts at its own
// offset even when only part of this block is kept.
std::uint8_t TDskContainerReader::TrackBlock(TDSKTrack& track, std::size_t blockSize) {
    if (!in_.Has(blockSize)) {
        // A truncated last block shrinks to the bytes left in the file and marks the image
        // corrupt.
        blockSize = in_.Left();
        image_.corrupt = true;
    }
    std::size_t readSize = blockSize;
    // Only the first kDskLargestTrackBlock bytes of an oversized block are kept. The Skip below
    // moves past the rest so that the following tracks stay aligned.
    if (readSize > kDskLargestTrackBlock) {
        readSize = kDskLargestTrackBlock;
        image_.corrupt = true;
    }
    const std::string_view block = in_.Take(readSize);
    in_.Skip(blockSize - readSize);
    // A block too small for its information header, or without the track signature, ends the load
    // with dr_imagesize.
    if (block.size() < kDskTrackInfoSize || !StartsWith(block, kDskTrackSignature)) return dr_imagesize;

    // The cursor covers only the track information header, starting past the 16-byte signature.
    // The eight fixed fields are read first, then 8-byte sector entries.
    TByteCursor info(block.substr(0, kDskTrackInfoSize), 16);
    track.present = true;
    track.trackNumber = static_cast<int>(info.Byte());
    track.sideNumber = static_cast<int>(info.Byte());
    track.dataRate = static_cast<std::uint8_t>(info.Byte());
    track.recordingMode = static_cast<std::uint8_t>(info.Byte());
    // The track's size code sets the cap on every sector's kept data in Sector.
    track.sectorSize = DskSectorSizeOfCode(static_cast<int>(info.Byte()));
    std::size_t count = info.Byte();
    track.gap3 = static_cast<std::uint8_t>(info.Byte());
    track.filler = static_cast<std::uint8_t>(info.Byte());
    // Each sector entry takes 8 bytes. If the header cannot hold count entries, count drops to the
    // number that fit.
    if (!info.Has(8 * count)) {
        count = info.Left() / 8;
        image_.corrupt = true;
    }
    // Sector data follow the information header back to back, in the same order as the sector
    // entries.
    TByteCursor data(block, kDskTrackInfoSize);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Sector(info, data, track, total);
        // Records the file position of the sector, which BuildLogicalOrder falls back on when IDs
        // are not contiguous.
        track.sectors.back().index = static_cast<int>(i);
    }
    return dr_ok;
}

// One sector information entry (C, H, R, N, ST1, ST2, length) and its data.
void TDskContainerReader::Sector(TByteCursor& info, TByteCursor& data, TDSKTrack& track, std::size_t& total) {
    // The kept length is the stored length, capped first by the track's sector size and then by
    // what remains of kDskLargestTrackData. The uncapped stored length is then skipped past, so
    // the next sector's data start where the file puts them.
    TDSKSector sector;
    sector.c = static_cast<std::uint8_t>(info.Byte());
    sector.h = static_cast<std::uint8_t>(info.Byte());
    sector.r = static_cast<std::uint8_t>(info.Byte());
    sector.n = static_cast<std::uint8_t>(info.Byte());
    sector.st1 = static_cast<std::uint8_t>(info.Byte());
    sector.st2 = static_cast<std::uint8_t>(info.Byte());
    const unsigned lengthWord = info.Word();
    std::size_t stored = 0;
    if (image_.variant == dv_extended) {
        // Only extended images record a per-sector length, and only they keep it in storedLength.
        sector.storedLength = static_cast<int>(lengthWord);
        stored = lengthWord;
    } else {
        // Standard images derive the length from N when N is at most 6, otherwise from the track's
        // size code. For example, N = 2 gives 512.
        stored = static_cast<std::size_t>(sector.n <= 6 ? DskSectorSizeOfCode(sector.n) : track.sectorSize);
    }
    std::size_t length = stored;
    if (length > static_cast<std::size_t>(track.sectorSize)) {
        length = static_cast<std::size_t>(track.sectorSize);
        image_.corrupt = true;
    }
    // Example: with 32512 bytes already kept, a 512-byte sector keeps only 256 bytes.
    if (total + length > kDskLargestTrackData) {
        length = kDskLargestTrackData - total;
        image_.corrupt = true;
    }
    // When the block runs out, the remaining bytes are kept and padded with NULs up to the
    // expected length. The sector therefore still has its full size.
    if (!data.Has(length)) {
        sector.data.assign(data.Take(data.Left()));
        sector.data.resize(length, '\0');
        image_.corrupt = true;
    } else {
        sector.data.assign(data.Take(length));
    }
    data.Skip(stored - length);
    total += length;
    track.sectors.push_back(std::move(sector));
}

// ---- Header records ----

void AttributesFromText(std::string_view text, TDSKFile& file) {
    // Parses attribute text of the +3 family. Only the read-only, system and archive flags and the
    // user number are copied.
    const TFileAttributes attributes = FileAttributesOfText(hf_plus3, text);
    file.readOnly = attributes.readOnly;
    file.system = attributes.system;
    file.archive = attributes.archive;
    file.user = attributes.user;
}

// The user number, the name and the attribute flags (bit 7 of the extension bytes) of a file
// into a directory entry.
void PutNameAndAttributes(bytestring& entry, const TDSKFile& file) {
    // The entry must hold at least 12 bytes. Byte 0 is the user number and bytes 1-11 hold the
    // name.
    entry[0] = static_cast<char>(file.user);
    // Clears bit 7 of all 11 name bytes first, so the three flags come only from the file's
    // booleans. Bytes 9, 10 and 11 are the extension characters that carry them.
    for (std::size_t i = 0; i < 11; ++i) entry[1 + i] = static_cast<char>(file.name[i] & 0x7F);
    if (file.readOnly) entry[9] = static_cast<char>(entry[9] | 0x80);
    if (file.system) entry[10] = static_cast<char>(entry[10] | 0x80);
    if (file.archive) entry[11] = static_cast<char>(entry[11] | 0x80);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Small pieces

int DskSectorSizeOfCode(int code) {
    // Negative codes give 128. Codes 0 to 5 give 128 << code, for example 0 gives 128, 2 gives 512
    // and 5 gives 4096. Anything above 5 gives 6144.
    if (code < 0) return 128;
    return code <= 5 ? 128 << code : 6144;
}

// Returns the smallest code whose size is at least size. For example, 600 gives 3 (1024), and
// sizes above 4096 give 6.
int DskCodeOfSectorSize(int size) {
    for (int code = 0; code < 6; ++code)
        if (DskSectorSizeOfCode(code) >= size) return code;
    return 6;
}

// Serves as the slot width for every sector of the track in BuildLogicalOrder. A track without
// sectors gives 0.
int TDSKTrack::LargestSector() const {
    int largest = 0;
    for (const TDSKSector& s : sectors) largest = std::max(largest, static_cast<int>(s.data.size()));
    return largest;
}

// Sums the kept data of all sectors. Serialise sizes track blocks from it.
int TDSKTrack::DataSize() const {
    int size = 0;
    for (const TDSKSector& s : sectors) size += static_cast<int>(s.data.size());
    return size;
}

// Builds the 16-byte specification record. Sizes are stored as the smallest shift with 128 <<
// shift at least the size, capped at 8: 512 gives 2 and 1024 gives 3. Bytes 10 to 14 stay zero.
bytestring TDSKSpecification::Bytes() const {
    bytestring bytes(16, '\0');
    int sizeShift = 0;
    while ((128 << sizeShift) < sectorSize && sizeShift < 8) ++sizeShift;
    int blockShift = 0;
    while ((128 << blockShift) < blockSize && blockShift < 8) ++blockShift;
    bytes[0] = static_cast<char>(format);
    // Sidedness goes into the low two bits and the double-track flag into bit 7, which FromBytes
    // reads back.
    bytes[1] = static_cast<char>((sidedness & 3) | (doubleTrack ? 0x80 : 0));
    bytes[2] = static_cast<char>(tracksPerSide);
    bytes[3] = static_cast<char>(sectorsPerTrack);
    bytes[4] = static_cast<char>(sizeShift);
    bytes[5] = static_cast<char>(reservedTracks);
    bytes[6] = static_cast<char>(blockShift);
    bytes[7] = static_cast<char>(directoryBlocks);
    bytes[8] = static_cast<char>(rwGap);
    bytes[9] = static_cast<char>(formatGap);
    bytes[15] = static_cast<char>(fiddle);
    return bytes;
}

// Both DetectFormat and ReadDirectory use this test to decide whether the first sector holds a
// specification record. Anything too short or with a field out of range gives nullopt.
std::optional<TDSKSpecification> TDSKSpecification::FromBytes(std::string_view bytes) {
    if (bytes.size() < 16) return std::nullopt;
    const int format = byteAt(bytes, 0);
    const int sidedness = byteAt(bytes, 1) & 3;
    const int sizeShift = byteAt(bytes, 4);
    const int blockShift = byteAt(bytes, 6);
    // Sectors up to 512 bytes, blocks up to 2048.
    if (format >= 4 || sidedness >= 3 || sizeShift > 2 || blockShift > 4) return std::nullopt;
    TDSKSpecification spec;
    spec.format = format;
    spec.sidedness = sidedness;
    spec.doubleTrack = (byteAt(bytes, 1) & 0x80) != 0;
    spec.tracksPerSide = byteAt(bytes, 2);
    spec.sectorsPerTrack = byteAt(bytes, 3);
    // The shift turns back into a size, for example 2 into 512. Blocks work the same way: shift 3
    // gives 1024.
    spec.sectorSize = 128 << sizeShift;
    spec.reservedTracks = byteAt(bytes, 5);
    spec.blockSize = 128 << blockShift;
    spec.directoryBlocks = byteAt(bytes, 7);
    spec.rwGap = byteAt(bytes, 8);
    spec.formatGap = byteAt(bytes, 9);
    spec.fiddle = byteAt(bytes, 15);
    return spec;
}

std::string TDSKFile::DisplayName() const {
    // name holds 11 bytes, which are viewed as characters without a copy.
    return DskDisplayName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

std::string TDSKFile::AttributeText() const {
    TFileAttributes attributes;
    attributes.family = hf_plus3;
    attributes.readOnly = readOnly;
    attributes.system = system;
    attributes.archive = archive;
    attributes.user = user;
    return FileAttributeText(attributes);
}

// Starts from the default recipe and overrides per format. An unknown format gives nullopt, which
// Parameters turns into dr_formatblock.
std::optional<TDSKFormatSpecification> TDSKFormatSpecification::ForFormat(int format) {
    TDSKFormatSpecification recipe;
    recipe.format = format;
    switch (format) {
        case dskf_pcwsingle: return recipe;
        case dskf_assumed:
            // No specification is written into the first sector, so DetectFormat later has to go
            // by the first sector ID.
            recipe.writeSpecification = false;
            return recipe;
        case dskf_cpcsystem:
            // Uses the sector ID and reserved-track count that DetectFormat assigns to
            // dskf_cpcsystem when no specification record is accepted.
            recipe.firstSectorId = 0x41;
            recipe.reservedTracks = 2;
            return recipe;
        case dskf_cpcdata:
            // Likewise matches DetectFormat's fallback for dskf_cpcdata: first ID 0xC1 and no
            // reserved tracks.
            recipe.firstSectorId = 0xC1;
            recipe.reservedTracks = 0;
            return recipe;
        case dskf_pcwdouble:
            recipe.sides = 2;
            recipe.sidedness = 1;
            recipe.tracks = 80;
            recipe.blockSize = 2048;
            recipe.directoryBlocks = 4;
            return recipe;
        default: return std::nullopt;
    }
}

// Splits at the last dot and fits the base to 8 characters and the extension to 3. "A.B.C" gives
// base "A.B" and extension "C"; with no dot, the whole name is the base.
std::string DskName11(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    return FitText(base, 8) + FitText(extension, 3);
}

// Reverses DskName11 for display. Both parts lose trailing blanks, and the dot appears only when
// the extension is not empty. "HELLO   BAS" gives "HELLO.BAS".
std::string DskDisplayName(std::string_view name11) {
    std::string base(TrimRight(name11.substr(0, std::min<std::size_t>(8, name11.size()))));
    const std::string_view extension = TrimRight(name11.size() > 8 ? name11.substr(8, 3) : std::string_view{});
    if (!extension.empty()) base += "." + std::string(extension);
    return base;
}

// Sums bytes 0-126 and keeps the low 8 bits. A valid header has this value in byte 127.
std::uint8_t Plus3Checksum(std::string_view header) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127 && i < header.size(); ++i) sum += byteAt(header, i);
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// Returns a 128-byte header. Bytes 11-14 hold the whole file length including the header, 15 the
// type, 16-17 the data length and 18-21 the two parameters. The checksum is computed last so that
// it covers all of them.
bytestring MakePlus3Header(int type, int length, int param1, int param2) {
    bytestring header(kPlus3HeaderSize, '\0');
    header.replace(0, kPlus3Signature.size(), kPlus3Signature);
    header[8] = '\x1A';
    header[9] = 1;   // issue
    header[10] = 0;  // version
    // Example: a 6912-byte body gives a file length of 6912 + 128 = 7040.
    putDWordLE(header, 11, static_cast<std::uint32_t>(length + static_cast<int>(kPlus3HeaderSize)));
    header[15] = static_cast<char>(type);
    putWordLE(header, 16, static_cast<unsigned>(length));
    putWordLE(header, 18, static_cast<unsigned>(param1));
    putWordLE(header, 20, static_cast<unsigned>(param2));
    header[127] = static_cast<char>(Plus3Checksum(header));
    return header;
}

namespace {

// The header block of a +3DOS file: its kind, description arguments and record.
struct TDskHeaderBlock {
    // Stays at the custom kind for headers whose type or parameters fit none of the named kinds.
    blocktypes kind = dskcustomheader;
    TFormatArgs args;
    // Holds the 12 characters "NNNNNNNN.EEE", followed by the 128-byte +3DOS header when the file
    // has one.
    bytestring record;
};

// Picks the block kind from the header's type and parameters. A checksum mismatch wins over every
// type, so a damaged header is always shown as broken.
TDskHeaderBlock DskHeaderOf(std::string_view name11, std::string_view plus3Header, std::string_view attributes) {
    TDskHeaderBlock block;
    const std::string name = FitText(name11, 11);
    const std::string display = DskDisplayName(name);
    // Example: "HELLO   BAS" gives the record start "HELLO   .BAS", with the dot always at index
    // 8.
    block.record = name.substr(0, 8) + "." + name.substr(8, 3);
    // A header needs its full size, the signature and the fixed byte at offset 8. Anything else is
    // headerless, and its record is only the 12 name characters.
    const bool headed = plus3Header.size() >= kPlus3HeaderSize && StartsWith(plus3Header, kPlus3Signature) &&
                        byteAt(plus3Header, 8) == 0x1A;
    if (!headed) {
        block.kind = dskheaderless;
        block.args = {display, attributes};
        return block;
    }
    block.record += plus3Header.substr(0, kPlus3HeaderSize);
    // Views the copy inside record, after the 12 name characters, so the offsets below are
    // relative to the header.
    const std::string_view header = std::string_view(block.record).substr(12);
    const int type = byteAt(header, 15);
    const int length = getWordLE(header, 16);
    const int param1 = getWordLE(header, 18);
    const int param2 = getWordLE(header, 20);
    const std::uint8_t checksum = Plus3Checksum(header);
    if (checksum != byteAt(header, 127)) {
        block.kind = dskbrokenheader;
        block.args = {display, type, length, param1, param2, checksum, attributes};
    } else if (type == 0 && param1 < kNoAutostart) {
        block.kind = dskprogramlineheader;
        block.args = {display, param1, param2, std::max(length - param2, 0), attributes};
    } else if (type == 0) {
        block.kind = dskprogramheader;
        block.args = {display, param2, std::max(length - param2, 0), attributes};
    } else if (type == 1 || type == 2) {
        block.kind = type == 1 ? dsknumheader : dskalphaheader;
        // The array letter is taken from bits 8-12 of param1 with 0x60 set. A high byte of 0x81
        // gives 0x01 | 0x60, which is 'a'.
        const char letter = static_cast<char>(((param1 >> 8) & 0x1F) | 0x60);
        block.args = {display, std::string(1, letter) + (type == 1 ? "()" : "$()"), length, attributes};
    } else if (type == 3 && param1 == kScreenStart && length == kScreenLength) {
        block.kind = dskscreensheader;
        block.args = {display, attributes};
    } else if (type == 3) {
        block.kind = dskbyteheader;
        block.args = {display, param1, length, attributes};
    } else {
        // Custom headers keep every raw field so that Describe and Collect can rebuild them.
        block.args = {display, type, length, param1, param2, attributes};
    }
    return block;
}

}  // namespace

// The record's byte size is passed as the block size, so a headerless file gives 12 and a headed
// one 12 + kPlus3HeaderSize.
void AppendDskHeader(TSpectrumFile& document, std::string_view name11, std::string_view plus3Header,
                     std::string_view attributes) {
    TDskHeaderBlock block = DskHeaderOf(name11, plus3Header, attributes);
    const int size = static_cast<int>(block.record.size());
    document.AddFormattedBlock(block.kind, block.args, std::move(block.record), size, -1);
}

// ---------------------------------------------------------------------------------------------
// The image

TDSKImage::TDSKImage(std::string creator) : creator(std::move(creator)) {}

// Resets the disk and the corrupt flag before reading. An allocation failure turns into
// dr_readerror. The logical order and format detection run whatever the code, so the image always
// matches the tracks that were read.
std::uint8_t TDSKImage::LoadImage(std::string_view bytes) {
    disk = TDSKDisk{};
    corrupt = false;
    fileSize = static_cast<std::int64_t>(bytes.size());
    std::uint8_t code = dr_readerror;
    try {
        code = TDskContainerReader(*this, bytes).Read();
    } catch (const std::bad_alloc&) {
        code = dr_readerror;
    }
    BuildLogicalOrder();
    DetectFormat();
    return code;
}

// Lays the disk out as one byte string: logical tracks in order, sides interleaved within each
// track number, then sectors. Every sector gets a slot as wide as its track's largest sector, with
// shorter data padded with NULs. Nothing is built with no sides or with sides of different track
// counts.
void TDSKImage::BuildLogicalOrder() {
    order_.clear();
    flat_.clear();
    const std::size_t sides = disk.sides.size();
    if (sides == 0 || (sides == 2 && disk.sides[0].tracks.size() != disk.sides[1].tracks.size())) return;
    std::size_t offset = 0;
    for (std::size_t t = 0; t < disk.sides[0].tracks.size(); ++t) {
        for (std::size_t s = 0; s < sides; ++s) {
            const TDSKTrack& track = disk.sides[s].tracks[t];
            // Example: sectors of 512, 512 and 256 bytes give three 512-byte slots; the 256-byte
            // sector is followed by 256 zero bytes in flat_.
            const int slot = track.LargestSector();
            std::vector<int> indexes(track.sectors.size());
            for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<int>(i);
            // Ascending IDs when they are distinct and contiguous, else as stored.
            std::vector<int> ids;
            for (const TDSKSector& sector : track.sectors) ids.push_back(sector.r);
            std::sort(ids.begin(), ids.end());
            // IDs C1 to C9 are distinct and contiguous, so the sectors go in ID order. IDs 1, 2
            // and 4 are not, so the stored order is kept.
            const bool contiguous = !ids.empty() && std::adjacent_find(ids.begin(), ids.end()) == ids.end() &&
                                    ids.back() - ids.front() + 1 == static_cast<int>(ids.size());
            if (contiguous)
                std::sort(indexes.begin(), indexes.end(),
                          [&](int a, int b) { return track.sectors[a].r < track.sectors[b].r; });
            for (int index : indexes) {
                // The offset is the running sum of slots, which keeps order_ sorted by offset as
                // SectorAt's binary search requires.
                order_.push_back({static_cast<int>(s), static_cast<int>(t), index, offset, slot});
                offset += static_cast<std::size_t>(slot);
            }
        }
    }
    flat_.reserve(offset);
    for (const TSectorRef& ref : order_) {
        const bytestring& data = disk.sides[ref.side].tracks[ref.track].sectors[ref.sector].data;
        flat_ += data;
        flat_.append(static_cast<std::size_t>(ref.slot) - data.size(), '\0');
    }
}

// Returns the first sector in logical order, but only if it lies on side 0 track 0. Otherwise, for
// example when that track is unformatted or the order is empty, it returns nullptr.
const TDSKSector* TDSKImage::FirstSector() const {
    if (order_.empty() || order_.front().side != 0 || order_.front().track != 0) return nullptr;
    const TSectorRef& ref = order_.front();
    return &disk.sides[ref.side].tracks[ref.track].sectors[ref.sector];
}

// Takes the specification from the first sector's record when FromBytes accepts it. Otherwise it
// goes by that sector's ID, with a fixed 40 x 9 x 512 geometry. It then sums the slots of the
// reserved logical tracks into reservedBytes_.
void TDSKImage::DetectFormat() {
    const TDSKSector* first = FirstSector();
    TDSKSpecification& spec = disk.specification;
    if (!first) {
        spec = TDSKSpecification{};
        spec.format = dskf_unknown;
    } else if (const auto found = TDSKSpecification::FromBytes(first->data)) {
        spec = *found;
    } else {
        spec = TDSKSpecification{};
        switch (first->r) {
            case 0x41:
                spec.format = dskf_cpcsystem;
                spec.reservedTracks = 2;
                break;
            case 0xC1:
                spec.format = dskf_cpcdata;
                spec.reservedTracks = 0;
                break;
            default:
                spec.format = dskf_assumed;
                spec.reservedTracks = 1;
                break;
        }
        spec.tracksPerSide = 40;
        spec.sectorsPerTrack = 9;
        spec.sectorSize = 512;
        spec.blockSize = 1024;
        spec.directoryBlocks = 2;
        spec.rwGap = 0x2A;
        spec.formatGap = 0x52;
    }
    // The reserved tracks are the first logical tracks.
    reservedBytes_ = 0;
    const int sides = Sides() == 0 ? 1 : Sides();
    for (const TSectorRef& ref : order_) {
        // The logical track number is t * sides + s. With two sides and one reserved track, only
        // side 0 track 0 counts. order_ runs in increasing logical track, so the loop can stop at
        // the first one past the limit.
        if (ref.track * sides + ref.side >= spec.reservedTracks) break;
        reservedBytes_ += ref.slot;
    }
}

// Builds a fresh grid from the recipe, with every sector filled with the filler byte, and writes
// the specification record when asked. It then rebuilds the order, detects the format and reads
// the directory, so that all derived state matches the new disk.
void TDSKImage::Format(const TDSKFormatSpecification& recipe) {
    disk = TDSKDisk{};
    corrupt = false;
    disk.sides.assign(static_cast<std::size_t>(recipe.sides), TDSKSide{});
    for (int s = 0; s < recipe.sides; ++s) {
        auto& tracks = disk.sides[static_cast<std::size_t>(s)].tracks;
        tracks.assign(static_cast<std::size_t>(recipe.tracks), TDSKTrack{});
        for (int t = 0; t < recipe.tracks; ++t) {
            TDSKTrack& track = tracks[static_cast<std::size_t>(t)];
            track.present = true;
            track.trackNumber = t;
            track.sideNumber = s;
            track.logicalTrack = t;
            track.gap3 = static_cast<std::uint8_t>(recipe.formatGap);
            track.sectorSize = recipe.sectorSize;
            track.filler = recipe.filler;
            for (int i = 0; i < recipe.sectors; ++i) {
                TDSKSector sector;
                sector.index = i;
                sector.c = static_cast<std::uint8_t>(t);
                sector.h = static_cast<std::uint8_t>(s);
                sector.r = static_cast<std::uint8_t>(recipe.firstSectorId + i);
                sector.n = static_cast<std::uint8_t>(DskCodeOfSectorSize(recipe.sectorSize));
                sector.storedLength = recipe.sectorSize;
                sector.data.assign(static_cast<std::size_t>(recipe.sectorSize), static_cast<char>(recipe.filler));
                track.sectors.push_back(std::move(sector));
            }
        }
    }
    TDSKSpecification spec;
    spec.format = recipe.format;
    spec.sidedness = recipe.sidedness;
    // Double track is derived from the track count: 80 tracks gives true and 40 gives false.
    spec.doubleTrack = recipe.tracks > 50;
    spec.tracksPerSide = recipe.tracks;
    spec.sectorsPerTrack = recipe.sectors;
    spec.sectorSize = recipe.sectorSize;
    spec.reservedTracks = recipe.reservedTracks;
    spec.blockSize = recipe.blockSize;
    spec.directoryBlocks = recipe.directoryBlocks;
    spec.rwGap = recipe.rwGap;
    spec.formatGap = recipe.formatGap;
    if (recipe.writeSpecification && !disk.sides.empty() && !disk.sides[0].tracks.empty()) {
        bytestring& first = disk.sides[0].tracks[0].sectors.front().data;
        // Overwrites the first 16 bytes of the first sector. This is the record FromBytes later
        // reads back in DetectFormat.
        first.replace(0, 16, spec.Bytes());
    }
    BuildLogicalOrder();
    DetectFormat();
    ReadDirectory();
}

int TDSKImage::Sides() const { return static_cast<int>(disk.sides.size()); }

int TDSKImage::TracksPerSide() const { return disk.sides.empty() ? 0 : static_cast<int>(disk.sides[0].tracks.size()); }

int TDSKImage::SectorsPerTrack() const {
    if (disk.sides.empty() || disk.sides[0].tracks.empty()) return 0;
    return static_cast<int>(disk.sides[0].tracks[0].sectors.size());
}

// Counts whole blocks over the entire image, reserved tracks included, whereas DataBlocks leaves
// them out.
int TDSKImage::MaxBlocks() const { return BlockSize() > 0 ? static_cast<int>(ImageSize() / BlockSize()) : 0; }

// Example: a 184320-byte image with 4608 reserved bytes and 1024-byte blocks gives 179712 / 1024,
// which rounds down to 175 units.
int TDSKImage::DataBlocks() const {
    if (BlockSize() <= 0 || ImageSize() <= reservedBytes_) return 0;
    return static_cast<int>((ImageSize() - reservedBytes_) / BlockSize());
}

// Kind 2 covers the reserved tracks plus the directory blocks. Write uses kind 1 as the start of
// the directory and kind 2 as its end.
std::int64_t TDSKImage::ReservedSize(int kind) const {
    if (kind == 2) return reservedBytes_ + static_cast<std::int64_t>(DirectoryBlocks()) * BlockSize();
    return reservedBytes_;
}

TDiskSections TDSKImage::ReservedSections() const {
    // Counts only whole blocks, so a reserved area of 4608 bytes with 1024-byte blocks gives 4
    // units.
    const int units = BlockSize() > 0 ? static_cast<int>(reservedBytes_ / BlockSize()) : 0;
    return {TDiskSection{0, static_cast<std::int32_t>(reservedBytes_), 0, units}};
}

TDiskSections TDSKImage::DirectorySections() const {
    int areas = 0;
    int size = 0;
    DirectoryArea(areas, size);
    // The directory starts right after the reserved bytes, matching BlockOffset(0).
    return {TDiskSection{static_cast<std::int32_t>(reservedBytes_), size, 0, DirectoryBlocks()}};
}

void TDSKImage::DirectoryArea(int& areas, int& size) const {
    areas = 1;
    size = DirectoryBlocks() * BlockSize();
}

// Divides the directory's bytes into fixed-size entries. Place uses the result as its slot count.
int TDSKImage::MaxDirEntries() const { return DirectoryBlocks() * BlockSize() / static_cast<int>(kDskEntrySize); }

// Accepts only a whole image of exactly the current size. Each sector then copies back its own
// length from its slot, so the slot padding stays only in flat_.
bool TDSKImage::SetImageData(std::string_view data) {
    if (data.size() != flat_.size()) return false;
    flat_.assign(data);
    for (const TSectorRef& ref : order_) {
        bytestring& sector = disk.sides[ref.side].tracks[ref.track].sectors[ref.sector].data;
        // The sector keeps its size. Only its bytes are refreshed from the start of its slot.
        sector.assign(flat_, ref.offset, sector.size());
    }
    modified = true;
    return true;
}

// upper_bound finds the first sector starting after at, and stepping back gives the sector whose
// slot holds at. An empty order gives end, so callers' loops do nothing.
std::vector<TDSKImage::TSectorRef>::const_iterator TDSKImage::SectorAt(std::size_t at) const {
    // The order is by offset: the last sector starting at or before `at`.
    auto ref = std::upper_bound(order_.begin(), order_.end(), at,
                                [](std::size_t offset, const TSectorRef& r) { return offset < r.offset; });
    if (ref != order_.begin()) --ref;
    return ref;
}

// Rejects negative offsets and ranges past ImageSize. It writes into flat_, then refreshes every
// sector whose slot starts before the end of the range. Bytes falling in slot padding past a
// sector's data are not kept in the sector, which is what Stored checks for.
bool TDSKImage::PutImageData(std::int64_t offset, std::string_view bytes) {
    if (offset < 0 || offset + static_cast<std::int64_t>(bytes.size()) > ImageSize()) return false;
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t end = start + bytes.size();
    flat_.replace(start, bytes.size(), bytes);
    for (auto ref = SectorAt(start); ref != order_.end() && ref->offset < end; ++ref) {
        bytestring& sector = disk.sides[ref->side].tracks[ref->track].sectors[ref->sector].data;
        sector.assign(flat_, ref->offset, sector.size());
    }
    modified = true;
    return true;
}

// True when every byte of the range lies in stored sector data. Example: a 512-byte slot with 256
// stored bytes, and 100 bytes from slot offset 200, reach offset 300, past 256, so the answer is
// false.
bool TDSKImage::Stored(std::int64_t offset, std::int64_t size) const {
    if (offset < 0 || size < 0 || offset + size > ImageSize()) return false;
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t end = start + static_cast<std::size_t>(size);
    for (auto ref = SectorAt(start); ref != order_.end() && ref->offset < end; ++ref) {
        const std::size_t stored = disk.sides[ref->side].tracks[ref->track].sectors[ref->sector].data.size();
        // The part of the range in this sector's slot must end within its data.
        if (std::min(end, ref->offset + static_cast<std::size_t>(ref->slot)) > ref->offset + stored) return false;
    }
    return true;
}

// Unit numbers count from the end of the reserved area, so unit 0 is the first directory block.
std::int64_t TDSKImage::BlockOffset(int unit) const {
    return reservedBytes_ + static_cast<std::int64_t>(unit) * BlockSize();
}

// A unit outside the image, or a non-positive block size, gives a zero-filled block and false.
// ReadDirectory uses the false to mark a file broken.
bool TDSKImage::ReadDiskBlock(int unit, bytestring& out) const {
    const int size = std::max(BlockSize(), 0);
    const std::int64_t offset = BlockOffset(unit);
    if (unit < 0 || size == 0 || offset + size > ImageSize()) {
        out.assign(static_cast<std::size_t>(size), '\0');
        return false;
    }
    out.assign(flat_, static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    return true;
}

// Joins the first DirectoryBlocks units. Units past the image end come in as zeros.
bytestring TDSKImage::DirectoryData() const {
    bytestring directory;
    bytestring block;
    for (int unit = 0; unit < DirectoryBlocks(); ++unit) {
        ReadDiskBlock(unit, block);
        directory += block;
    }
    return directory;
}

namespace {

// The extent number of an entry: byte 12 and, from 32 on, byte 14.
int EntryExtent(std::string_view entry) { return byteAt(entry, 12) + 32 * (byteAt(entry, 14) & 0x3F); }

// Clears bit 7 of each name byte, so the attribute flags do not split one file's entries into
// different names.
std::string EntryName(std::string_view entry) {
    std::string name(entry.substr(1, 11));
    for (char& c : name) c = static_cast<char>(c & 0x7F);
    return name;
}

// Reads bytes 16-31 as 16 one-byte or 8 two-byte little-endian unit numbers. Zeros are skipped, so
// unit 0 never appears in a file's list.
std::vector<int> EntryBlocks(std::string_view entry, bool wide) {
    std::vector<int> blocks;
    for (int i = 0; i < (wide ? 8 : 16); ++i) {
        const int block = wide ? getWordLE(entry, 16 + 2 * static_cast<std::size_t>(i)) : byteAt(entry, 16 + i);
        if (block != 0) blocks.push_back(block);
    }
    return blocks;
}

bool AllBytes(std::string_view bytes, std::uint8_t value) {
    return std::all_of(bytes.begin(), bytes.end(), [&](char c) { return static_cast<std::uint8_t>(c) == value; });
}

}  // namespace

// A slot outside the directory gives a default info. An entry holds a file when its user is at
// most 15 and its low extent byte at most 31. The descriptor looks like "NAME.EXT: 2 3 4".
TDirEntryInfo TDSKImage::DecodeDirEntry(std::string_view directory, int slot) const {
    TDirEntryInfo info;
    const std::size_t offset = static_cast<std::size_t>(slot) * kDskEntrySize;
    if (slot < 0 || offset + kDskEntrySize > directory.size()) return info;
    const std::string_view entry = directory.substr(offset, kDskEntrySize);
    info.holdsFile = byteAt(entry, 0) <= 15 && byteAt(entry, 12) <= 31;
    info.extent = EntryExtent(entry);
    info.descriptor = DskDisplayName(EntryName(entry)) + ":";
    for (int block : EntryBlocks(entry, WideBlockNumbers())) info.descriptor += " " + std::to_string(block);
    return info;
}

// Classifies every slot and groups file entries by name in the order of first appearance. For each
// file it then sorts the entries by extent, checks that they run without gaps, reads the block
// data, and trims it to the record counts. Any problem marks the file broken and sets
// directoryProblems.
std::uint8_t TDSKImage::ReadDirectory() {
    ClearFiles();
    label.clear();
    disk.specification.directoryProblems = false;
    const bytestring directory = DirectoryData();
    const int slots = static_cast<int>(directory.size() / kDskEntrySize);
    // Every slot starts reserved. Only free slots and accepted file entries change, so labels, bad
    // entries and a specification in slot 0 stay reserved, and Place never reuses them.
    InitEntryStatus(slots, de_reserved);
    const bool wide = WideBlockNumbers();

    // Without reserved tracks, the format record in the first sector is the directory's first
    // entry: no file, and kept as it stands, since the format is read from it.
    const TDSKSector* firstSector = FirstSector();
    // A specification can only be in the directory when no tracks are reserved, because only then
    // is the first sector part of the directory.
    const bool formatInDirectory =
        reservedBytes_ == 0 && firstSector && TDSKSpecification::FromBytes(firstSector->data);

    // Entries with one name belong to one file, in the order of their first entry.
    std::vector<std::string> order;
    std::map<std::string, std::vector<int>> groups;
    for (int slot = 0; slot < slots; ++slot) {
        const std::string_view entry = std::string_view(directory).substr(static_cast<std::size_t>(slot) * kDskEntrySize,
                                                                         kDskEntrySize);
        const int user = byteAt(entry, 0);
        if (user == kFreeEntry) {
            SetEntryStatus(slot, de_free);
            continue;
        }
        if (user == kLabelEntry) {
            // With several label entries, the last one read gives the label.
            label = TrimRight(EntryName(entry));
            continue;
        }
        // A user byte above 15 or a low extent byte above 31 is neither a file nor free. The slot
        // stays reserved and is ignored.
        if (user > 15 || byteAt(entry, 12) > 31) continue;
        // A specification written over the first directory sector (CPC data disks).
        if (slot == 0 && (formatInDirectory ||
                          (AllBytes(entry.substr(16), kFreeEntry) && !AllBytes(entry.substr(0, 16), kFreeEntry))))
            continue;
        // Entries are grouped by the 11 name characters alone. The user number and flags stored
        // later come from the lowest-extent entry.
        const std::string name = EntryName(entry);
        // try_emplace adds an empty slot list only for a new name, and that is the moment the name
        // joins the first-seen order.
        auto [it, added] = groups.try_emplace(name);
        if (added) order.push_back(name);
        it->second.push_back(slot);
        SetEntryStatus(slot, de_fileok);
    }

    bytestring block;
    for (const std::string& name : order) {
        std::vector<int>& slotsOfFile = groups[name];
        // The stable sort keeps directory order among equal extents, so a repeated extent stays
        // behind its twin and is then seen as a mismatch.
        std::stable_sort(slotsOfFile.begin(), slotsOfFile.end(), [&](int a, int b) {
            return EntryExtent(directory.substr(static_cast<std::size_t>(a) * kDskEntrySize, kDskEntrySize)) <
                   EntryExtent(directory.substr(static_cast<std::size_t>(b) * kDskEntrySize, kDskEntrySize));
        });
        auto file = std::make_unique<TDSKFile>(bytestring{}, de_fileok, std::vector<std::int32_t>{});
        std::vector<std::int32_t> blocks;
        // Intact when the extents are exactly 0 to count-1. A missing extent gives status 0,
        // a repeated one or a block that cannot be read status 2.
        bool intact = true;
        for (int slot : slotsOfFile) {
            const std::string_view entry =
                std::string_view(directory).substr(static_cast<std::size_t>(slot) * kDskEntrySize, kDskEntrySize);
            const int extent = EntryExtent(entry);
            const int expected = static_cast<int>(file->entries.size());
            // Only the first mismatch sets the status. Extents 0 and 2 give de_reserved, because 2
            // is above the expected 1. Extents 0 and 0 give de_filebroken, because 0 is below it.
            if (intact && extent != expected) {
                intact = false;
                file->status = extent > expected ? de_reserved : de_filebroken;
            }
            file->entries.emplace_back(entry);
            file->entrySlots.push_back(slot);
        }
        // The data of extents 0, 1, 2, ... up to the first one missing.
        for (std::size_t k = 0; k < file->entries.size(); ++k) {
            const std::string_view entry = file->entries[k];
            // Stops at the first entry whose extent differs from its position. Data after a gap or
            // repeat is not read.
            if (EntryExtent(entry) != static_cast<int>(k)) break;
            bytestring extent;
            for (int number : EntryBlocks(entry, wide)) {
                blocks.push_back(number);
                // A failed read still appends its zero-filled block below, so the extent keeps its
                // length.
                if (!ReadDiskBlock(number, block)) {
                    intact = false;
                    if (file->status == de_fileok) file->status = de_filebroken;
                }
                extent += block;
            }
            const int records = byteAt(entry, 15);
            // Cuts or pads the extent to records x 128 bytes. For example, three 1024-byte blocks
            // with 20 records give 2560 bytes.
            extent.resize(static_cast<std::size_t>(records) * kRecordSize, '\0');
            // The last record of the last extent may hold fewer bytes (byte 13).
            const int lastBytes = byteAt(entry, 13);
            // Example: 20 records with 50 in byte 13 give 19 x 128 + 50 = 2482 bytes. Byte 13 is
            // applied only to the file's last entry.
            if (k + 1 == file->entries.size() && lastBytes != 0 && lastBytes < kRecordSize && records > 0)
                extent.resize(static_cast<std::size_t>(records - 1) * kRecordSize + static_cast<std::size_t>(lastBytes));
            file->data += extent;
        }
        // The name, flags and user come from the lowest-extent entry, after sorting.
        const std::string_view first = file->entries.front();
        for (std::size_t i = 0; i < 11; ++i) file->name[i] = static_cast<std::uint8_t>(byteAt(first, 1 + i) & 0x7F);
        file->readOnly = (byteAt(first, 9) & 0x80) != 0;
        file->system = (byteAt(first, 10) & 0x80) != 0;
        file->archive = (byteAt(first, 11) & 0x80) != 0;
        file->user = byteAt(first, 0);
        // Stores the unit numbers in reading order across all extents that were read. Allocate
        // reuses this list for files it keeps.
        file->SetFileBlockCount(static_cast<int>(blocks.size()));
        for (std::size_t k = 0; k < blocks.size(); ++k) file->SetFileBlock(static_cast<int>(k), blocks[k]);
        if (!intact) {
            if (file->status == de_fileok) file->status = de_filebroken;
            // Blocks outside the disk read as zeros; extents after a missing one go unread.
            file->incomplete = true;
            disk.specification.directoryProblems = true;
            // Every slot of a damaged file is marked broken, overriding the de_fileok set while
            // scanning.
            for (int slot : file->entrySlots) SetEntryStatus(slot, de_filebroken);
        }
        AddFile(std::move(file));
    }
    return dr_ok;
}

// Refuses a corrupt image. It writes the information block, then track blocks track by track.
// Standard images use one size for every block. Extended images round each block to 256 bytes and
// give its size in 256-byte units in the table.
std::uint8_t TDSKImage::Serialise(bytestring& out) const {
    if (corrupt) return dr_corrupt;
    out.clear();
    const int sides = Sides();
    int tracks = 0;
    // The track count is the largest over the sides. trackAt gives nullptr for a track a side does
    // not have.
    for (const TDSKSide& side : disk.sides) tracks = std::max(tracks, static_cast<int>(side.tracks.size()));
    const auto trackAt = [&](int t, int s) -> const TDSKTrack* {
        const auto& list = disk.sides[static_cast<std::size_t>(s)].tracks;
        return t < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(t)] : nullptr;
    };
    // A track is written when it has sectors; the extended table marks the others with 0.
    const auto written = [](const TDSKTrack* track) { return track && track->present && !track->sectors.empty(); };

    bytestring info(kDskInfoSize, '\0');
    const std::string_view signature = variant == dv_standard ? kDskStandardSignature : kDskExtendedSignature;
    info.replace(0, signature.size(), signature);
    // The creator is cut to 14 characters at byte 34, the field the reader takes it from.
    const std::string name = creator.substr(0, std::min<std::size_t>(14, creator.size()));
    info.replace(34, name.size(), name);
    info[48] = static_cast<char>(tracks);
    info[49] = static_cast<char>(sides);
    // The standard size is the information header plus the largest data size of any written track.
    // Nine 512-byte sectors give kDskTrackInfoSize + 4608.
    std::size_t standardSize = kDskTrackInfoSize;
    for (int t = 0; t < tracks; ++t)
        for (int s = 0; s < sides; ++s)
            if (const TDSKTrack* track = trackAt(t, s); written(track))
                standardSize = std::max(standardSize, kDskTrackInfoSize + static_cast<std::size_t>(track->DataSize()));
    if (variant == dv_standard) {
        if (standardSize > 65535) return dr_writeerror;
        putWordLE(info, 50, static_cast<unsigned>(standardSize));
    } else {
        // Each track needs one byte of the table, which runs from byte 52 to the end of the
        // information block.
        if (static_cast<std::size_t>(tracks * sides) > kDskInfoSize - 52) return dr_writeerror;
        for (int t = 0; t < tracks; ++t)
            for (int s = 0; s < sides; ++s)
                if (const TDSKTrack* track = trackAt(t, s); written(track)) {
                    // One unit more than the data needs in 256-byte units, for the track
                    // information header. For example, 4608 bytes of data give 18 + 1 = 19.
                    const std::size_t units = (static_cast<std::size_t>(track->DataSize()) + 255) / 256 + 1;
                    if (units > 255) return dr_writeerror;
                    info[52 + static_cast<std::size_t>(t * sides + s)] = static_cast<char>(units);
                }
    }
    // The total only serves to reserve the output's size before the blocks are appended.
    std::size_t total = kDskInfoSize;
    for (int t = 0; t < tracks; ++t)
        for (int s = 0; s < sides; ++s)
            if (const TDSKTrack* track = trackAt(t, s); written(track) || variant == dv_standard)
                total += variant == dv_standard ? standardSize
                                                : (kDskTrackInfoSize + static_cast<std::size_t>(track->DataSize()) + 255) / 256 * 256;
    out.reserve(total);
    out += info;

    for (int t = 0; t < tracks; ++t) {
        for (int s = 0; s < sides; ++s) {
            const TDSKTrack* track = trackAt(t, s);
            // A standard image has no way to leave a track out: the tracks after it would move.
            // An empty track is written there as a track without sectors.
            if (!written(track) && variant != dv_standard) continue;
            bytestring block(kDskTrackInfoSize, '\0');
            block.replace(0, kDskTrackSignature.size(), kDskTrackSignature);
            // At most 29 sector entries are written, and an unwritten track in a standard image
            // gets none.
            const std::size_t count = written(track) ? std::min<std::size_t>(track->sectors.size(), 29) : 0;
            // A track missing from a side's list takes defaults: its grid position, the code for
            // 512-byte sectors, gap 0x52 and filler 0xE5.
            block[16] = static_cast<char>(track ? track->trackNumber : t);
            block[17] = static_cast<char>(track ? track->sideNumber : s);
            block[18] = static_cast<char>(track ? track->dataRate : 0);
            block[19] = static_cast<char>(track ? track->recordingMode : 0);
            block[20] = static_cast<char>(DskCodeOfSectorSize(track ? track->sectorSize : 512));
            block[21] = static_cast<char>(count);
            block[22] = static_cast<char>(track ? track->gap3 : 0x52);
            block[23] = static_cast<char>(track ? track->filler : 0xE5);
            for (std::size_t i = 0; i < count; ++i) {
                const TDSKSector& sector = track->sectors[i];
                const std::size_t at = 24 + 8 * i;
                block[at] = static_cast<char>(sector.c);
                block[at + 1] = static_cast<char>(sector.h);
                block[at + 2] = static_cast<char>(sector.r);
                block[at + 3] = static_cast<char>(sector.n);
                block[at + 4] = static_cast<char>(sector.st1);
                block[at + 5] = static_cast<char>(sector.st2);
                // Standard images carry no per-sector length; the reader derives it from N.
                if (variant != dv_standard) putWordLE(block, at + 6, static_cast<unsigned>(sector.data.size()));
            }
            for (std::size_t i = 0; i < count; ++i) block += track->sectors[i].data;
            // Standard blocks are padded to the common size, and extended blocks up to the next
            // multiple of 256.
            const std::size_t size = variant == dv_standard ? standardSize : (block.size() + 255) / 256 * 256;
            block.resize(size, '\0');
            out += block;
        }
    }
    return dr_ok;
}

// ---------------------------------------------------------------------------------------------
// Reading a .dsk file into blocks

std::uint8_t LoadDsk(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options) {
    // The image starts with the default creator, which LoadImage keeps unless the file names one.
    auto image = std::make_shared<TDSKImage>(kDefaultDiskCreator);
    return LoadAttachedImage(document, image, options, [&]() -> std::uint8_t {
        if (const std::uint8_t code = image->LoadImage(bytes)) return code;
        if (!image->creator.empty()) document.AddInfoBlock(commondiskcreatorinfo, {image->creator});
        document.AddFileKindBlocks(dskfile, options.crcText, false, options.fileSize);
        const int format = image->FormatNumber();
        // An image with no known format or no block size gets an invalid-image block in place of a
        // file listing. The load still counts as successful.
        if (format == dskf_unknown || image->BlockSize() == 0) {
            AppendInvalidImageBlock(document, *image);
            return dr_ok;
        }
        AppendDiskFormatBlocks(document, *image, kDskFormatNames[static_cast<std::size_t>(format)],
                               kDskVariantNames[static_cast<std::size_t>(image->variant)],
                               static_cast<std::int64_t>(image->DirectoryBlocks()) * image->BlockSize());
        // The directory is read only once the format blocks are in the document. Every file then
        // gives a header block and a body.
        image->ReadDirectory();
        if (!image->label.empty()) document.AddInfoBlock(volumelabel, {image->label});
        TProgressScope progress(options.ui, options.showProgress, image->FileCount());
        for (int i = 0; i < image->FileCount(); ++i) {
            const auto& file = static_cast<const TDSKFile&>(*image->GetFile(i));
            const std::string_view name(reinterpret_cast<const char*>(file.name.data()), file.name.size());
            const std::string_view data = file.data;
            bool intact = file.status == de_fileok;
            // The same test DskHeaderOf uses, so a file gets a headed block exactly when its data
            // starts with a full valid-looking header.
            if (data.size() >= kPlus3HeaderSize && StartsWith(data, kPlus3Signature) && byteAt(data, 8) == 0x1A) {
                AppendDskHeader(document, name, data.substr(0, kPlus3HeaderSize), file.AttributeText());
                // The body runs from the end of the header to the file length in bytes 11-14.
                // Example: 7168 bytes of data with a length of 7040 give a 6912-byte body. A
                // length beyond the data marks the body as not intact.
                const std::size_t length = getDWordLE(data, 11);
                if (length > data.size()) intact = false;
                const std::size_t end = std::min(length, data.size());
                const std::string_view body =
                    end > kPlus3HeaderSize ? data.substr(kPlus3HeaderSize, end - kPlus3HeaderSize) : std::string_view{};
                AppendDiskFileBody(document, bytestring(body), intact);
            } else {
                AppendDskHeader(document, name, {}, file.AttributeText());
                AppendDiskFileBody(document, bytestring(data), intact);
            }
            progress.Step(i + 1);
        }
        return dr_ok;
    });
}

// ---------------------------------------------------------------------------------------------
// Writing a .dsk file from blocks

namespace {

// One file collected from the document.
struct TDskCollected {
    // placed means the file has its units. kept points into the image's file list and is valid
    // only while that list is unchanged.
    std::unique_ptr<TDSKFile> file;
    bool placed = false;
    const TDSKFile* kept = nullptr;  // the loaded file whose units and entries it keeps
};

// Reads the disk parameters, chooses or formats an image, and collects every +3DOS file from the
// document. It then gives files units, builds the directory, and only then writes data and
// directory into the image before serialising it.
class TDskWriter : public TDiskSpaceCounts {
public:
    TDskWriter(const TSpectrumFile& document, const TSaveOptions& options) : doc_(document), options_(options) {}

    std::uint8_t Write(bytestring& out, bool& notAllSaved);

private:
    std::uint8_t Parameters();
    THeaderBody Describe(int index);
    std::uint8_t Collect(TCollectedPair& pair);
    std::uint8_t Allocate();
    std::uint8_t Place(bytestring& directory);
    void WriteNewFiles();
    bytestring Entry(const TDSKFile& file, int extent, int records, int lastBytes, const std::vector<int>& blocks) const;

    const TSpectrumFile& doc_;
    const TSaveOptions& options_;
    TDiskParameters parameters_;
    int format_ = dskf_unknown;
    int variant_ = dv_extended;
    std::shared_ptr<TDSKImage> image_;
    std::vector<TDskCollected> files_;
    // The parameters of the header block the walk is at, read once for Describe and Collect.
    int paramsIndex_ = -1;
    blocktypes paramsType_ = noblock;
    std::string params_;
    const std::string& Params(int index, blocktypes& type);
};

// Describe and Collect both ask for the same header in turn, so its parameters are read once. The
// returned reference stays valid until a different index is asked for.
const std::string& TDskWriter::Params(int index, blocktypes& type) {
    if (index != paramsIndex_) {
        paramsIndex_ = index;
        doc_.GetBlockParams(index, paramsType_, params_);
    }
    type = paramsType_;
    return params_;
}

// When both variant names appear, the later one wins. The format must be a known name that has a
// recipe.
std::uint8_t TDskWriter::Parameters() {
    parameters_ = ReadDiskParameters(doc_);
    for (const std::string& text : parameters_.variants) {
        if (SameText(text, kDskVariantNames[dv_standard])) variant_ = dv_standard;
        if (SameText(text, kDskVariantNames[dv_extended])) variant_ = dv_extended;
    }
    format_ = IndexOfText(kDskFormatNames, parameters_.format);
    if (!parameters_.Complete() || format_ < 0 || !TDSKFormatSpecification::ForFormat(format_)) return dr_formatblock;
    return dr_ok;
}

// Whether a header block's stored record gives the block's own type and description, so that
// its +3DOS header can be written as it stands.
bool DescribesItself(const TSpectrumFile& document, int index, const std::string& params) {
    const std::string_view record = document.GetBlockData(index);
    if (record.size() != kDskHeaderRecordSize) return false;
    const std::vector<std::string> values = SplitParams(params);
    const TDskHeaderBlock block =
        DskHeaderOf(bytestring(record.substr(0, 8)) + bytestring(record.substr(9, 3)), record.substr(12),
                    values.empty() ? std::string_view{} : std::string_view(values.back()));
    if (block.kind != document.GetBlockType(index)) return false;
    const auto [description1, description2] = TSpectrumFile::FormatDescription(block.kind, block.args);
    return description1 == document.GetDescription1(index) && description2 == document.GetDescription2(index);
}

THeaderBody TDskWriter::Describe(int index) {
    THeaderBody body;
    blocktypes type;
    const std::string& params = Params(index, type);
    const std::size_t recordSize = doc_.GetBlockData(index).size();
    switch (type) {
        case dskprogramheader:
        case dskprogramlineheader:
            body = DescribeStandardHeader(
                type == dskprogramlineheader ? TStandardHeader::programWithLine : TStandardHeader::program, params);
            // A header whose program part is longer than the whole file shows a program of that
            // length; as it stands, it announces its own data length.
            if (DescribesItself(doc_, index, params)) body.length = getWordLE(doc_.GetBlockData(index), 12 + 16);
            break;
        case dsknumheader: body = DescribeStandardHeader(TStandardHeader::numberArray, params); break;
        case dskalphaheader: body = DescribeStandardHeader(TStandardHeader::characterArray, params); break;
        case dskbyteheader: body = DescribeStandardHeader(TStandardHeader::bytes, params); break;
        case dskscreensheader: body = DescribeStandardHeader(TStandardHeader::screen, params); break;
        case dskcustomheader:
        case dskbrokenheader: {
            const bool broken = type == dskbrokenheader;
            // Parameter 2 must fit a byte and 3 to 5 a word. Parameter 6, the checksum, must fit a
            // byte for broken headers. Collect reads the same indices as type, length, param1,
            // param2 and checksum.
            const int kind = ParamInt(params, 2);
            if (kind < 0 || kind > 255 || !InWord(ParamInt(params, 3)) || !InWord(ParamInt(params, 4)) ||
                !InWord(ParamInt(params, 5)) || (broken && (ParamInt(params, 6) < 0 || ParamInt(params, 6) > 255)))
                body.code = broken ? dr_brokenparams : dr_customparams;
            // A file of another type, or with a damaged header, need not hold the data length
            // its header names: its body is what the file length (bytes 11-14) gave.
            body.bodyTypes = DiskDataBodyTypes();
            break;
        }
        case dskheaderless:
            body.bodyTypes = DiskDataBodyTypes();
            body.bodyTypes.push_back(extendeddatablock);
            body.bodyTypes.push_back(extendedfragmentblock);
            // A headerless record holds only the 12 name characters, so any other size is
            // rejected.
            if (recordSize != 12) body.code = dr_customparams;
            return body;
        default: body.code = dr_internal; return body;
    }
    // Headed kinds need at least the 12 name characters in their record.
    if (body.code == dr_ok && recordSize < 12) body.code = type == dskbrokenheader ? dr_brokenparams : dr_customparams;
    return body;
}

std::uint8_t TDskWriter::Collect(TCollectedPair& pair) {
    blocktypes type;
    const std::string& params = Params(pair.headerIndex, type);
    const std::string_view record = doc_.GetBlockData(pair.headerIndex);
    auto file = std::make_unique<TDSKFile>(bytestring{}, de_fileok, std::vector<std::int32_t>{});
    // Takes bytes 0-7 and 9-11 of the record, skipping the dot at index 8.
    const std::string name = std::string(record.substr(0, 8)) + std::string(record.substr(9, 3));
    for (std::size_t i = 0; i < 11; ++i) file->name[i] = static_cast<std::uint8_t>(byteAt(name, i) & 0x7F);
    const std::vector<std::string> values = SplitParams(params);
    AttributesFromText(values.empty() ? std::string_view{} : std::string_view(values.back()), *file);

    if (type == dskheaderless) {
        file->data = std::move(pair.body);
        files_.push_back({std::move(file)});
        return dr_ok;
    }
    // The header as stored, its fields brought in step with the description.
    bytestring header = record.size() >= kDskHeaderRecordSize && StartsWith(record.substr(12), kPlus3Signature)
                            ? bytestring(record.substr(12, kPlus3HeaderSize))
                            : MakePlus3Header(0, 0, 0, 0);
    int kind = byteAt(header, 15);
    int param1 = getWordLE(header, 18);
    int param2 = getWordLE(header, 20);
    const int length = static_cast<int>(pair.body.size());
    // A self-describing header keeps every field and only gets a new file length and checksum.
    // Broken headers never take this path, so the checksum they were given survives.
    if (type != dskbrokenheader && DescribesItself(doc_, pair.headerIndex, params)) {
        putDWordLE(header, 11, static_cast<std::uint32_t>(length + static_cast<int>(kPlus3HeaderSize)));
        header[127] = static_cast<char>(Plus3Checksum(header));
        file->data = header + pair.body;
        files_.push_back({std::move(file)});
        return dr_ok;
    }
    switch (type) {
        case dskprogramheader:
            kind = 0;
            param1 = kNoAutostart;
            param2 = ParamInt(params, 2);
            break;
        case dskprogramlineheader:
            kind = 0;
            param1 = ParamInt(params, 2);
            param2 = ParamInt(params, 3);
            break;
        case dsknumheader:
        case dskalphaheader: {
            const bool characters = type == dskalphaheader;
            kind = characters ? 2 : 1;
            const int letter = ArrayLetter(ParamField(params, 2), characters);
            // The low byte of param1 is kept. The high byte is the letter's low 5 bits with 0x80
            // for number arrays or 0xC0 for character arrays, so 'a' as a number array gives 0x81.
            param1 = (param1 & 0xFF) | ((((letter & 0x1F) | (characters ? 0xC0 : 0x80)) & 0xFF) << 8);
            break;
        }
        case dskbyteheader:
            kind = 3;
            param1 = ParamInt(params, 2);
            break;
        case dskscreensheader:
            kind = 3;
            param1 = kScreenStart;
            break;
        case dskcustomheader:
        case dskbrokenheader:
            kind = ParamInt(params, 2);
            param1 = ParamInt(params, 4);
            param2 = ParamInt(params, 5);
            break;
        default: return dr_internal;
    }
    putDWordLE(header, 11, static_cast<std::uint32_t>(length + static_cast<int>(kPlus3HeaderSize)));
    header[15] = static_cast<char>(kind);
    const bool custom = type == dskcustomheader || type == dskbrokenheader;
    // Custom and broken headers keep the data length from their parameters. All other kinds take
    // the body's size.
    putWordLE(header, 16, static_cast<unsigned>(custom ? ParamInt(params, 3) : length));
    putWordLE(header, 18, static_cast<unsigned>(param1));
    putWordLE(header, 20, static_cast<unsigned>(param2));
    // A broken header is written with its given checksum, so it stays broken when loaded again.
    header[127] = static_cast<char>(type == dskbrokenheader ? ParamInt(params, 6) : Plus3Checksum(header));
    file->data = header + pair.body;
    files_.push_back({std::move(file)});
    return dr_ok;
}

// Whether a loaded file holds the collected data: the same bytes, perhaps followed by the rest
// of its last 128-byte record.
bool HoldsSameData(const TDSKFile& kept, std::string_view data) {
    if (kept.status != de_fileok || kept.data.size() < data.size()) return false;
    const std::size_t rounded = (data.size() + kRecordSize - 1) / kRecordSize * kRecordSize;
    return kept.data.size() <= rounded && std::string_view(kept.data).substr(0, data.size()) == data;
}

// Marks directory units, and units not fully stored, as used. Collected files that match a loaded
// file take over its units. Every other file then takes free units one by one, failing with
// dr_diskfull before any unit of that file is taken.
std::uint8_t TDskWriter::Allocate() {
    const int units = image_->DataBlocks();
    TBinaryArray used(0, units - 1);
    for (int unit = 0; unit < image_->DirectoryBlocks(); ++unit) used.SetBit(unit);
    // Units in sectors shorter than their slot would lose what is written there.
    for (int unit = image_->DirectoryBlocks(); unit < units; ++unit)
        if (!image_->Stored(image_->BlockOffset(unit), image_->BlockSize())) used.SetBit(unit);
    // Files whose data the disk already holds keep their units.
    for (int i = 0; i < image_->FileCount(); ++i) {
        const auto& kept = static_cast<const TDSKFile&>(*image_->GetFile(i));
        for (TDskCollected& collected : files_) {
            // Each loaded file goes to at most one collected file, the first unplaced one in
            // document order that holds the same data.
            if (collected.placed || !HoldsSameData(kept, collected.file->data)) continue;
            collected.placed = true;
            collected.kept = &kept;
            for (std::int32_t unit : kept.Blocks()) {
                collected.file->SetFileBlockCount(collected.file->FileBlockCount() + 1, unit);
                used.SetBit(unit);
            }
            break;
        }
    }
    const std::int64_t blockSize = image_->BlockSize();
    for (TDskCollected& collected : files_) {
        if (collected.placed) continue;
        // Rounds up to whole units: 3000 bytes with 1024-byte blocks need 3. An empty file needs
        // none.
        const std::int64_t needed = (static_cast<std::int64_t>(collected.file->data.size()) + blockSize - 1) / blockSize;
        const std::int64_t available = used.CountBits(0);
        if (available < needed) {
            // For dr_diskfull, the counts are reported in bytes.
            freeCount = available * blockSize;
            neededCount = needed * blockSize;
            return dr_diskfull;
        }
        for (std::int64_t k = 0; k < needed; ++k) {
            const std::int64_t unit = used.FindBit(0);
            used.SetBit(unit);
            collected.file->SetFileBlockCount(collected.file->FileBlockCount() + 1, static_cast<std::int32_t>(unit));
        }
        collected.placed = true;
    }
    return dr_ok;
}

// Splits the extent into its low 5 bits (byte 12) and the rest (byte 14), the reverse of
// EntryExtent: extent 35 gives 3 and 1. Wide images store two bytes per unit.
bytestring TDskWriter::Entry(const TDSKFile& file, int extent, int records, int lastBytes,
                             const std::vector<int>& blocks) const {
    bytestring entry(kDskEntrySize, '\0');
    PutNameAndAttributes(entry, file);
    entry[12] = static_cast<char>(extent & 31);
    entry[13] = static_cast<char>(lastBytes);
    entry[14] = static_cast<char>(extent / 32);
    entry[15] = static_cast<char>(records);
    const bool wide = image_->WideBlockNumbers();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (wide)
            putWordLE(entry, 16 + 2 * i, static_cast<unsigned>(blocks[i]));
        else
            entry[16 + i] = static_cast<char>(blocks[i]);
    }
    return entry;
}

// Builds the directory: the entries of every file in their slots.
std::uint8_t TDskWriter::Place(bytestring& directory) {
    // Works out every file's entries first and checks that enough slots exist, before any slot is
    // changed.
    const int slots = image_->MaxDirEntries();
    const bool wide = image_->WideBlockNumbers();
    const std::size_t perEntry = wide ? 8 : 16;
    const int blockSize = image_->BlockSize();

    // The entries each file needs.
    std::vector<std::vector<bytestring>> entries(files_.size());
    int needed = 0;
    for (std::size_t f = 0; f < files_.size(); ++f) {
        const TDSKFile& file = *files_[f].file;
        if (files_[f].kept) {
            // The loaded entries, under the name, attributes and user the blocks give now.
            for (bytestring entry : files_[f].kept->entries) {
                PutNameAndAttributes(entry, file);
                entries[f].push_back(std::move(entry));
            }
        } else {
            const std::vector<std::int32_t>& units = file.Blocks();
            // A file gets at least one entry even without units, so empty files still appear.
            // Example: 20 units at 16 per entry give 2 entries.
            const std::size_t count = std::max<std::size_t>(1, (units.size() + perEntry - 1) / perEntry);
            const std::size_t size = file.data.size();
            for (std::size_t k = 0; k < count; ++k) {
                std::vector<int> blocks;
                for (std::size_t i = k * perEntry; i < std::min(units.size(), (k + 1) * perEntry); ++i)
                    blocks.push_back(units[i]);
                const std::size_t start = k * perEntry * static_cast<std::size_t>(blockSize);
                // Bytes of the file in this extent. With 20000 bytes, 1024-byte blocks and 16
                // units per entry, extent 0 holds 16384 and extent 1 holds 3616.
                const std::size_t inExtent = size > start ? std::min(size - start, perEntry * blockSize) : 0;
                // Example: 16384 bytes give 128 records, and 3616 give 29. For the last extent,
                // byte 13 gets 3616 % 128 = 32.
                int records = static_cast<int>((inExtent + kRecordSize - 1) / kRecordSize);
                // A record count of 256 or more does not fit the entry's byte and is stored as
                // 128.
                if (records >= 256) records = 128;
                // Only the last extent carries the used-byte count of its final record; the others
                // store 0.
                const int lastBytes = k + 1 == count ? static_cast<int>(inExtent % kRecordSize) : 0;
                entries[f].push_back(Entry(file, static_cast<int>(k), records, lastBytes, blocks));
            }
        }
        needed += static_cast<int>(entries[f].size());
    }
    int usable = 0;
    // Counts every slot not reserved, including slots the loaded files hold now, since those are
    // freed below.
    for (int slot = 0; slot < slots; ++slot)
        if (image_->GetEntryStatus(slot) != de_reserved) ++usable;
    if (usable < needed) {
        freeCount = usable;
        neededCount = needed;
        return dr_directoryfull;
    }

    // The loaded files' entries are freed; kept files go back to their own slots, the others
    // take free slots in ascending order.
    std::vector<bool> taken(static_cast<std::size_t>(slots), false);
    for (int slot = 0; slot < slots; ++slot) {
        const TCommonDirEntryStatus state = image_->GetEntryStatus(slot);
        if (state == de_reserved) {
            taken[static_cast<std::size_t>(slot)] = true;
        } else if (state != de_free) {
            // Only the first byte of an old file entry changes, which is enough for ReadDirectory
            // to see the slot as free.
            directory[static_cast<std::size_t>(slot) * kDskEntrySize] = static_cast<char>(kFreeEntry);
        }
    }
    const auto put = [&](int slot, const bytestring& entry) {
        directory.replace(static_cast<std::size_t>(slot) * kDskEntrySize, kDskEntrySize, entry);
        taken[static_cast<std::size_t>(slot)] = true;
    };
    // Kept files return to their former slots when those are still free. Entries placed this way
    // are emptied so the next loop skips them.
    for (std::size_t f = 0; f < files_.size(); ++f) {
        if (!files_[f].kept) continue;
        const std::vector<int>& own = files_[f].kept->entrySlots;
        for (std::size_t k = 0; k < entries[f].size(); ++k)
            if (k < own.size() && own[k] < slots && !taken[static_cast<std::size_t>(own[k])]) {
                put(own[k], entries[f][k]);
                entries[f][k].clear();
            }
    }
    int next = 0;
    for (std::size_t f = 0; f < files_.size(); ++f) {
        for (bytestring& entry : entries[f]) {
            if (entry.empty()) continue;
            while (taken[static_cast<std::size_t>(next)]) ++next;
            put(next, entry);
        }
    }

    return dr_ok;
}

// Writes the data of the files that got new units into them (the rest of a last unit zeros).
void TDskWriter::WriteNewFiles() {
    const int blockSize = image_->BlockSize();
    for (const TDskCollected& collected : files_) {
        if (collected.kept) continue;
        const TDSKFile& file = *collected.file;
        for (int k = 0; k < file.FileBlockCount(); ++k) {
            const std::size_t from = static_cast<std::size_t>(k) * static_cast<std::size_t>(blockSize);
            // Offsets past the end of the data give an empty part, which the resize turns into a
            // zero block.
            bytestring part = file.data.substr(std::min(from, file.data.size()), static_cast<std::size_t>(blockSize));
            part.resize(static_cast<std::size_t>(blockSize), '\0');
            image_->PutImageData(image_->BlockOffset(file.GetFileBlock(k)), part);
        }
    }
}

// Nothing in the image changes until the parameters, the image choice, file collection, duplicate
// names, allocation and directory placement have all passed.
std::uint8_t TDskWriter::Write(bytestring& out, bool& notAllSaved) {
    if (const std::uint8_t code = Parameters()) return code;
    const TDSKFormatSpecification recipe = *TDSKFormatSpecification::ForFormat(format_);
    const auto matches = [&](const TCommonDiskImage& image) {
        const auto& dsk = static_cast<const TDSKImage&>(image);
        return dsk.FormatNumber() == format_ && parameters_.Matches(image);
    };
    std::uint8_t code = dr_ok;
    // Among the document's images, only DSK images are offered. A match needs the same format and
    // parameters. Otherwise a new image is formatted from the recipe under the creator from the
    // blocks.
    std::shared_ptr<TCommonDiskImage> chosen = ChooseWriteImage(
        doc_, options_.ui, [](const TCommonDiskImage& image) { return dynamic_cast<const TDSKImage*>(&image) != nullptr; },
        matches,
        [&]() -> std::shared_ptr<TCommonDiskImage> {
            auto image = std::make_shared<TDSKImage>(parameters_.creator);
            image->Format(recipe);
            return image;
        },
        code);
    if (!chosen) return code;
    image_ = std::static_pointer_cast<TDSKImage>(chosen);
    // A new image must have the geometry the blocks describe.
    if (!matches(*image_)) return dr_formatblock;
    const int entrySize = static_cast<int>(kDskEntrySize);
    // Refuses an empty image, a zero block size, a directory with no entry, or reserved space and
    // directory filling the whole image.
    if (image_->ImageSize() == 0 || image_->BlockSize() < 1 || image_->MaxDirEntries() * entrySize < entrySize ||
        image_->ReservedSize(2) >= image_->ImageSize())
        return dr_writeerror;
    // A directory in sectors shorter than their slot would not keep the entries written there.
    if (!image_->Stored(image_->ReservedSize(1), image_->ReservedSize(2) - image_->ReservedSize(1))) return dr_corrupt;

    code = WalkDiskFiles(
        doc_, notAllSaved, [](blocktypes type) { return type >= dskprogramheader && type <= dskheaderless; },
        [this](int index) { return Describe(index); }, [this](TCollectedPair& pair) { return Collect(pair); });
    if (code != dr_ok) return code;
    // Two files may not share the same 11 name bytes, because the directory groups entries by name
    // alone.
    for (std::size_t a = 0; a < files_.size(); ++a)
        for (std::size_t b = a + 1; b < files_.size(); ++b)
            if (files_[a].file->name == files_[b].file->name) return dr_duplicate;

    if ((code = Allocate())) return code;
    bytestring directory = image_->DirectoryData();
    if ((code = Place(directory))) return code;

    // Everything passed: the image takes the new state.
    WriteNewFiles();
    // The directory is written right after the reserved area, its whole length at once.
    image_->PutImageData(image_->ReservedSize(1), directory);
    image_->creator = parameters_.creator;
    image_->variant = variant_;
    // Rereading the directory refreshes the file list and entry states to match the new data
    // before the image is kept and serialised.
    image_->ReadDirectory();
    doc_.KeepDiskImage(image_);
    return image_->Serialise(out);
}

}  // namespace

// Runs the writer through RunDiskWriter, which is given the output, the options and a call into
// Write.
std::uint8_t SaveDsk(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options) {
    TDskWriter writer(document, options);
    return RunDiskWriter(out, options, writer, [&] { return writer.Write(out, notAllSaved); });
}

}  // namespace qw
