#!/usr/bin/env bash
# Builds every configuration and runs every test: natively (with
# AddressSanitizer/UBSan), the fuzz targets, and the Windows builds under Wine:
# the x86_64 build in a 64-bit prefix, the i686 build (the one we ship) in a
# 32-bit prefix and in a 64-bit one, as on 32-bit and on 64-bit Windows.
# This kernel runs no 32-bit code, so the i686 runs go through the emulator
# that ../shared/i686-wine sets up (as root); without it they are skipped, and
# say so.
#
#   ./test.sh            everything (CI runs this)
#   ./test.sh --native   the quick loop: the checks and the plain native build's tests
#
# Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")"

mode=all
case "${1:-}" in
"") ;;
--native) mode=native ;;
*) echo "usage: ./test.sh [--native]"; exit 2 ;;
esac

passed=0
failed=0
# busy_ticks: the machine's busy time so far, in clock ticks (for the closing figure).
busy_ticks() { awk '/^cpu /{print $2 + $3 + $4 + $7 + $8}' /proc/stat; }
busy_start=$(busy_ticks)
problems=()
runner_pid=
runner_log=$(mktemp /tmp/mx-i686-runner.XXXXXX)
# Each kind of Wine prefix is made once for the whole run and copied for each
# use (tools/wine-template.sh).
export MX_WINE_TEMPLATES
MX_WINE_TEMPLATES=$(mktemp -d /tmp/mx-wine-templates.XXXXXX)
remove_wine_templates() {
  local kind name
  for kind in win64 win32; do
    # Wine keeps the servers' sockets in a folder whose name the prefix holds.
    name=$(cat "$MX_WINE_TEMPLATES/$kind/wineserver" 2>/dev/null) || continue
    case $name in wine-?*) [ "${name//[\/.]/}" = "$name" ] && rm -rf "${TMPDIR:-/tmp}/$name" ;; esac
  done
  rm -rf "$MX_WINE_TEMPLATES"
}
trap '[ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null; rm -f "$runner_log"; for pid in "${job_pids[@]}"; do kill "$pid" 2>/dev/null; done; remove_wine_templates' EXIT

say() { echo "== $*"; }
# Inside a job (below) results go into the job's output as marked lines, which
# the main script adds up when it joins the job.
in_job=false
note_problem() {
  if $in_job; then echo "@@problem $1"; else
    problems+=("$1")
    failed=$((failed + 1))
  fi
}
count() { # passed failed
  if $in_job; then echo "@@count $1 $2"; else
    passed=$((passed + $1))
    failed=$((failed + $2))
  fi
}

# Runs under Wine wait on windows and timers much of the time, so they go on
# beside the builds and the native tests: start_job NAME FUNCTION... runs the
# functions one after another in the background; join_jobs prints each job's
# output in the order they were started and counts its results.
job_names=()
job_pids=()
job_logs=()
start_job() {
  local name=$1 log
  shift
  log=$(mktemp /tmp/mx-test-job.XXXXXX)
  (
    in_job=true
    for step in "$@"; do "$step"; done
  ) >"$log" 2>&1 &
  job_names+=("$name")
  job_pids+=($!)
  job_logs+=("$log")
  echo "(started in the background: $name)"
}
join_jobs() {
  local i line
  for i in "${!job_pids[@]}"; do
    wait "${job_pids[$i]}"
    say "${job_names[$i]} (ran in the background)"
    grep -v '^@@' "${job_logs[$i]}"
    while read -r line; do
      case $line in
      "@@count "*) set -- ${line#@@count } && count "$1" "$2" ;;
      "@@problem "*) note_problem "${line#@@problem }" ;;
      esac
    done < <(grep '^@@' "${job_logs[$i]}")
    rm -f "${job_logs[$i]}"
  done
  job_pids=()
}

say "installing what is missing"
tools/setup-machine.sh || { echo "setup failed"; exit 1; }

# The i686 runner builds an emulator the first time (minutes, mostly compiling),
# so it works beside the builds below; the i686 runs wait for it.
i686_skip=""
shared_runner=../shared/i686-wine/setup-i686-wine.sh
if [ "$mode" = native ]; then
  i686_skip="not in the quick loop"
elif [ ! -f "$shared_runner" ]; then
  i686_skip="no $shared_runner beside the project"
elif [ "$(id -u)" -ne 0 ]; then
  # Without root the emulator cannot be registered; one registered earlier serves.
  if [ "$(head -n 1 /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null)" != enabled ] || [ ! -x /usr/lib/wine/wine ]; then
    i686_skip="setting up the emulator needs root (run ./test.sh as root once)"
  fi
else
  # The runner reads /etc/apt/sources.list beside the deb822 source files and
  # stops where it is missing; an empty one means nothing to apt.
  [ -e /etc/apt/sources.list ] || : >/etc/apt/sources.list
  # One setup at a time on a machine, whoever starts it.
  (exec flock /var/lock/mx-i686-wine.lock bash "$shared_runner") >"$runner_log" 2>&1 &
  runner_pid=$!
fi
# i686_ready: waits for the runner; fails (and has said why) when the i686 runs cannot go.
i686_checked=false
i686_ready() {
  if ! $i686_checked; then
    i686_checked=true
    if [ -n "$runner_pid" ]; then
      say "the i686 runner (../shared/i686-wine)"
      if wait "$runner_pid"; then
        tail -n 1 "$runner_log"
      else
        tail -n 20 "$runner_log"
        note_problem "setting up the i686 runner failed"
        i686_skip="the runner's setup failed"
      fi
      runner_pid=
    fi
  fi
  if [ -n "$i686_skip" ]; then
    echo "SKIPPED: $i686_skip"
    return 1
  fi
}

say "checks"
tools/check-format.sh || note_problem "format check"
tools/check-layers.sh || note_problem "layer check"

build() { # preset
  say "building $1"
  local started=$SECONDS
  if [ ! -f "build/$1/build.ninja" ]; then
    if ! cmake --preset "$1" >"build-$1.log" 2>&1; then
      cat "build-$1.log"
      rm -f "build-$1.log"
      note_problem "configure $1"
      return 1
    fi
    rm -f "build-$1.log"
  fi
  cmake --build --preset "$1" || { note_problem "build $1"; return 1; }
  echo "built $1 in $((SECONDS - started)) s"
}

run_ctest() { # preset [ctest arguments...]
  local preset=$1 out
  shift
  out=$(ctest --preset "$preset" -j2 --no-tests=error "$@" 2>&1)
  local rc=$?
  echo "$out" | grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#)' | grep -v '^$' || true
  local line total bad
  line=$(echo "$out" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -1)
  if [ -z "$line" ]; then note_problem "ctest $preset printed no summary"; return; fi
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
  total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  count $((total - bad)) "$bad"
  [ $rc -eq 0 ] || [ "$bad" -gt 0 ] || note_problem "ctest $preset exited $rc"
}

# count_gtest OUTPUT WHAT STATUS: counts a GoogleTest program's summary; a run
# that printed no result, or failed while none of its tests did, is a problem.
count_gtest() {
  local ok bad
  ok=$(echo "$1" | sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' | tail -1)
  bad=$(echo "$1" | sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' | tail -1)
  count "${ok:-0}" "${bad:-0}"
  if [ "${ok:-0}" -eq 0 ] && [ "${bad:-0}" -eq 0 ]; then
    note_problem "$2 exited $3 with no result"
  elif [ "$3" -ne 0 ] && [ "${bad:-0}" -eq 0 ]; then
    note_problem "$2 exited $3"
  fi
}

run_wine_gtest() { # executable win64|win32
  local out rc
  MX_WINE_PREFIX=$2 source tools/wine-env.sh
  out=$(timeout 900 "$WINE" "$1" --gtest_brief=1 2>&1)
  rc=$?
  wine_cleanup
  echo "$out" | tail -n 25
  count_gtest "$out" "$1 in a $2 prefix" "$rc"
}

# mxunzip_smoke BUILD win64|win32: the console program extracts and tests an
# encrypted, deflated archive that Info-ZIP made.
mxunzip_smoke() {
  local exe=build/$1/mxunzip/mxunzip.exe smoke
  if [ ! -f "$exe" ]; then note_problem "no $exe built"; return; fi
  if ! command -v zip >/dev/null; then note_problem "mxunzip.exe smoke test: zip is not installed"; return; fi
  smoke=$(mktemp -d)
  mkdir -p "$smoke/src/sub" && printf 'Merovex\n' >"$smoke/src/sub/a.txt" && head -c 100000 /dev/urandom >"$smoke/src/b.bin"
  (cd "$smoke/src" && zip -q -r -P pw ../s.zip .)
  MX_WINE_PREFIX=$2 source tools/wine-env.sh
  if "$WINE" "$exe" -q -P pw "Z:$smoke/s.zip" -d "Z:$smoke/out" >/dev/null 2>&1 &&
    "$WINE" "$exe" -t -q -P pw "Z:$smoke/s.zip" >/dev/null 2>&1 &&
    diff -r "$smoke/src" "$smoke/out" >/dev/null; then
    echo "$1 in a $2 prefix: extracted and tested an encrypted deflated archive"
    count 1 0
  else
    note_problem "mxunzip.exe of $1 in a $2 prefix"
  fi
  wine_cleanup
  rm -rf "$smoke"
  # Names outside any ANSI code page, from Info-ZIP zip and 7-Zip, in a prefix of its own.
  local names names_ok names_failed
  names=$(timeout 600 tests/wine/mxunzip-names.sh "$exe" "$2" 2>&1)
  echo "$names" | sed "s/^/$1 in a $2 prefix: /"
  names_ok=$(echo "$names" | grep -c '^PASS' || true)
  names_failed=$(echo "$names" | grep -c '^FAIL' || true)
  count "$names_ok" "$names_failed"
  [ "$names_ok" -gt 0 ] || note_problem "mxunzip.exe names of $1 in a $2 prefix: nothing passed"
  # An archive past 4 GB, sparse: a few MB of disk, a minute or two emulated.
  local large
  large=$(timeout 900 tests/wine/mxunzip-large.sh "$exe" "$2" 2>&1)
  echo "$large" | sed "s/^/$1 in a $2 prefix: /"
  count "$(echo "$large" | grep -c '^PASS' || true)" "$(echo "$large" | grep -c '^FAIL' || true)"
  echo "$large" | grep -qE '^(PASS|SKIP)' || note_problem "mxunzip.exe past 4 GB of $1 in a $2 prefix: nothing ran"
  # The methods and encryption other tools write, extracted byte for byte.
  local methods
  methods=$(timeout 600 tests/wine/mxunzip-methods.sh "$exe" "$2" 2>&1)
  echo "$methods" | sed "s/^/$1 in a $2 prefix: /"
  count "$(echo "$methods" | grep -c '^PASS' || true)" "$(echo "$methods" | grep -c '^FAIL' || true)"
  echo "$methods" | grep -q '^PASS' || note_problem "mxunzip.exe methods of $1 in a $2 prefix: nothing passed"
}

# wizard_e2e BUILD win64|win32: the wizard's end-to-end suite (tests/wine).
wizard_e2e() {
  local out line started=$SECONDS
  if [ ! -f "build/$1/dist/mx_setup.exe" ]; then note_problem "no build/$1/dist to run the wizard from"; return; fi
  out=$(timeout 1200 tests/wine/run-wizard-tests.sh "build/$1" "$2" 2>&1)
  echo "$out" | grep -E '^(PASS|FAIL|wizard e2e:)' | sed "s/^/$1 build, $2 prefix: /" || true
  line=$(echo "$out" | grep -E '^wizard e2e: [0-9]+ passed, [0-9]+ failed' | tail -1)
  if [ -z "$line" ]; then
    echo "$out" | tail -n 30
    note_problem "wizard end-to-end run of $1 in a $2 prefix printed no summary"
    return
  fi
  count "$(echo "$line" | sed -E 's/.* ([0-9]+) passed.*/\1/')" "$(echo "$line" | sed -E 's/.* ([0-9]+) failed.*/\1/')"
  echo "wizard e2e of $1 in a $2 prefix took $((SECONDS - started)) s"
}

win64_runs() {
  say "unit tests, win64 under wine64"
  if [ -f build/win64/tests/mx_unit_tests.exe ]; then
    run_wine_gtest build/win64/tests/mx_unit_tests.exe win64
  else
    note_problem "no win64 tests built"
  fi
  say "mxunzip.exe, win64 under wine64"
  mxunzip_smoke win64 win64
  say "the wizard end to end, win64 in a 64-bit prefix (tests/wine)"
  wizard_e2e win64 win64
}

# The i686 build's two prefixes run side by side: most of a wizard run is
# waiting on windows and timers, and each prefix has its own servers and display.
i686_runs_32() {
  say "unit tests, i686 in a 32-bit prefix"
  if [ -f build/win32/tests/mx_unit_tests.exe ]; then
    run_wine_gtest build/win32/tests/mx_unit_tests.exe win32
  else
    note_problem "no win32 tests built"
  fi
  say "mxunzip.exe, i686 in a 32-bit prefix"
  mxunzip_smoke win32 win32
  say "the wizard end to end, i686 in a 32-bit prefix, as on 32-bit Windows"
  wizard_e2e win32 win32
}
i686_runs_64() {
  say "the wizard end to end, i686 in a 64-bit prefix, as on 64-bit Windows"
  wizard_e2e win32 win64
}

# native_tests PRESET: each test program runs once, the largest in two halves
# side by side (GoogleTest's shards), not once per test as CTest runs them:
# starting a sanitized program per test took half of the native tests' time.
# CTest runs the fuzz replays.
native_tests() {
  say "unit tests, $1"
  local dir=build/$1/tests runs=() pids=() i out rc run program shard shards tmp
  tmp=$(mktemp -d /tmp/mx-native-tests.XXXXXX)
  for run in mx_unit_tests:0:2 mx_unit_tests:1:2 mx_oracle_tests:0:1 mx_setup_tests:0:1; do
    IFS=: read -r program shard shards <<<"$run"
    if [ ! -x "$dir/$program" ]; then note_problem "no $dir/$program built"; continue; fi
    (cd "$dir" && GTEST_SHARD_INDEX=$shard GTEST_TOTAL_SHARDS=$shards timeout 1200 "./$program" --gtest_brief=1 \
      >"$tmp/${#runs[@]}.out" 2>&1; echo $? >"$tmp/${#runs[@]}.rc") &
    pids+=($!)
    runs+=("$program (part $((shard + 1)) of $shards)")
  done
  # Only these: the runs under Wine go on in the background.
  for i in "${pids[@]}"; do wait "$i"; done
  for i in "${!runs[@]}"; do
    out=$(cat "$tmp/$i.out")
    rc=$(cat "$tmp/$i.rc")
    echo "$out" | grep -vE '^(Running main\(\)|Note: This is test shard)' | tail -n 40 | sed "s/^/${runs[$i]}: /"
    count_gtest "$out" "$1: ${runs[$i]}" "$rc"
  done
  rm -rf "$tmp"
  run_ctest "$1" -L fuzz-replay
}

if [ "$mode" = native ]; then
  build native && native_tests native
  echo
  echo "test.sh --native took $SECONDS s (./test.sh runs everything)"
  for p in "${problems[@]}"; do echo "problem: $p"; done
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

# The Windows builds first, so their runs start early: the shipped i686 build
# first of all, as its emulated runs take longest. The native tests run in the
# AddressSanitizer/UBSan build only (the plain build is the quick loop's).
if build win32; then
  say "the i686 runs"
  if i686_ready; then
    start_job "i686 in a 32-bit prefix" i686_runs_32
    start_job "i686 in a 64-bit prefix" i686_runs_64
  fi
fi
build win64 && start_job "win64 under wine64" win64_runs
build asan && native_tests asan

say "fuzz targets, ${MX_FUZZ_SECONDS:-10} s each (tools/fuzz.sh runs them longer)"
if fuzz_out=$(MX_FUZZ_SEED=${MX_FUZZ_SEED:-1} tools/fuzz.sh "${MX_FUZZ_SECONDS:-10}" 2>&1); then :; fi
echo "$fuzz_out" | grep -E '^fuzz ' || echo "$fuzz_out" | tail -20
targets=$(ls fuzz/*_fuzz.cpp | wc -l)
ok=$(echo "$fuzz_out" | grep -cE '^fuzz [a-z_]+: [0-9]+s, [1-9][0-9]* runs,' || true)
bad=$(echo "$fuzz_out" | grep -cE '^fuzz [a-z_]+: FAILED' || true)
count "$ok" "$bad"
[ $((ok + bad)) -eq "$targets" ] || note_problem "$((ok + bad)) of $targets fuzz targets ran"

say "static linking of the Windows programs"
for exe in build/{win64,win32}/{mx_setup/mx_setup,mxunzip/mxunzip}.exe; do
  if [ ! -f "$exe" ]; then note_problem "no $exe built"; continue; fi
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -nE 's/.*DLL Name: (.*)/\1/p' | grep -iE 'libstdc|libgcc|winpthread' || true)
  if [ -n "$dlls" ]; then note_problem "$exe needs $dlls"; else echo "$exe: no run-time DLL needed"; fi
done

join_jobs

echo
echo "test.sh took $SECONDS s; its $(nproc) processors were busy for $((($(busy_ticks) - busy_start) / $(getconf CLK_TCK))) processor-seconds of the $((SECONDS * $(nproc)))"
for p in "${problems[@]}"; do echo "problem: $p"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
