"""Device-independent bitmaps as Windows stores them, shared by the picture
and icon generators: a BITMAPINFOHEADER, an RGBQUAD palette and bottom-up rows,
each padded to a multiple of four bytes."""

import struct

INFO_HEADER_SIZE = 40


def row_stride(width, bits):
    return ((width * bits + 31) // 32) * 4


def info_header(width, height, bits, image_size, colours):
    # height is the caller's: an icon's header counts its colour and mask
    # halves together, a plain bitmap's only its own rows.
    return struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height, 1, bits, 0, image_size, 2835, 2835,
                       colours, 0)


def palette_bytes(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)


def pack_rows(pixels, width, bits):
    """pixels: rows from the top, each a sequence of palette indices (or 0/1
    for a mask). Returns the rows bottom-up, padded."""
    stride = row_stride(width, bits)
    per_byte = 8 // bits
    out = bytearray()
    for row in reversed(pixels):
        assert len(row) == width
        packed = bytearray(stride)
        for x, value in enumerate(row):
            assert 0 <= value < (1 << bits)
            shift = 8 - bits * (1 + x % per_byte)
            packed[x // per_byte] |= value << shift
        out += packed
    return bytes(out)


def bmp_file(pixels, width, bits, palette):
    """A complete .bmp file: file header, info header, palette, rows."""
    body = pack_rows(pixels, width, bits)
    table = palette_bytes(palette)
    offset = 14 + INFO_HEADER_SIZE + len(table)
    header = info_header(width, len(pixels), bits, len(body), len(palette))
    return struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset) + header + table + body
