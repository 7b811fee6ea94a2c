// Disk images built byte by byte from the published layouts, for the tests of the disk readers
// and writers: +3 DSK containers, TR-DOS images and +D (MGT/IMG) images; files appended to a
// document as headers and bodies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"

namespace qw::test {

// Appends a file of the family to a document: its header and a standardblock body. Without a
// start address the body is a program (LINE 10), else bytes loaded there. False when the
// family cannot hold the header.
inline bool AppendTestFile(TSpectrumFile& document, THeaderFamily family, std::string_view name,
                           const bytestring& body, int start = -1) {
    TFileHeader header;
    header.name = std::string(name);
    header.length = static_cast<int>(body.size());
    if (start < 0) {
        header.type = 0;
        header.param1 = 10;
        header.param2 = header.length;
    } else {
        header.param1 = start;
    }
    if (!AppendFileHeader(document, family, header)) return false;
    document.AddBlock(standardblock, body, header.length, -1);
    return true;
}

// ---- +3 disks ----

// A 128-byte PLUS3DOS header (issue 1, version 0) with its checksum, followed by the data.
inline bytestring Plus3File(int type, std::string_view data, int param1, int param2, bool goodChecksum = true) {
    bytestring header(128, '\0');
    header.replace(0, 8, "PLUS3DOS");
    header[8] = 0x1A;
    header[9] = 1;
    putDWordLE(header, 11, static_cast<std::uint32_t>(data.size() + 128));
    header[15] = static_cast<char>(type);
    putWordLE(header, 16, static_cast<unsigned>(data.size()));
    putWordLE(header, 18, static_cast<unsigned>(param1));
    putWordLE(header, 20, static_cast<unsigned>(param2));
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += static_cast<unsigned char>(header[static_cast<std::size_t>(i)]);
    header[127] = static_cast<char>((sum + (goodChecksum ? 0 : 1)) & 0xFF);
    return header + bytestring(data);
}

// One directory entry of a +3 disk (8-bit block numbers).
inline bytestring Plus3Entry(std::string_view name11, int extent, int records, const std::vector<int>& blocks,
                             int user = 0, int lastBytes = 0) {
    bytestring entry(32, '\0');
    entry[0] = static_cast<char>(user);
    entry.replace(1, 11, bytestring(name11).append(11, ' ').substr(0, 11));
    entry[12] = static_cast<char>(extent & 31);
    entry[13] = static_cast<char>(lastBytes);
    entry[14] = static_cast<char>(extent / 32);
    entry[15] = static_cast<char>(records);
    for (std::size_t i = 0; i < blocks.size() && i < 16; ++i) entry[16 + i] = static_cast<char>(blocks[i]);
    return entry;
}

// The logical sectors of a 180K +3 disk (40 tracks of 9 sectors of 512 bytes, filled with E5h):
// the specification in the first sector, a directory of 64 entries in blocks 0-1 after the
// reserved track, 1K blocks.
struct TPlus3Flat {
    bytestring sectors = bytestring(40 * 9 * 512, '\xE5');

    TPlus3Flat(bool withSpecification = true) {
        if (withSpecification) sectors.replace(0, 16, bytesOf({0, 0, 40, 9, 2, 1, 3, 2, 0x2A, 0x52, 0, 0, 0, 0, 0, 0}));
    }
    std::size_t BlockOffset(int block) const { return 9 * 512 + static_cast<std::size_t>(block) * 1024; }
    void PutEntry(int slot, const bytestring& entry) { sectors.replace(BlockOffset(0) + 32 * slot, 32, entry); }
    // Writes data into consecutive blocks from `first`; the blocks it took.
    std::vector<int> PutData(int first, std::string_view data) {
        std::vector<int> blocks;
        for (std::size_t at = 0; at < data.size(); at += 1024) {
            const int block = first + static_cast<int>(at / 1024);
            bytestring part(data.substr(at, 1024));
            part.resize(1024, '\0');
            sectors.replace(BlockOffset(block), 1024, part);
            blocks.push_back(block);
        }
        return blocks;
    }
    // A whole file in extents of 16 blocks with its records, from block `first`.
    void PutFile(int slot, std::string_view name11, std::string_view data, int first) {
        const std::vector<int> blocks = PutData(first, data);
        for (std::size_t k = 0; k * 16 < std::max<std::size_t>(blocks.size(), 1); ++k) {
            const std::vector<int> part(blocks.begin() + static_cast<long>(k * 16),
                                        blocks.begin() + static_cast<long>(std::min(blocks.size(), (k + 1) * 16)));
            const std::size_t bytes = std::min<std::size_t>(data.size() - std::min(data.size(), k * 16384), 16384);
            PutEntry(slot + static_cast<int>(k), Plus3Entry(name11, static_cast<int>(k),
                                                            static_cast<int>((bytes + 127) / 128), part));
        }
    }
};

// A DSK container around logical sectors: `tracks` tracks of one side, 9 sectors of 512 bytes
// numbered from firstId, stored in ID order.
inline bytestring DskContainer(std::string_view sectors, int tracks, bool extended, int firstId = 1,
                               std::string_view creator = "fixture") {
    bytestring info(256, '\0');
    info.replace(0, 34, extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n" : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n");
    info.replace(34, creator.size(), creator);
    info[48] = static_cast<char>(tracks);
    info[49] = 1;
    if (!extended) putWordLE(info, 50, 256 + 9 * 512);
    bytestring out = info;
    for (int t = 0; t < tracks; ++t) {
        if (extended) out[52 + static_cast<std::size_t>(t)] = static_cast<char>((9 * 512) / 256 + 1);
        bytestring track(256, '\0');
        track.replace(0, 12, "Track-Info\r\n");
        track[16] = static_cast<char>(t);
        track[20] = 2;
        track[21] = 9;
        track[22] = 0x52;
        track[23] = static_cast<char>(0xE5);
        for (int s = 0; s < 9; ++s) {
            const std::size_t at = 24 + 8 * static_cast<std::size_t>(s);
            track[at] = static_cast<char>(t);
            track[at + 2] = static_cast<char>(firstId + s);
            track[at + 3] = 2;
            if (extended) putWordLE(track, at + 6, 512);
        }
        track += sectors.substr(static_cast<std::size_t>(t) * 9 * 512, 9 * 512);
        out += track;
    }
    return out;
}

// ---- TR-DOS ----

// A catalogue entry: name, type, parameter, length, sectors, first sector and track.
inline bytestring TrdEntry(std::string_view name, char type, int param, int length, int sectors, int firstSector,
                           int firstTrack) {
    bytestring entry = bytestring(name).append(8, ' ').substr(0, 8);
    entry.push_back(type);
    appendWordLE(entry, static_cast<unsigned>(param));
    appendWordLE(entry, static_cast<unsigned>(length));
    appendByte(entry, static_cast<unsigned>(sectors));
    appendByte(entry, static_cast<unsigned>(firstSector));
    appendByte(entry, static_cast<unsigned>(firstTrack));
    return entry;
}

// An empty TR-DOS image of a type (16h double-sided 80 tracks) with its system sector.
inline bytestring TrdImage(int type = 0x16, std::string_view label = "FIXTURE ") {
    const int sides = (type == 0x16 || type == 0x17) ? 2 : 1;
    const int tracks = (type == 0x16 || type == 0x18) ? 80 : 40;
    bytestring image(static_cast<std::size_t>(sides * tracks * 16 * 256), '\0');
    image[2048 + 0xE2] = 1;
    image[2048 + 0xE3] = static_cast<char>(type);
    putWordLE(image, 2048 + 0xE5, static_cast<unsigned>(sides * tracks * 16 - 16));
    image[2048 + 0xE7] = 0x10;
    image.replace(2048 + 0xF5, 8, bytestring(label).append(8, ' ').substr(0, 8));
    return image;
}

// Puts a file into a TR-DOS image: its entry in `slot` and its data from the logical sector
// `first` on (the sector count is the entry's).
inline void PutTrdFile(bytestring& image, int slot, std::string_view name, char type, int param, int length,
                       std::string_view data, int first, int sectors = -1) {
    if (sectors < 0) sectors = static_cast<int>((data.size() + 255) / 256);
    image.replace(static_cast<std::size_t>(slot) * 16, 16, TrdEntry(name, type, param, length, sectors, first % 16, first / 16));
    image.replace(static_cast<std::size_t>(first) * 256, data.size(), data);
    image[2048 + 0xE4] = static_cast<char>(slot + 1);
}

// A BASIC program's sector data on TR-DOS: the program, 80h AAh and the autostart line.
inline bytestring TrdBasic(std::string_view program, int line) {
    bytestring data(program);
    appendByte(data, 0x80);
    appendByte(data, 0xAA);
    appendWordLE(data, static_cast<unsigned>(line));
    return data;
}

// ---- +D disks ----

// The file offset of sector s (1-10) of track t on side h in MGT (1) or IMG (2) order.
inline std::size_t MgtOffset(int layout, int side, int track, int sector) {
    const int index = layout == 2 ? (side * 80 + track) * 10 + sector - 1 : (track * 2 + side) * 10 + sector - 1;
    return static_cast<std::size_t>(index) * 512;
}

// A +D image under construction; sectors are named by their logical number
// L = side × 800 + track × 10 + sector - 1.
struct TMgtDisk {
    int layout = 1;
    bytestring image = bytestring(819200, '\0');

    explicit TMgtDisk(int layout = 1) : layout(layout) {}

    std::size_t Offset(int logical) const {
        return MgtOffset(layout, logical / 800, (logical % 800) / 10, logical % 10 + 1);
    }
    static std::pair<int, int> Address(int logical) {
        return {((logical % 800) / 10) | ((logical / 800) << 7), logical % 10 + 1};
    }
    // Writes `data` as a chain of 510-byte sectors over the logical sectors given, with links.
    void PutChain(std::string_view data, const std::vector<int>& sectors) {
        for (std::size_t k = 0; k < sectors.size(); ++k) {
            bytestring sector(data.substr(std::min(k * 510, data.size()), 510));
            sector.resize(510, '\0');
            if (k + 1 < sectors.size()) {
                const auto [track, number] = Address(sectors[k + 1]);
                appendByte(sector, static_cast<unsigned>(track));
                appendByte(sector, static_cast<unsigned>(number));
            } else {
                sector += bytesOf({0, 0});
            }
            image.replace(Offset(sectors[k]), 512, sector);
        }
    }
    // Writes 512-byte sectors from `first` on (a subdirectory's data), the last ending in FFh FFh.
    void PutDirectorySectors(std::string_view data, int first) {
        const std::size_t count = (data.size() + 511) / 512;
        for (std::size_t k = 0; k < count; ++k) {
            bytestring sector(data.substr(k * 512, 512));
            sector.resize(512, '\0');
            sector[510] = sector[511] = static_cast<char>(k + 1 == count ? 0xFF : 0);
            image.replace(Offset(first + static_cast<int>(k)), 512, sector);
        }
    }
    // A directory entry for a file whose sectors are given; `info` holds bytes 210-255.
    static bytestring Entry(int type, std::string_view name, const std::vector<int>& sectors, std::string_view info,
                            int count = -1) {
        bytestring entry(256, '\0');
        entry[0] = static_cast<char>(type);
        entry.replace(1, 10, bytestring(name).append(10, ' ').substr(0, 10));
        if (count < 0) count = static_cast<int>(sectors.size());
        entry[11] = static_cast<char>(count >> 8);
        entry[12] = static_cast<char>(count & 0xFF);
        if (!sectors.empty()) {
            const auto [track, number] = Address(sectors.front());
            entry[13] = static_cast<char>(track);
            entry[14] = static_cast<char>(number);
        }
        for (int logical : sectors)
            if (logical >= 40) entry[15 + static_cast<std::size_t>((logical - 40) / 8)] |= static_cast<char>(1 << ((logical - 40) % 8));
        entry.replace(210, std::min<std::size_t>(info.size(), 46), info.substr(0, 46));
        return entry;
    }
    void PutEntry(int slot, const bytestring& entry) {
        const int logical = (slot / 20) * 10 + (slot % 20) / 2;
        image.replace(Offset(logical) + static_cast<std::size_t>(slot % 2) * 256, 256, entry);
    }
};

// The 9 bytes of a Spectrum header as the +D keeps them (directory bytes 211-219): type,
// length, start, program length (or array name), autostart.
inline bytestring MgtHeaderBytes(int type, int length, int start, int third, int autostart) {
    bytestring bytes;
    appendByte(bytes, static_cast<unsigned>(type));
    appendWordLE(bytes, static_cast<unsigned>(length));
    appendWordLE(bytes, static_cast<unsigned>(start));
    appendWordLE(bytes, static_cast<unsigned>(third));
    appendWordLE(bytes, static_cast<unsigned>(autostart));
    return bytes;
}

}  // namespace qw::test
