#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 60), one per core at a time,
# on a corpus kept in build/fuzz-corpus/<target>/ that grows from run to run.
# Seeds: fuzz/seeds/<target>/ (our own inputs and regression cases), the stubs
# of tools/sfxstub for the resource reader, the real archives of
# ../shared/fixtures/real when that folder exists. A crash stops the script
# with the input saved as build/fuzz-corpus/crash-*; copy it into
# fuzz/seeds/<target>/ once fixed, so the replay test keeps it.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz >/dev/null || { echo "fuzz build failed"; exit 1; }
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
export TMPDIR=${TMPDIR:-/dev/shm}
# fuzz_one TARGET: runs it, prints its line (and the log's end when it failed)
# and exits non-zero when it failed.
fuzz_one() {
  local t=$1 corpus log max_len rc runs speed cov seeds=()
  corpus=build/fuzz-corpus/$t
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$t" ] && seeds+=("fuzz/seeds/$t")
  [ -d ../shared/fixtures/real ] && seeds+=(../shared/fixtures/real)
  if [ "$t" = pe_resources_fuzz ] && [ ! -d build/fuzz-corpus/pe-seeds ]; then
    tools/sfxstub/make-seeds.sh build/fuzz-corpus/pe-seeds >/dev/null 2>&1 || true
  fi
  [ "$t" = pe_resources_fuzz ] && [ -d build/fuzz-corpus/pe-seeds ] && seeds+=(build/fuzz-corpus/pe-seeds)
  log=build/fuzz-corpus/$t.log
  max_len=262144
  [ "$t" = wildcard_fuzz ] && max_len=4096 # names and specifications are short
  # MX_FUZZ_SEED makes a run repeatable (test.sh sets it, so CI does not flip on luck).
  "build/fuzz/fuzz/$t" ${MX_FUZZ_SEED:+-seed=$MX_FUZZ_SEED} -max_total_time="$seconds" -max_len=$max_len -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz-corpus/crash-$t- -print_final_stats=1 "$corpus" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log")
  speed=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+)/\1/p' "$log")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz $t: ${seconds}s, ${runs:-?} runs, ${speed:-?}/s, ${cov:-cov: ?}, corpus $(ls "$corpus" | wc -l)"
  else
    echo "fuzz $t: FAILED (exit $rc), see $log"; tail -30 "$log"; return 1
  fi
}
# A target runs on one core: MX_FUZZ_JOBS of them (default: one per core) run
# at a time, and their lines are printed in the targets' order.
at_once=${MX_FUZZ_JOBS:-$(nproc)}
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
# Each target's status goes into a file: `wait -n` may already have collected it.
for i in "${!targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
  (fuzz_one "${targets[$i]}" >"$outputs/$i" 2>&1; echo $? >"$outputs/$i.status") &
done
wait
status=0
for i in "${!targets[@]}"; do
  [ "$(cat "$outputs/$i.status" 2>/dev/null)" = 0 ] || status=1
  cat "$outputs/$i"
done
exit $status
