#!/usr/bin/env bash
# mxunzip.exe under Wine on an archive past 4 GB (tools/large_zip.py): a
# stored entry of 4.3 GiB, a hole of a sparse file but for one byte past 4
# GiB that a position wrapping at 2^32 would miss, then two small entries
# and the directory past 4 GB. The program tests it, lists its true sizes and
# finds the small entries where their 64-bit offsets say. The i686 build
# matters most: its long and size_t are 32-bit.
#
#   tests/wine/mxunzip-large.sh MXUNZIP_EXE [win64|win32]
#
# Prints "PASS what" or "FAIL what: why" per check and exits 0 only when
# nothing failed; "SKIP" where the temporary folder's drive has no 5 GB.
set -u
here=$(cd "$(dirname "$0")" && pwd)
exe=$(cd "$(dirname "${1:?usage: mxunzip-large.sh MXUNZIP_EXE [win64|win32]}")" && pwd)/$(basename "$1")
work=$(mktemp -d)
if [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -lt $((5 * 1024 * 1024)) ]; then
  echo "SKIP less than 5 GB free in $work"
  rm -rf "$work"
  exit 0
fi
MX_WINE_PREFIX=${2:-win64} source "$here/../../tools/wine-env.sh"
trap 'wine_cleanup; rm -rf "$work"' EXIT
failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }

python3 "$here/../../tools/large_zip.py" "$work/large.zip" --mark --after || fail "archive" "could not be made"
size=$(((4 << 30) + (300 << 20)))

"$WINE" "$exe" -t "Z:$work/large.zip" >"$work/t.out" 2>&1
rc=$?
if [ $rc -eq 0 ] && grep -q "3 entries tested OK, 0 failed" "$work/t.out"; then
  pass "tested a stored entry of 4.3 GiB and the entries after it"
else
  fail "tested" "status $rc: $(head -c 400 "$work/t.out")"
fi
"$WINE" "$exe" -v "Z:$work/large.zip" >"$work/v.out" 2>&1
if grep -Eq "^ *$size +Stored +$size .* zeros\.bin" "$work/v.out" && grep -Eq "^ *$((size + 11)) " "$work/v.out"; then
  pass "listed the true sizes"
else
  fail "listed" "$(head -c 600 "$work/v.out")"
fi
if [ "$("$WINE" "$exe" -p "Z:$work/large.zip" small.txt d/tail.txt 2>/dev/null)" = "$(printf 'hello\ntail')" ]; then
  pass "found the entries past 4 GB"
else
  fail "piped" "not the small entries' bytes"
fi
exit $failed
