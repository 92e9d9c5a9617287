#!/usr/bin/env bash
# mxunzip.exe under Wine on the methods and encryption other tools write:
# 7-Zip's Deflate64, BZip2, LZMA, XZ and AES-256, Python's bzip2 and LZMA,
# Info-ZIP's bzip2, and Zstandard frames from the zstd tool. Each archive holds
# one file named after its maker; one run extracts them all (a wildcard
# archive name, as unzip takes it) and each must land byte for byte, and
# another tests them.
#
#   tests/wine/mxunzip-methods.sh MXUNZIP_EXE [win64|win32]
#
# Prints "PASS what" or "FAIL what: why" per check and exits 0 only when
# nothing failed; a tool that is missing is told and its archives skipped.
set -u
here=$(cd "$(dirname "$0")" && pwd)
exe=$(cd "$(dirname "${1:?usage: mxunzip-methods.sh MXUNZIP_EXE [win64|win32]}")" && pwd)/$(basename "$1")
MX_WINE_PREFIX=${2:-win64} source "$here/../../tools/wine-env.sh"
work=$(mktemp -d)
trap 'wine_cleanup; rm -rf "$work"' EXIT
failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }

# Text that compresses and bytes that do not, so every coder does real work.
content=$work/content
{ seq 1 40000; head -c 200000 /dev/urandom; seq 1 20000 | tac; } >"$content"
archives=$work/archives
mkdir -p "$archives" "$work/src"
made=()

# seven NAME METHOD [OPTIONS...]: a 7-Zip archive of one file, NAME.bin.
seven() {
  local name=$1
  shift
  cp "$content" "$work/src/$name.bin"
  (cd "$work/src" && 7z a -bd -tzip "$@" "$archives/$name.zip" "$name.bin" >/dev/null) && made+=("$name")
  rm -f "$work/src/$name.bin"
}
if command -v 7z >/dev/null; then
  seven 7z-deflate64 -mm=Deflate64
  seven 7z-bzip2 -mm=BZip2
  seven 7z-lzma -mm=LZMA
  seven 7z-xz -mm=XZ
  seven 7z-aes256 -mm=BZip2 -mem=AES256 -pSecret
else
  echo "SKIP 7z is not installed"
fi
if command -v zip >/dev/null; then
  cp "$content" "$work/src/zip-bzip2.bin"
  (cd "$work/src" && zip -q -Z bzip2 "$archives/zip-bzip2.zip" zip-bzip2.bin) && made+=(zip-bzip2)
else
  echo "SKIP Info-ZIP zip is not installed"
fi
for method in BZIP2 LZMA; do
  name=python-${method,,}
  python3 - "$archives/$name.zip" "$name.bin" "$content" "$method" <<'EOF' && made+=("$name")
import sys, zipfile
out, name, src, method = sys.argv[1:]
with zipfile.ZipFile(out, "w", getattr(zipfile, "ZIP_" + method)) as z:
    z.write(src, name)
EOF
done
# No Zip writer here speaks Zstandard: the zstd tool's frame goes into an
# entry of method 93 as those writers store it.
if command -v zstd >/dev/null; then
  zstd -q -19 -c "$content" >"$work/content.zst"
  python3 - "$archives/zstd.zip" zstd.bin "$content" "$work/content.zst" <<'EOF' && made+=(zstd)
import struct, sys, zlib
out, name, src, packed = sys.argv[1:]
data = open(src, "rb").read()
body = open(packed, "rb").read()
crc, n = zlib.crc32(data), name.encode()
common = struct.pack("<HHHHHIII", 63, 0, 93, 0, 0x5821, crc, len(body), len(data))
local = b"PK\x03\x04" + common + struct.pack("<HH", len(n), 0) + n
central = b"PK\x01\x02" + struct.pack("<H", 63) + common + struct.pack("<HHHHHII", len(n), 0, 0, 0, 0, 0, 0) + n
end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 1, 1, len(central), len(local) + len(body), 0)
open(out, "wb").write(local + body + central + end)
EOF
else
  echo "SKIP zstd is not installed"
fi
[ ${#made[@]} -gt 0 ] || fail "archives" "no tool could make one"

out=$work/out
"$WINE" "$exe" -q -o -P Secret "Z:$archives/*.zip" -d "Z:$out" >"$work/x.out" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "extracted" "status $rc: $(head -c 600 "$work/x.out")"
for name in "${made[@]}"; do
  if cmp -s "$content" "$out/$name.bin"; then
    pass "$name: extracted byte for byte"
  else
    fail "$name: extracted" "$(ls -l "$out/$name.bin" 2>&1)"
  fi
done
"$WINE" "$exe" -t -q -P Secret "Z:$archives/*.zip" >"$work/t.out" 2>&1
rc=$?
if [ $rc -eq 0 ]; then
  pass "tested all ${#made[@]} archives"
else
  fail "tested" "status $rc: $(head -c 600 "$work/t.out")"
fi
exit $failed
