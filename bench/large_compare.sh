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

# Both archives, their sizes and offsets in the Zip64 fields.
python3 "$root/tools/large_zip.py" "$work/deflated.zip" --deflated
python3 "$root/tools/large_zip.py" "$work/stored.zip"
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
