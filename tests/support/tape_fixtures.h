// Tape data built by hand for tests: 17-byte headers and TAP records.
#pragma once

#include <string>
#include <string_view>

#include "common/bytes.h"
#include "library/tap.h"

namespace qw::test {

// A 17-byte tape header: type, name cut or padded to 10, data length, two parameters.
inline bytestring TapeHeader(int type, std::string_view name, int length, int param1, int param2) {
    bytestring header;
    appendByte(header, static_cast<unsigned>(type));
    bytestring padded(name.substr(0, 10));
    padded.resize(10, ' ');
    header += padded;
    appendWordLE(header, static_cast<unsigned>(length));
    appendWordLE(header, static_cast<unsigned>(param1));
    appendWordLE(header, static_cast<unsigned>(param2));
    return header;
}

// A TAP record: 2-byte length, flag, data, checksum (the correct one unless given).
inline bytestring TapRecord(int flag, std::string_view data, int checksum = -1) {
    bytestring record;
    appendWordLE(record, static_cast<unsigned>(data.size() + 2));
    appendByte(record, static_cast<unsigned>(flag));
    record += data;
    appendByte(record, static_cast<unsigned>(checksum >= 0 ? checksum : TapeChecksum(flag, data)));
    return record;
}

}  // namespace qw::test
