#!/usr/bin/env bash
# Writes the seeds that other programs pack, as oracles, into fuzz/seeds/:
# Deflate64 by 7-Zip for inflate_fuzz, and bzip2, LZMA, xz and Zstandard by
# their own programs for stream_fuzz (the others come from fuzz/MakeSeeds.cpp).
# Each seed starts with its target's settings: see the target's source.
#   fuzz/make-tool-seeds.sh [SEEDS_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-fuzz/seeds}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$seeds/inflate_fuzz" "$seeds/stream_fuzz"

# The packed data of a ZIP's only entry.
entry_data() {
  python3 -c "
import struct,sys,zipfile
z=zipfile.ZipFile(sys.argv[1]); i=z.infolist()[0]; f=open(sys.argv[1],'rb'); f.seek(i.header_offset)
h=f.read(30); n,e=struct.unpack('<HH',h[26:30]); f.seek(i.header_offset+30+n+e)
sys.stdout.buffer.write(f.read(i.compress_size))" "$1"
}
# settings byte, the declared size (two bytes, little-endian) where given, the stream
seed() {
  printf "\\x$(printf %02x "$1")"
  [ -n "${2:-}" ] && printf "\\x$(printf %02x $(($2 & 255)))\\x$(printf %02x $(($2 >> 8)))"
  cat
}

# Noise twice, 34000 bytes apart (distance codes 30 and 31), then a run of
# zeros (matches past 258 bytes).
python3 -c "
import random,sys
r=random.Random(5); n=bytes(r.getrandbits(8) for _ in range(34000))
sys.stdout.buffer.write(n+n+bytes(100000))" >"$work/far.bin"
(cd "$work" && 7z a -bd -tzip -mm=Deflate64 -mx=9 d64.zip far.bin >/dev/null)
entry_data "$work/d64.zip" | seed 0x40 >"$seeds/inflate_fuzz/deflate64-7z"

seq 1 700 | sed 's/$/ of the lines/' >"$work/text"
size=$(stat -c %s "$work/text")
bzip2 -9 -c "$work/text" | seed 0 "$size" >"$seeds/stream_fuzz/bzip2"
zstd -q -19 --check -c "$work/text" | seed 2 "$size" >"$seeds/stream_fuzz/zstd"
xz -c "$work/text" | seed 3 "$size" >"$seeds/stream_fuzz/xz"
# LZMA as a ZIP holds it, with its end marker (flag bit 1): Python's zipfile.
(cd "$work" && python3 -c "
import zipfile; zipfile.ZipFile('lzma.zip','w',zipfile.ZIP_LZMA).write('text')")
entry_data "$work/lzma.zip" | seed 5 "$size" >"$seeds/stream_fuzz/lzma-end-marker"
echo "tool seeds written to $seeds"
