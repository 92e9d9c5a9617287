#!/bin/sh
# Times `mxunzip -t` against Info-ZIP's `unzip -t` on archives of a few MB
# written with each legacy method by mx_legacyzip, and prints the ratios
# (unzip time / mxunzip time: above 1 means mxunzip is faster). UnZip cannot
# read reduced entries, so those rows show mxunzip's time alone.
#
#   bench/legacy_compare.sh [BUILD_DIR]    (default: build/native)
#
# The inputs are this tree's own sources (text) and a built test binary (code
# and data), about 6 MB together. Each time is the best of RUNS runs (default 7);
# the two programs take turns, so a busy machine slows both alike.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
mxunzip=$build/mxunzip/mxunzip
writer=$build/tools/legacyzip/mx_legacyzip
for tool in "$mxunzip" "$writer"; do
    [ -x "$tool" ] || { echo "missing $tool: build the tree first" >&2; exit 1; }
done
command -v unzip >/dev/null 2>&1 || { echo "Info-ZIP unzip is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 4 MB of text and 2 MB of binary.
find "$root/archive" "$root/tests" "$root/platform" -name '*.cpp' -o -name '*.h' | sort | xargs cat >"$work/one.txt"
: >"$work/text.txt"
while [ "$(wc -c <"$work/text.txt")" -lt 4000000 ]; do cat "$work/one.txt" >>"$work/text.txt"; done
head -c 4000000 "$work/text.txt" >"$work/t" && mv "$work/t" "$work/text.txt"
binary=$build/tests/mx_unit_tests
[ -f "$binary" ] || binary=$mxunzip
head -c 2000000 "$binary" >"$work/binary.bin"

runs=${RUNS:-7}

once() { # wall time in seconds of one run of "$@"
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    echo "$e - $s" | bc
}
lower() { # the smaller of two times, the first when empty
    if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi
}

printf '%-14s %10s %10s %8s\n' method mxunzip unzip ratio
for method in shrink implode implode-8k implode-3t implode-8k-3t reduce1 reduce2 reduce3 reduce4; do
    zip=$work/$method.zip
    "$writer" "$method" "$zip" "$work/text.txt" "$work/binary.bin"
    "$mxunzip" -t -q "$zip" >/dev/null 2>&1 || echo "warning: mxunzip -t failed on $method" >&2
    case $method in
    reduce*) with_unzip= ;;
    *)
        with_unzip=1
        unzip -tq "$zip" >/dev/null 2>&1 || echo "warning: unzip -t failed on $method" >&2
        ;;
    esac
    mx=''
    uz=''
    i=0
    while [ "$i" -lt "$runs" ]; do
        mx=$(lower "$mx" "$(once "$mxunzip" -t -q "$zip")")
        [ -z "$with_unzip" ] || uz=$(lower "$uz" "$(once unzip -tq "$zip")")
        i=$((i + 1))
    done
    if [ -n "$with_unzip" ]; then
        printf '%-14s %10.3f %10.3f %8.2f\n' "$method" "$mx" "$uz" "$(echo "$uz / $mx" | bc -l)"
    else
        printf '%-14s %10.3f %10s %8s\n' "$method" "$mx" "-" "-"
    fi
done
