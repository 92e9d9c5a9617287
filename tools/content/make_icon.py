"""Writes the product's icon: 32 x 32 pixels, 16 colours, with its mask.

A yellow folder with a navy "M" on its front, in the standard 16-colour
palette so it looks the same on every display. The .ico holds one image: the
header and palette of a 4-bit DIB whose height counts the colour rows and the
mask rows, then the colour rows, then the 1-bit mask (1 = transparent).

Usage: make_icon.py OUTPUT.ico
"""

import struct
import sys

import dib

SIZE = 32
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]
BLACK, OLIVE, NAVY, GREY, YELLOW, BLUE, WHITE = 0, 3, 4, 8, 11, 12, 15
CLEAR = None

LETTER_M = [
    "XX.........XX",
    "XXX.......XXX",
    "XXXX.....XXXX",
    "XX.XX...XX.XX",
    "XX..XX.XX..XX",
    "XX...XXX...XX",
    "XX....X....XX",
    "XX.........XX",
    "XX.........XX",
    "XX.........XX",
    "XX.........XX",
]


def draw():
    image = [[CLEAR] * SIZE for _ in range(SIZE)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                image[y][x] = colour

    def box(x0, y0, x1, y1, inside):
        fill(x0, y0, x1, y1, BLACK)
        fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside)

    # The back of the folder with its tab, in the darker shade, lit from the
    # upper left like every classic icon.
    box(2, 4, 13, 9, OLIVE)
    image[4][2] = image[4][13] = CLEAR
    box(1, 7, 29, 27, OLIVE)
    fill(3, 7, 12, 7, OLIVE)
    fill(3, 5, 12, 5, YELLOW)
    fill(2, 8, 2, 10, YELLOW)

    # The front, lighter, with a highlight along its top and left edges and a
    # shadow along the bottom.
    box(1, 11, 29, 27, YELLOW)
    fill(2, 12, 28, 12, WHITE)
    fill(2, 12, 2, 26, WHITE)
    fill(3, 26, 28, 26, OLIVE)
    fill(28, 13, 28, 26, OLIVE)

    # A soft drop shadow to the lower right.
    fill(3, 28, 30, 28, GREY)
    fill(30, 9, 30, 28, GREY)

    # The letter, with a lighter inner edge so it reads at small sizes too.
    left, top = 9, 14
    for dy, row in enumerate(LETTER_M):
        for dx, cell in enumerate(row):
            if cell == "X":
                image[top + dy][left + dx] = NAVY
    for dy in range(len(LETTER_M)):
        image[top + dy][left] = BLUE
        image[top + dy][left + 11] = BLUE
    return image


def icon_file(image):
    colours = [[BLACK if c is CLEAR else c for c in row] for row in image]
    mask = [[1 if c is CLEAR else 0 for c in row] for row in image]
    xor_rows = dib.pack_rows(colours, SIZE, 4)
    and_rows = dib.pack_rows(mask, SIZE, 1)
    header = dib.info_header(SIZE, 2 * SIZE, 4, len(xor_rows) + len(and_rows), 0)
    body = header + dib.palette_bytes(PALETTE) + xor_rows + and_rows
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(body), len(directory) + 16)
    return directory + entry + body


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file(draw()))


if __name__ == "__main__":
    main()
