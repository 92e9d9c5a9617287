"""Writes the wizard's background picture: 353 x 241 pixels, 256 colours.

A calm vertical gradient of light blues with a few soft arcs in the upper
right corner and two gentle ribbons across the lower part. Navy and black text
is drawn over it, so every colour stays light. The whole picture is a blend of
one sky blue towards white, so the palette is that one ramp of 256 steps and
no step is ever visible as a band.

Usage: make_background.py OUTPUT.bmp
"""

import math
import sys

import dib

WIDTH, HEIGHT = 353, 241
SKY = (150, 186, 228)
WHITE = (252, 253, 255)


def ramp_palette():
    return [tuple(round(s + (w - s) * i / 255) for s, w in zip(SKY, WHITE)) for i in range(256)]


def smoothstep(edge0, edge1, x):
    t = min(1.0, max(0.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def band(distance, half_width, softness):
    """1 inside a band of the given half width around a line, fading out softly."""
    return 1.0 - smoothstep(half_width, half_width + softness, abs(distance))


def lightness(x, y):
    u, v = x / (WIDTH - 1), y / (HEIGHT - 1)
    # Deeper at the top, almost white at the bottom, a touch lighter to the left
    # where the page's texts begin.
    value = 0.50 + 0.42 * v**0.9 + 0.05 * (1 - u)

    # Arcs around a centre beyond the upper right corner.
    r = math.hypot(x - (WIDTH + 40), y + 60)
    for radius, half_width, strength in ((150, 10, 0.07), (185, 4, 0.05), (215, 18, 0.04)):
        value += strength * band(r - radius, half_width, 6)

    # Two ribbons, one lighter and one a little deeper, drifting across the lower part.
    for base, amplitude, phase, half_width, strength in ((178, 13, 0.3, 9, 0.07), (202, 9, 1.9, 5, -0.04)):
        centre = base + amplitude * math.sin(2 * math.pi * u * 1.15 + phase)
        value += strength * band(y - centre, half_width, 7)

    return min(1.0, max(0.0, value))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pixels = [[round(lightness(x, y) * 255) for x in range(WIDTH)] for y in range(HEIGHT)]
    with open(sys.argv[1], "wb") as out:
        out.write(dib.bmp_file(pixels, WIDTH, 8, ramp_palette()))


if __name__ == "__main__":
    main()
