#!/usr/bin/env python3
"""Makes the large tapes of the side-by-side measurements (bench/compare.sh) in a folder.

    bench/make_tapes.py DIR

big.tap        about 20 MB: program, screen and code files (header and data records), repeated
big.tzx        the same records as standard speed blocks of a TZX file
many.tzx       300,000 standard speed blocks of one data byte each (about 2.4 MB)
window.tap     about 5 MB in 1,700 records, the tape the block list window opens
medium.tzx     about 1.5 MB of the records of big.tzx
programs10.tap, programs20.tap   about 10 and 20 MB of BASIC programs (for qw verify)
"""

import os
import struct
import sys


def checksum(flag, data):
    c = flag
    for b in data:
        c ^= b
    return c


def record(flag, data):
    return bytes([flag]) + data + bytes([checksum(flag, data)])


def header(kind, name, length, param1, param2):
    name = name.encode("ascii")[:10].ljust(10)
    return bytes([kind]) + name + struct.pack("<HHH", length, param1, param2)


def filler(n, seed):
    return bytes(((i * 31 + seed) & 0xFF) for i in range(n))


def program(lines):
    """A BASIC program of `lines` lines: PRINT of a text, and GO TO with a number."""
    out = bytearray()
    for n in range(1, lines + 1):
        if n % 2:
            body = b'\xf5"LINE ' + str(n).encode() + b'"'
        else:
            body = b"\xec" + b"10\x0e\x00\x00\x0a\x00\x00"
        body += b"\x0d"
        out += struct.pack(">H", n * 10) + struct.pack("<H", len(body)) + body
    return bytes(out)


def tap_records(records):
    return b"".join(struct.pack("<H", len(r)) + r for r in records)


def tzx_records(records, pause=1000):
    out = bytearray(b"ZXTape!\x1a\x01\x14")
    for r in records:
        out += b"\x10" + struct.pack("<HH", pause, len(r)) + r
    return bytes(out)


def file_records(i):
    """Program, screen and code: six records, about 11 KB."""
    prog = program(150)
    return [
        record(0, header(0, "prog%d" % i, len(prog), 10, len(prog))),
        record(255, prog),
        record(0, header(3, "scr%d" % i, 6912, 16384, 32768)),
        record(255, filler(6912, i)),
        record(0, header(3, "code%d" % i, 1000, 40000, 32768)),
        record(255, filler(1000, i + 1)),
    ]


def records_up_to(size):
    records, total, i = [], 0, 0
    cache = {}
    while total < size:
        key = i % 64
        if key not in cache:
            cache[key] = file_records(key)
        for r in cache[key]:
            records.append(r)
            total += len(r) + 2
        i += 1
    return records


def program_records_up_to(size):
    prog = program(2000)
    records, total, i = [], 0, 0
    while total < size:
        records.append(record(0, header(0, "prog%d" % (i % 1000), len(prog), 10, len(prog))))
        records.append(record(255, prog))
        total += len(prog) + 25
        i += 1
    return records


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    big = records_up_to(20 << 20)
    write("big.tap", tap_records(big))
    write("big.tzx", tzx_records(big))
    write("medium.tzx", tzx_records(records_up_to(1536 << 10)))
    one = record(255, b"\x55")
    write("many.tzx", tzx_records([one] * 300000, pause=0))
    # 1,700 records of about 3 KB: header and data pairs.
    window = []
    for i in range(850):
        data = filler(5 * (1 << 20) // 850 - 40, i)
        window.append(record(0, header(3, "blk%d" % i, len(data), 32768, 32768)))
        window.append(record(255, data))
    write("window.tap", tap_records(window))
    write("programs10.tap", tap_records(program_records_up_to(10 << 20)))
    write("programs20.tap", tap_records(program_records_up_to(20 << 20)))


if __name__ == "__main__":
    main()
