"""Writes the wizard's music: a short bell-like chime, mono PCM, 22050 Hz, 16 bits.

Four notes of an E major arpeggio rise one after another and ring out
together. Each note is a few partials of a bell (the fundamental, its octave,
a slightly sharp twelfth) with a soft attack and an exponential decay; the
higher partials die faster, so each note starts bright and ends mellow. The
mix is scaled to leave headroom and faded out at the end, so there is no click.

Usage: make_chime.py OUTPUT.wav
"""

import math
import struct
import sys

RATE = 22050
LENGTH_S = 1.6
NOTES_HZ = (659.26, 830.61, 987.77, 1318.51)
NOTE_SPACING_S = 0.11
# (frequency ratio, loudness, decay time in seconds)
PARTIALS = ((1.0, 1.0, 0.55), (2.0, 0.35, 0.25), (3.01, 0.12, 0.12))
ATTACK_S = 0.006
FADE_OUT_S = 0.15
PEAK = 0.55 * 32767


def sample(t):
    value = 0.0
    for index, frequency in enumerate(NOTES_HZ):
        start = index * NOTE_SPACING_S
        if t < start:
            continue
        local = t - start
        envelope = min(1.0, local / ATTACK_S)
        for ratio, loudness, decay in PARTIALS:
            value += envelope * loudness * math.exp(-local / decay) * math.sin(2 * math.pi * frequency * ratio * local)
    remaining = LENGTH_S - t
    if remaining < FADE_OUT_S:
        value *= remaining / FADE_OUT_S
    return value


def wav_file(samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    chunks = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(chunks)) + chunks


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    raw = [sample(i / RATE) for i in range(int(LENGTH_S * RATE))]
    scale = PEAK / max(abs(v) for v in raw)
    samples = [max(-32768, min(32767, round(v * scale))) for v in raw]
    with open(sys.argv[1], "wb") as out:
        out.write(wav_file(samples))


if __name__ == "__main__":
    main()
