#!/usr/bin/env bash
# Archives past 4 GB: `mxunzip -t` against `unzip -t` and `7z t` on two
# archives of 4.3 GiB of zeros made here, one deflated (a few MB, every byte
# decoded and checked) and one stored in a sparse file (4.3 GiB of holes read
# and checked). Zeros are the worst case for the readers' per-byte work and
# the best for the disk, so this times the decoders and the checks, not the
# drive. Prints seconds (hyperfine's mean) and the other tool's time over
# ours (above 1: we are faster).
#
#   bench/large_compare.sh
#
# Needs hyperfine, unzip, 7z and python3 (tools/setup-machine.sh --bench) and
# a built mxunzip (MXUNZIP=PATH, else the bench build's). About 5 GB of the
# temporary folder's drive is in holes only; RUNS=N sets the runs (default 3).
set -euo pipefail
runs=${RUNS:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
mx=${MXUNZIP:-$root/build/bench/mxunzip/mxunzip}
[ -x "$mx" ] || { echo "build mxunzip first: cmake --preset bench && cmake --build --preset bench"; exit 1; }
for tool in hyperfine unzip 7z python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup-machine.sh --bench)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/mx-large.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# Both archives with their sizes and offsets in the Zip64 fields. The
# deflated stream is one piece for 64 MiB of zeros, ended by a full flush
# (so it refers to nothing before it), written as often as it takes.
python3 - "$work" <<'PY'
import struct, sys, zlib
work, size = sys.argv[1], (4 << 30) + (300 << 20)
piece_size = 64 << 20
def piece(n):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(bytes(n)) + c.flush(zlib.Z_FULL_FLUSH)
def crc_of_zeros(n):
    block, crc = bytes(1 << 24), 0
    while n:
        take = min(n, len(block)); crc = zlib.crc32(block[:take], crc); n -= take
    return crc
crc = crc_of_zeros(size)
def write(path, method):
    name = b'zeros.bin'
    with open(path, 'wb') as f:
        f.write(struct.pack('<IHHHIIIIHH', 0x04034b50, 45, 0, method, 0x50210000, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                            len(name), 20) + name + struct.pack('<HHQQ', 1, 16, size, 0))
        start = f.tell()
        if method == 8:
            whole = piece(piece_size)
            left = size
            while left:
                take = min(left, piece_size)
                f.write(whole if take == piece_size else piece(take)); left -= take
            f.write(b'\x03\x00')
        else:
            f.seek(start + size)
        packed = f.tell() - start
        f.seek(start - 8); f.write(struct.pack('<Q', packed)); f.seek(start + packed)
        central = struct.pack('<IHHHHIIIIHHHHHII', 0x02014b50, 45, 45, 0, method, 0x50210000, crc, 0xFFFFFFFF,
                              0xFFFFFFFF, len(name), 28, 0, 0, 0, 0x20, 0xFFFFFFFF) + name + \
            struct.pack('<HHQQQ', 1, 24, size, packed, 0)
        at = start + packed
        f.write(central)
        f.write(struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, 1, 1, len(central), at))
        f.write(struct.pack('<IIQI', 0x07064b50, 0, at + len(central), 1))
        f.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0))
write(work + '/deflated.zip', 8)
write(work + '/stored.zip', 0)
PY
echo "4.3 GiB of zeros; deflated: $(($(stat -c %s "$work/deflated.zip") / 1024 / 1024)) MB; $runs runs each"

mean() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][0]['mean'])" "$1"; }
time_of() { # command...
  hyperfine -N --runs "$runs" --export-json "$work/t.json" "$*" >/dev/null 2>&1 || { echo nan; return; }
  mean "$work/t.json"
}

printf '%-9s %9s %9s %9s %10s %9s\n' archive mxunzip "unzip -t" "7z t" unzip/ours 7z/ours
for kind in deflated stored; do
  zip=$work/$kind.zip
  ours=$(time_of "$mx" -tq "$zip")
  theirs=$(time_of unzip -tq "$zip")
  seven=$(time_of 7z t "$zip")
  python3 -c "import sys; o,u,s=map(float,sys.argv[2:]); print('%-9s %9.2f %9.2f %9.2f %10.1f %9.1f' % (sys.argv[1],o,u,s,u/o,s/o))" \
    "$kind" "$ours" "$theirs" "$seven"
done
