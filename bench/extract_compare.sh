#!/usr/bin/env bash
# Whole-program comparison of mxunzip against unzip, 7z and bsdtar, in one run,
# on archives made here from files of this machine. Prints seconds, MB/s and
# each tool's speed as a ratio to unzip's (higher is faster).
#
#   bench/extract_compare.sh [stored|deflated] [MAX_MB]
#
# stored: a many-file archive with the copy method, and the same encrypted;
# deflated: a many-file archive at zip -6 and one large text file at zip -9.
# Extraction goes to tmpfs so the disk does not decide the result. Needs
# hyperfine, zip, unzip, 7z and bsdtar (tools/setup-machine.sh --bench).
# "mxunzip -o" and "-t" run with the default thread count (one per processor),
# the "--threads 1" rows on one thread. MXUNZIP_BEFORE=PATH adds rows for
# another build of mxunzip (the one before a change), so both are measured in
# the same run; its command lines start with "-x", which builds before unzip's
# letters read as "extract" and later ones as nothing.
set -euo pipefail
kind=${1:-stored}
max_mb=${2:-150}
root=$(cd "$(dirname "$0")/.." && pwd)
mx=${MXUNZIP:-$root/build/bench/mxunzip/mxunzip}
[ -x "$mx" ] || { echo "build mxunzip first: cmake --preset bench && cmake --build --preset bench"; exit 1; }
work=$(mktemp -d /dev/shm/mx-bench.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# The corpus: documentation, headers and manual pages, up to max_mb.
mkdir -p "$work/src"
python3 - "$max_mb" > "$work/list" <<'PY'
import os, sys
budget = int(sys.argv[1]) * 1024 * 1024
for top in ("/usr/include", "/usr/share/man", "/usr/share/doc", "/usr/share/common-licenses"):
    for d, _, names in sorted(os.walk(top)):
        for n in sorted(names):
            p = os.path.join(d, n)
            # Names Windows cannot hold (":" reads as a drive) are left out.
            if any(c in p for c in ':*?"<>|\\') or not os.path.isfile(p) or os.path.islink(p): continue
            size = os.path.getsize(p)
            if size > 4 << 20 or size > budget: continue
            budget -= size
            print(p[1:])
PY
tar -cf - -C / -T "$work/list" 2>/dev/null | tar -xf - -C "$work/src"
files=$(find "$work/src" -type f | wc -l)
bytes=$(du -sb "$work/src" | cut -f1)
echo "corpus: $files files, $((bytes / 1024 / 1024)) MB"

archives=()
if [ "$kind" = stored ]; then
  (cd "$work/src" && zip -q -0 -r "$work/plain.zip" .)
  (cd "$work/src" && zip -q -0 -r -P benchpw "$work/crypt.zip" .)
  archives=(plain crypt)
else
  (cd "$work/src" && zip -q -6 -r "$work/plain.zip" .)
  find "$work/src" -type f -name '*.h' -print0 | xargs -0 cat > "$work/big.txt"
  while [ "$(stat -c %s "$work/big.txt")" -lt $((100 * 1024 * 1024)) ]; do cat "$work/big.txt" "$work/big.txt" > "$work/big2" && mv "$work/big2" "$work/big.txt"; done
  (cd "$work" && zip -q -9 big.zip big.txt && rm big.txt)
  archives=(plain big)
fi

run() { # name, archive
  local a=$2 pw="" pw7="" pwx=""
  [ "$2" = crypt ] && pw="-P benchpw" && pw7="-pbenchpw"
  local out="$work/out"
  local mb; mb=$(($(unzip -Zt "$work/$a.zip" | awk '{print $3}') / 1024 / 1024))
  local extra=()
  if [ "$kind" = stored ] && [ "$a" = plain ]; then
    extra=(-n "tar-pipe-copy" "mkdir -p $out && tar -cf - -C $work/src . | tar -xf - -C $out")
  fi
  if [ -n "${MXUNZIP_BEFORE:-}" ]; then
    extra+=(-n "before -x" "$MXUNZIP_BEFORE -x -o -q $pw -d $out $work/$a.zip"
      -n "before -t" "$MXUNZIP_BEFORE -t -q $pw $work/$a.zip")
  fi
  hyperfine ${HYPERFINE_FLAGS:---style basic} --warmup 1 --runs "${RUNS:-5}" --export-json "$work/$a.json" \
    --prepare "rm -rf $out" \
    -n "mxunzip -o" "$mx -oq $pw $work/$a.zip -d $out </dev/null" \
    -n "mxunzip -o --threads 1" "$mx -oq --threads 1 $pw $work/$a.zip -d $out </dev/null" \
    -n "unzip -o" "unzip -qq -o $pw $work/$a.zip -d $out" \
    -n "7z x" "7z x -bd -y $pw7 -o$out $work/$a.zip >/dev/null" \
    -n "bsdtar -x" "mkdir -p $out && bsdtar -x $( [ -n "$pw" ] && echo --passphrase benchpw ) -f $work/$a.zip -C $out" \
    -n "mxunzip -t" "$mx -tq $pw $work/$a.zip </dev/null" \
    -n "mxunzip -t --threads 1" "$mx -tq --threads 1 $pw $work/$a.zip </dev/null" \
    -n "unzip -t" "unzip -tqq $pw $work/$a.zip" \
    -n "7z t" "7z t -bd $pw7 $work/$a.zip >/dev/null" \
    "${extra[@]}" >/dev/null
  python3 - "$work/$a.json" "$a" "$mb" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))["results"]
name, mb = sys.argv[2], int(sys.argv[3])
ref = {r["command"]: r["mean"] for r in data}
print(f"\n{name}.zip ({mb} MB unpacked)")
print(f"{'tool':<24}{'seconds':>10}{'MB/s':>10}{'vs unzip':>10}")
for r in data:
    testing = r["command"].endswith(" t") or " -t" in r["command"]
    base = ref["unzip -t"] if testing else ref["unzip -o"]
    print(f"{r['command']:<24}{r['mean']:>10.3f}{mb / r['mean']:>10.0f}{base / r['mean']:>10.2f}")
PY
}
for a in "${archives[@]}"; do run "$a" "$a"; done
