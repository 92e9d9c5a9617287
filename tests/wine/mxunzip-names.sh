#!/usr/bin/env bash
# mxunzip.exe under Wine on names outside any ANSI code page: archives that
# Info-ZIP zip and 7-Zip made of CJK, emoji and accented names (and of
# characters Windows refuses, and a path longer than 260 characters), lying
# in a folder whose own name needs Unicode, extracted and tested by the
# program as a user would run it. What lands must be the source, name for
# name (those Windows refuses with "_"), and what it prints must name the
# files in UTF-8; a password typed beyond ASCII opens archives of either kind
# of system.
#
#   tests/wine/mxunzip-names.sh MXUNZIP_EXE [win64|win32]
#
# Prints "PASS what" or "FAIL what: why" per check and exits 0 only when
# nothing failed; a tool that is missing is told and its archive skipped.
set -u
here=$(cd "$(dirname "$0")" && pwd)
exe=$(cd "$(dirname "${1:?usage: mxunzip-names.sh MXUNZIP_EXE [win64|win32]}")" && pwd)/$(basename "$1")
export LC_ALL=C.UTF-8
MX_WINE_PREFIX=${2:-win64} source "$here/../../tools/wine-env.sh"
work=$(mktemp -d)
trap 'wine_cleanup; rm -rf "$work"' EXIT
failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }

long=$(printf 'l%.0s' $(seq 1 120))
src=$work/src
mkdir -p "$src/日本" "$src/café" "$src/$long/$long"
printf 'zh\n' >"$src/中文.txt"
printf 'ja\n' >"$src/日本/テスト.txt"
printf 'emoji\n' >"$src/smile 😀.txt"
printf 'fr\n' >"$src/café/naïve.txt"
printf 'de\n' >"$src/Grüße ß.txt"
printf 'colon\n' >"$src/12:30 meeting.txt"
printf 'ask\n' >"$src/why?.txt"
printf 'deep\n' >"$src/$long/$long/f.txt"
# What Windows holds of each name: the characters it refuses become "_".
expected=$work/expected
cp -r "$src" "$expected"
mv "$expected/12:30 meeting.txt" "$expected/12_30 meeting.txt"
mv "$expected/why?.txt" "$expected/why_.txt"

archives="$work/ärchive 中"
mkdir -p "$archives"
made=()
if command -v zip >/dev/null; then
  (cd "$src" && zip -q -r "$archives/zip-made.zip" .) && made+=(zip-made)
else
  echo "SKIP Info-ZIP zip is not installed"
fi
if command -v 7z >/dev/null; then
  (cd "$src" && 7z a -bd -tzip "$archives/7z-made.zip" . >/dev/null) && made+=(7z-made)
else
  echo "SKIP 7z is not installed"
fi
[ ${#made[@]} -gt 0 ] || fail "archives" "neither zip nor 7z could make one"

for name in "${made[@]}"; do
  out=$work/out-$name
  "$WINE" "$exe" -o "Z:$archives/$name.zip" -d "Z:$out" >"$work/$name.stdout" 2>"$work/$name.stderr"
  rc=$?
  if [ $rc -ne 0 ]; then
    fail "$name: extracted" "status $rc: $(head -c 400 "$work/$name.stderr")"
    continue
  fi
  # Folders the archivers store are made too: compare the files and folders.
  if diff -r "$expected" "$out" >"$work/$name.diff" 2>&1; then
    pass "$name: every name landed as Windows holds it, contents whole"
  else
    fail "$name: names" "$(head -c 600 "$work/$name.diff")"
  fi
  for shown in "中文.txt" "テスト.txt" "smile 😀.txt" "naïve.txt" "Grüße ß.txt" "12_30 meeting.txt" "f.txt"; do
    grep -qF "$shown" "$work/$name.stdout" || fail "$name: printed" "no $shown in: $(head -c 400 "$work/$name.stdout")"
  done
  grep -q "files extracted, 0 failed" "$work/$name.stdout" && pass "$name: printed the names in UTF-8"
  if "$WINE" "$exe" -t -q "Z:$archives/$name.zip" >/dev/null 2>&1; then
    pass "$name: tested"
  else
    fail "$name: tested" "status $?"
  fi
done

# A password typed with letters beyond ASCII (here on the command line, read
# in UTF-16) opens archives whose makers stored it in UTF-8 (Linux), in the
# console's OEM code page 850 and in the ANSI code page 1252 (Windows).
if command -v zip >/dev/null; then
  printf 'geheim\n' >"$work/g.txt"
  for form in utf-8 cp850 cp1252; do
    (cd "$work" && zip -q -P "$(printf 'Grüße' | iconv -f utf-8 -t "$form")" "$archives/pw-$form.zip" g.txt)
    if "$WINE" "$exe" -t -q -P 'Grüße' "Z:$archives/pw-$form.zip" >/dev/null 2>&1; then
      pass "a typed non-ASCII password opens a $form one"
    else
      fail "a typed non-ASCII password opens a $form one" "status $?"
    fi
  done
fi
exit $failed
