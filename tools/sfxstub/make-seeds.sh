#!/usr/bin/env bash
# Writes the seed corpus of the string table reader's fuzz target into the folder
# given: the sample stubs built for both x86-64 (PE32+) and i686 (PE32), without
# the C run time so that each seed is a few kilobytes instead of fifteen.
#   tools/sfxstub/make-seeds.sh <corpus folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: make-seeds.sh <corpus folder>}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A program that only returns: enough for a loader, and no library code.
printf 'int start(void) { return 0; }\n' >"$work/start.c"
for arch in x86_64 i686; do
  entry=start
  [ "$arch" = i686 ] && entry=_start
  for rc in sfxstub sfxstub-multi; do
    "$arch-w64-mingw32-windres" -O coff -i "$here/$rc.rc" -o "$work/$rc.o"
    "$arch-w64-mingw32-gcc" -Os -s -nostdlib -Wl,--entry=$entry "$work/start.c" "$work/$rc.o" -o "$out/$rc-$arch.exe"
  done
done
ls -l "$out"
