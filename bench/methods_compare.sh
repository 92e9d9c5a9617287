#!/usr/bin/env bash
# The Deflate64, bzip2, LZMA, xz and Zstandard decoders against 7-Zip and each
# method's own program, in one run: one large file (text and programs of this
# machine) packed by each method into a one-entry archive, tested by
# `mxunzip -t --threads 1` and `7z t`, and its raw stream decoded to the null device
# by the reference program (`bzip2 -d`, `xz -d` for xz and for LZMA in its
# .lzma form, `zstd -d`; Deflate64 has none). Deflate (7-Zip's, method 8) is the yardstick of our own decoder;
# "aes" is that deflate stream encrypted with WinZip AES-256, so its time over deflate's is the decryption's cost.
# Prints seconds (hyperfine's mean) and ratios: the other tool's time over
# ours, so above 1 means we are faster.
#
#   bench/methods_compare.sh [MB [METHOD...]]    methods: deflate deflate64 bzip2 lzma xz zstd aes (default all)
#
# Needs hyperfine, 7z, bzip2, xz and zstd (tools/setup-machine.sh --bench)
# and a built mxunzip (MXUNZIP=PATH, else the bench build's). Everything runs
# in tmpfs, so the disk does not decide the result.
set -euo pipefail
mb=${1:-48}
shift || true
methods=("$@")
[ ${#methods[@]} -gt 0 ] || methods=(deflate deflate64 bzip2 lzma xz zstd aes)
runs=${RUNS:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
mx=${MXUNZIP:-$root/build/bench/mxunzip/mxunzip}
[ -x "$mx" ] || { echo "build mxunzip first: cmake --preset bench && cmake --build --preset bench"; exit 1; }
for tool in hyperfine 7z bzip2 xz zstd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/setup-machine.sh --bench)"; exit 1; }
done
work=$(mktemp -d /dev/shm/mx-methods.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# Half text (headers), half programs, cut to the size (cutting stops the
# readers early, which the pipeline's status would report).
{ find /usr/include -type f -name '*.h' -print0 | sort -z | xargs -0 cat 2>/dev/null |
  head -c $((mb * 1024 * 1024 / 2)) >"$work/data"; } || true
{ find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +100k -print0 | sort -z | xargs -0 cat 2>/dev/null |
  head -c $((mb * 1024 * 1024 / 2)) >>"$work/data"; } || true
echo "data: $(($(stat -c %s "$work/data") / 1024 / 1024)) MB, half headers, half programs; $runs runs each"

# A one-entry archive around a stream the program wrote (no archiver here
# writes Zstandard into a ZIP).
wrap() { # method stream zip
  python3 - "$@" "$work/data" <<'PY'
import struct, sys, zlib
method, stream, out, data = int(sys.argv[1]), open(sys.argv[2], 'rb').read(), sys.argv[3], open(sys.argv[4], 'rb').read()
crc, name = zlib.crc32(data), b'data'
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 63, 0, method, 0, 0x21, crc, len(stream), len(data), len(name), 0)
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 63, 63, 0, method, 0, 0x21, crc, len(stream), len(data),
                      len(name), 0, 0, 0, 0, 0x20, 0)
with open(out, 'wb') as f:
    f.write(local + name + stream)
    f.write(central + name)
    f.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central) + len(name), len(local) + len(name) + len(stream), 0))
PY
}

cd "$work"
# Default levels: decoding speed hardly depends on them.
for m in "${methods[@]}"; do
  case $m in
  deflate) 7z a -bd -tzip -mm=Deflate deflate.zip data >/dev/null ;;
  deflate64) 7z a -bd -tzip -mm=Deflate64 deflate64.zip data >/dev/null ;;
  bzip2) 7z a -bd -tzip -mm=BZip2 bzip2.zip data >/dev/null && bzip2 -c data >data.bz2 ;;
  lzma) 7z a -bd -tzip -mm=LZMA lzma.zip data >/dev/null && xz --format=lzma -c data >data.lzma ;;
  xz) 7z a -bd -tzip -mm=XZ xz.zip data >/dev/null && xz -T2 -c data >data.xz ;;
  zstd) zstd -q -T2 -c data >data.zst && wrap 93 data.zst zstd.zip ;;
  aes) 7z a -bd -tzip -mm=Deflate -mem=AES256 -pbench aes.zip data >/dev/null ;;
  *) echo "unknown method $m"; exit 2 ;;
  esac
done

mean() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][0]['mean'])" "$1"; }
time_of() { # command...
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/t.json" "$*" >/dev/null 2>&1 || { echo nan; return; }
  mean "$work/t.json"
}

printf '%-10s %8s %9s %9s %9s %11s %9s\n' method "packed" "mxunzip" "7z t" "program" "7z/ours" "prog/ours"
for m in "${methods[@]}"; do
  packed=$(($(stat -c %s "$m.zip") / 1024 / 1024))
  ours_pw=() sevenz_pw=()
  [ "$m" = aes ] && ours_pw=(-P bench) sevenz_pw=(-pbench)
  ours=$(time_of "$mx" -t -q --threads 1 "${ours_pw[@]}" "$m.zip")
  # 7-Zip on one thread, as mxunzip decodes one entry on one.
  sevenz=$(time_of 7z t -bd -mmt=1 "${sevenz_pw[@]}" "$m.zip")
  case $m in
  bzip2) prog=$(time_of bzip2 -dc data.bz2) ;;
  xz) prog=$(time_of xz -dc -T1 data.xz) ;;
  lzma) prog=$(time_of xz --format=lzma -dc data.lzma) ;;
  zstd) prog=$(time_of zstd -qdc data.zst) ;;
  *) prog=nan ;;
  esac
  python3 - "$m" "$packed" "$ours" "$sevenz" "$prog" <<'PY'
import math, sys
m, packed, ours, sevenz, prog = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:])
ratio = lambda a: '-' if math.isnan(a) or math.isnan(ours) else '%.2f' % (a / ours)
show = lambda a: '-' if math.isnan(a) else '%.3f' % a
print('%-10s %6s MB %9s %9s %9s %11s %9s' % (m, packed, show(ours), show(sevenz), show(prog), ratio(sevenz), ratio(prog)))
PY
done
echo "(seconds; \"program\" decodes the same data in its own file format: bzip2, xz, xz --format=lzma, zstd)"
