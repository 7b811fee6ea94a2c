// Tapes for the benchmarks: TAP records, tape headers, TZX standard speed blocks; the texts of
// a block list.
#pragma once

#include <cstddef>
#include <string>

#include "common/bytes.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/tzx.h"

namespace qw::bench {

// A TAP record: length, flag, data, checksum.
inline void AppendTapRecord(bytestring& tape, int flag, const bytestring& data) {
    appendWordLE(tape, static_cast<unsigned>(data.size() + 2));
    appendByte(tape, static_cast<unsigned>(flag));
    tape += data;
    appendByte(tape, TapeChecksum(flag, data));
}

// The 17 bytes of a tape header; the name is cut or padded to 10 characters.
inline bytestring TapeHeader(int type, const std::string& name, int length, int param1, int param2) {
    bytestring h;
    appendByte(h, static_cast<unsigned>(type));
    h += (name + "          ").substr(0, 10);
    appendWordLE(h, static_cast<unsigned>(length));
    appendWordLE(h, static_cast<unsigned>(param1));
    appendWordLE(h, static_cast<unsigned>(param2));
    return h;
}

// n bytes of a pattern that differs with the seed.
inline bytestring Filler(std::size_t n, unsigned seed) {
    bytestring s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return s;
}

// A TZX file of version 1.20 with no blocks yet.
inline bytestring TzxStart() {
    bytestring t(kTzxSignature);
    appendByte(t, 0x1A);
    appendByte(t, 1);
    appendByte(t, 20);
    return t;
}

// A TZX standard speed block (0x10) of a record.
inline void AppendTzxRecord(bytestring& tzx, int flag, const bytestring& data, int pause) {
    appendByte(tzx, 0x10);
    appendWordLE(tzx, static_cast<unsigned>(pause));
    appendWordLE(tzx, static_cast<unsigned>(data.size() + 2));
    appendByte(tzx, static_cast<unsigned>(flag));
    tzx += data;
    appendByte(tzx, TapeChecksum(flag, data));
}

// Every row's texts of a document's block list, as `qw blocks` prints them.
inline std::string BlockRowsText(const TSpectrumFile& document) {
    std::string out;
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        const TBlockRow row = document.GetBlockRow(i);
        out += row.caption;
        for (const std::string& column : row.columns) out += column;
    }
    return out;
}

}  // namespace qw::bench
