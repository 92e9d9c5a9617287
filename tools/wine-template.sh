#!/usr/bin/env bash
# wine-template.sh win64|win32 PREFIX: makes PREFIX a fresh Wine prefix of
# that kind (64-bit, or 32-bit as on 32-bit Windows). wineboot takes about 13
# processor-seconds for a 64-bit prefix and 19 for an emulated 32-bit one, and
# a full test run needs seven; so where MX_WINE_TEMPLATES names a folder
# (./test.sh sets one), each kind is made there once and PREFIX is a copy.
# The environment (WINEDEBUG, WINEDLLOVERRIDES, HOME, DISPLAY) is the caller's.
# wineboot's output goes to standard error when it fails.
set -uo pipefail
kind=${1:-} prefix=${2:-}
case $kind in
win64) wine=/usr/lib/wine/wine64 && unset WINEARCH ;;
win32) wine=/usr/lib/wine/wine && export WINEARCH=win32 ;;
*) echo "usage: wine-template.sh win64|win32 PREFIX" >&2 && exit 2 ;;
esac
[ -n "$prefix" ] || { echo "usage: wine-template.sh win64|win32 PREFIX" >&2 && exit 2; }

boot() { # prefix
  local out rc folder
  out=$(WINEPREFIX=$1 timeout 180 "$wine" wineboot -i 2>&1) && WINEPREFIX=$1 timeout 60 /usr/lib/wine/wineserver -w
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "$out" >&2
    return $rc
  fi
  # The user folders are links into the HOME of whoever made the prefix;
  # a copy needs folders of its own.
  for folder in "$1"/drive_c/users/*/*; do
    if [ -L "$folder" ]; then rm "$folder" && mkdir "$folder"; fi
  done
}

if [ -z "${MX_WINE_TEMPLATES:-}" ]; then
  boot "$prefix"
  exit
fi
template=$MX_WINE_TEMPLATES/$kind
# Runs started side by side make each kind once between them.
(
  flock 9
  if [ ! -d "$template" ]; then
    rm -rf "$template.new"
    boot "$template.new" || exit 1
    mv "$template.new" "$template"
  fi
) 9>"$template.lock" || exit 1
mkdir -p "$(dirname "$prefix")" && cp -a "$template" "$prefix" || exit 1
# The name of the folder for the servers' sockets: each copy makes its own, so
# that removing one never pulls a socket from under another's server.
rm -f "$prefix/wineserver"
