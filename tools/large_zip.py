#!/usr/bin/env python3
"""Writes a ZIP archive past 4 GB without 4 GB of disk, for the benchmarks
and the Wine checks (the unit tests have their own, tests/oracle/LargeArchives).

The first entry holds SIZE zero bytes: stored, its data is left a hole of a
sparse file; deflated, its stream is one raw deflate piece for 64 MiB of zeros,
ended by a full flush so that it refers to nothing before it, written as often
as it takes, then an empty final block. --mark puts a byte 0x01 into the
stored data 1000 bytes past 4 GiB, so that a reader whose position wraps at
2^32 (and reads the hole's zeros there) fails the CRC. --after adds two small
stored entries behind the large one, so that they, and the directory, lie past
4 GB. Every size and offset is in the Zip64 fields.

    tools/large_zip.py OUT.zip [--deflated] [--mark] [--after] [--size BYTES]
"""
import argparse
import struct
import zlib

PIECE = 64 << 20
DOS_DATE = 0x50210000  # 2020-01-01 00:00
MARK_AT = (4 << 30) + 1000


def crc_of_zeros(n, crc=0):
    block = bytes(1 << 24)
    while n:
        take = min(n, len(block))
        crc = zlib.crc32(block if take == len(block) else block[:take], crc)
        n -= take
    return crc


def deflated_piece(n):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(bytes(n)) + c.flush(zlib.Z_FULL_FLUSH)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('out')
    parser.add_argument('--size', type=int, default=(4 << 30) + (300 << 20))
    parser.add_argument('--deflated', action='store_true')
    parser.add_argument('--mark', action='store_true')
    parser.add_argument('--after', action='store_true')
    args = parser.parse_args()
    marked = args.mark and not args.deflated and args.size > MARK_AT
    if marked:
        crc = crc_of_zeros(args.size - MARK_AT - 1, zlib.crc32(b'\x01', crc_of_zeros(MARK_AT)))
    else:
        crc = crc_of_zeros(args.size)
    entries = [(b'zeros.bin', args.size, crc)]
    if args.after:
        entries += [(b'small.txt', b'hello\n'), (b'd/tail.txt', b'tail\n')]
    directory = b''
    with open(args.out, 'wb') as f:
        for entry in entries:
            at = f.tell()
            if len(entry) == 3:
                name, size, crc = entry
                data = None
            else:
                name, data = entry
                size, crc = len(data), zlib.crc32(data)
            method = 8 if data is None and args.deflated else 0
            f.write(struct.pack('<IHHHIIIIHH', 0x04034B50, 45, 0, method, DOS_DATE, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                                len(name), 20) + name + struct.pack('<HHQQ', 1, 16, size, 0))
            start = f.tell()
            if data is not None:
                f.write(data)
            elif method == 8:
                whole = deflated_piece(PIECE)
                left = size
                while left:
                    take = min(left, PIECE)
                    f.write(whole if take == PIECE else deflated_piece(take))
                    left -= take
                f.write(b'\x03\x00')
            else:
                if marked:
                    f.seek(start + MARK_AT)
                    f.write(b'\x01')
                f.seek(start + size)
            packed = f.tell() - start
            f.seek(start - 8)
            f.write(struct.pack('<Q', packed))
            f.seek(start + packed)
            directory += struct.pack('<IHHHHIIIIHHHHHII', 0x02014B50, 45, 45, 0, method, DOS_DATE, crc, 0xFFFFFFFF,
                                     0xFFFFFFFF, len(name), 28, 0, 0, 0, 0x20, 0xFFFFFFFF) + name + \
                struct.pack('<HHQQQ', 1, 24, size, packed, at)
        at = f.tell()
        count = len(entries)
        f.write(directory)
        f.write(struct.pack('<IQHHIIQQQQ', 0x06064B50, 44, 45, 45, 0, 0, count, count, len(directory), at))
        f.write(struct.pack('<IIQI', 0x07064B50, 0, at + len(directory), 1))
        f.write(struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))


if __name__ == '__main__':
    main()
