// +3 and CPC disk images (.dsk) in the standard and the extended container: the image as sides,
// tracks and sectors, the disk specification of the first sector, the +3DOS (CP/M) directory,
// and the reader and writer that turn +3DOS files into header and body blocks and back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "library/disks/diskimage.h"
#include "library/fileio.h"

namespace qw {

class TSpectrumFile;

// The disk formats of the specification's first byte, plus the two the reader settles on when
// there is none.
enum TDSKFormat : std::uint8_t {
    dskf_pcwsingle = 0,   // PCW/+3 single-sided
    dskf_cpcsystem = 1,
    dskf_cpcdata = 2,
    dskf_pcwdouble = 3,   // PCW/+3 double-sided
    dskf_assumed = 4,     // no specification: taken as +3 single-sided
    dskf_unknown = 5,     // no sectors
};

enum TDSKVariant : std::uint8_t { dv_standard = 0, dv_extended = 1, dv_invalid = 2 };

inline constexpr std::array<std::string_view, 6> kDskFormatNames = {
    "Amstrad PCW/Spectrum +3 (single-sided)", "Amstrad CPC (system-formatted)",
    "Amstrad CPC (data-formatted)",           "Amstrad PCW/Spectrum +3 (double-sided)",
    "Amstrad PCW/Spectrum +3 (assumed)",      "Unknown",
};
inline constexpr std::array<std::string_view, 3> kDskVariantNames = {"Standard DSK", "Extended DSK", "Invalid"};

inline constexpr std::string_view kDskStandardSignature = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
inline constexpr std::string_view kDskExtendedSignature = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
inline constexpr std::string_view kDskTrackSignature = "Track-Info\r\n";
inline constexpr std::string_view kPlus3Signature = "PLUS3DOS";
inline constexpr std::size_t kDskInfoSize = 256;
inline constexpr std::size_t kDskTrackInfoSize = 256;
inline constexpr std::size_t kDskLargestTrackBlock = 33024;  // track information and 32768 data bytes
inline constexpr std::size_t kPlus3HeaderSize = 128;
inline constexpr std::size_t kDskHeaderRecordSize = 12 + kPlus3HeaderSize;  // "NAME    .EXT" and the header
inline constexpr std::size_t kDskEntrySize = 32;

// Bytes of a sector of size code N: 128 << N up to N = 5, 6144 beyond.
int DskSectorSizeOfCode(int code);
// The smallest code whose size is not less than `size` (6 for anything larger).
int DskCodeOfSectorSize(int size);

struct TDSKSector {
    int index = 0;  // in the track as stored
    std::uint8_t c = 0, h = 0, r = 0, n = 0, st1 = 0, st2 = 0;
    int storedLength = 0;  // the extended image's length word
    bytestring data;
};

struct TDSKTrack {
    bool present = false;  // an extended image marks missing tracks with a size of 0
    int trackNumber = 0;   // as stored
    int sideNumber = 0;
    int logicalTrack = 0;
    // Bytes 18 and 19 of the track information block, which some writers use for the data
    // rate and the recording mode; kept as read.
    std::uint8_t dataRate = 0;
    std::uint8_t recordingMode = 0;
    std::uint8_t gap3 = 0;
    int sectorSize = 0;
    std::uint8_t filler = 0xE5;
    std::vector<TDSKSector> sectors;

    int LargestSector() const;
    int DataSize() const;  // the sector data stored back to back
};

struct TDSKSide {
    std::vector<TDSKTrack> tracks;
};

struct TDSKSpecification {
    int format = dskf_unknown;
    int sidedness = 0;  // 0 single, 1 double alternate, 2 double successive
    bool doubleTrack = false;
    int tracksPerSide = 0;
    int sectorsPerTrack = 0;
    int sectorSize = 0;
    int reservedTracks = 0;
    int blockSize = 0;
    int directoryBlocks = 0;
    int rwGap = 0;
    int formatGap = 0;
    int fiddle = 0;
    bool directoryProblems = false;

    // The 16 bytes of the first sector.
    bytestring Bytes() const;
    // The parameters from the first sector's bytes when they make a valid specification.
    static std::optional<TDSKSpecification> FromBytes(std::string_view bytes);
};

struct TDSKDisk {
    TDSKSpecification specification;
    std::vector<TDSKSide> sides;
};

// A +3DOS file: its 11 name bytes (bit 7 of the extension cleared), the attribute flags and,
// as loaded, the user number and the raw directory entries with their slots, which a writer
// keeps when the file stays where it is.
class TDSKFile : public TCommonDiskFile {
public:
    using TCommonDiskFile::TCommonDiskFile;

    std::array<std::uint8_t, 11> name{};
    bool readOnly = false;
    bool system = false;
    bool archive = false;
    int user = 0;
    std::vector<bytestring> entries;  // in extent order
    std::vector<int> entrySlots;

    std::string DisplayName() const;
    std::string AttributeText() const;
};

// The recipe for formatting a new disk of a format.
struct TDSKFormatSpecification {
    int format = dskf_pcwsingle;
    int sides = 1;
    int sidedness = 0;
    int tracks = 40;
    int sectors = 9;
    int sectorSize = 512;
    int firstSectorId = 1;
    int reservedTracks = 1;
    int blockSize = 1024;
    int directoryBlocks = 2;
    int rwGap = 0x2A;
    int formatGap = 0x52;
    std::uint8_t filler = 0xE5;
    bool writeSpecification = true;

    // The recipe of formats 0-3; format 4 (no specification) is formatted as format 0 without
    // one. Nothing for other formats.
    static std::optional<TDSKFormatSpecification> ForFormat(int format);
};

class TDSKImage : public TCommonDiskImage {
public:
    explicit TDSKImage(std::string creator = kDefaultDiskCreator);

    std::string creator;
    std::string label;  // the volume label, 11 characters at most
    int variant = dv_invalid;
    bool corrupt = false;
    bool modified = false;
    std::int64_t fileSize = 0;
    TDSKDisk disk;

    // Formats every track of every side from the recipe; the directory is read afterwards.
    void Format(const TDSKFormatSpecification& recipe);
    // Works the disk format out from the first sector (after loading).
    void DetectFormat();
    int FormatNumber() const { return disk.specification.format; }
    // The data area's allocation units (after the reserved tracks).
    int DataBlocks() const;
    // Whether directory entries hold 16-bit block numbers.
    bool WideBlockNumbers() const { return DataBlocks() > 256; }
    // The container as a file: the disk information block, then every track.
    std::uint8_t Serialise(bytestring& out) const;

    // ---- TCommonDiskImage ----
    std::uint8_t LoadImage(std::string_view bytes) override;
    int Sides() const override;
    int TracksPerSide() const override;
    int SectorsPerTrack() const override;
    int SectorSize() const override { return disk.specification.sectorSize; }
    int BlockSize() const override { return disk.specification.blockSize; }
    int MaxBlocks() const override;
    std::int64_t ImageSize() const override { return static_cast<std::int64_t>(flat_.size()); }
    int ReservedTracks() const override { return disk.specification.reservedTracks; }
    std::int64_t ReservedSize(int kind) const override;
    TDiskSections ReservedSections() const override;
    bytestring GetImageData() const override { return flat_; }
    bool SetImageData(std::string_view data) override;
    // Writes bytes into the sector data at an offset of GetImageData's order; false, writing
    // nothing, when they would run past its end.
    bool PutImageData(std::int64_t offset, std::string_view bytes);
    // Whether every byte of the range lies in a sector's own data: a sector shorter than its
    // track's largest leaves a gap in that order which the file does not store.
    bool Stored(std::int64_t offset, std::int64_t size) const;
    int IsBlockAllocated() const override { return 1; }
    int FirstDataBlock() const override { return disk.specification.directoryBlocks; }
    bool ReadDiskBlock(int unit, bytestring& out) const override;
    std::int64_t BlockOffset(int unit) const override;

    // ---- TCommonDiskDirectory ----
    std::uint8_t ReadDirectory() override;
    int MaxDirEntries() const override;
    int DirectoryBlocks() const override { return disk.specification.directoryBlocks; }
    TDiskSections DirectorySections() const override;
    void DirectoryArea(int& areas, int& size) const override;
    bytestring DirectoryData() const override;
    TDirEntryInfo DecodeDirEntry(std::string_view directory, int slot) const override;
    int DirEntrySize() const override { return static_cast<int>(kDskEntrySize); }

    // The sectors in logical order: side 0 track 0 first, sides interleaved track by track,
    // within a track by ascending ID when the IDs are distinct and contiguous.
    struct TSectorRef {
        int side;
        int track;
        int sector;
        std::size_t offset;  // in the flat data
        int slot;            // bytes the sector takes there: its track's largest sector
    };
    const std::vector<TSectorRef>& LogicalSectors() const { return order_; }

private:
    void BuildLogicalOrder();
    const TDSKSector* FirstSector() const;
    // The sector in whose slot the byte at `at` of the flat data lies.
    std::vector<TSectorRef>::const_iterator SectorAt(std::size_t at) const;

    std::vector<TSectorRef> order_;
    bytestring flat_;
    std::int64_t reservedBytes_ = 0;
};

// Reads a .dsk file (a file of exactly 819200 bytes goes to the IMG reader instead; the load
// dispatcher decides that). Any failure of the container, "Image is corrupt!" included, ends
// the read before file blocks are added.
std::uint8_t LoadDsk(TSpectrumFile& document, std::string_view bytes, const TLoadOptions& options);

// Writes the document's +3DOS header and body blocks as a .dsk file.
std::uint8_t SaveDsk(const TSpectrumFile& document, bytestring& out, bool& notAllSaved, const TSaveOptions& options);

// Appends the header block of a +3DOS file: 11 name bytes and its 128-byte header (a file
// without a header gets a dskheaderless block). The attribute text is "R"/"." "H"/"." "A"/".".
void AppendDskHeader(TSpectrumFile& document, std::string_view name11, std::string_view plus3Header,
                     std::string_view attributes);

// A 128-byte +3DOS header with its checksum: file length (with the header), type, data
// length and the two parameters.
bytestring MakePlus3Header(int type, int length, int param1, int param2);

// The sum of bytes 0-126 modulo 256.
std::uint8_t Plus3Checksum(std::string_view header);

// The 8.3 directory name of a text: base and extension cut to 8 and 3 and padded with blanks.
std::string DskName11(std::string_view name);
// "NAME.EXT" of 11 name bytes, blanks trimmed.
std::string DskDisplayName(std::string_view name11);

}  // namespace qw
