#!/usr/bin/env bash
# Builds every configuration and runs every test: natively (plain and with
# AddressSanitizer/UBSan), and the Windows unit tests under wine64. The 32-bit
# Windows build is compiled and linked only: this machine cannot run it.
# Ends with one line "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")"
root=$(pwd)

passed=0
failed=0
problems=()

say() { echo "== $*"; }
note_problem() { problems+=("$1"); failed=$((failed + 1)); }

say "installing what is missing"
tools/setup-machine.sh || { echo "setup failed"; exit 1; }

say "checks"
tools/check-format.sh || note_problem "format check"
tools/check-layers.sh || note_problem "layer check"

build() { # preset
  if [ ! -f "build/$1/build.ninja" ]; then
    cmake --preset "$1" >"build-$1.log" 2>&1 || { cat "build-$1.log"; rm -f "build-$1.log"; return 1; }
    rm -f "build-$1.log"
  fi
  cmake --build --preset "$1"
}

run_ctest() { # preset
  local out
  out=$(ctest --preset "$1" -j2 2>&1)
  local rc=$?
  echo "$out" | grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#)' | grep -v '^$' || true
  local line total bad
  line=$(echo "$out" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -1)
  if [ -z "$line" ]; then note_problem "ctest $1 printed no summary"; return; fi
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
  total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ $rc -eq 0 ] || [ "$bad" -gt 0 ] || note_problem "ctest $1 exited $rc"
}

run_wine_gtest() { # executable
  source tools/wine-env.sh
  local out rc
  out=$(timeout 900 "$WINE64" "$1" --gtest_brief=1 2>&1)
  rc=$?
  wine_cleanup
  echo "$out" | tail -n 25
  local ok bad
  ok=$(echo "$out" | sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' | tail -1)
  bad=$(echo "$out" | sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' | tail -1)
  ok=${ok:-0}
  bad=${bad:-0}
  passed=$((passed + ok))
  failed=$((failed + bad))
  if [ "$ok" -eq 0 ] && [ "$bad" -eq 0 ]; then note_problem "wine run of $1 exited $rc with no result"; fi
}

for preset in native asan win64 win32; do
  say "building $preset"
  started=$SECONDS
  build "$preset" || note_problem "build $preset"
  echo "built $preset in $((SECONDS - started)) s"
done

say "static linking of the Windows programs"
for exe in build/win64/mx_setup/mx_setup.exe build/win32/mx_setup/mx_setup.exe; do
  if [ -f "$exe" ]; then
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -nE 's/.*DLL Name: (.*)/\1/p' | grep -iE 'libstdc|libgcc|winpthread' || true)
    if [ -n "$dlls" ]; then note_problem "$exe needs $dlls"; else echo "$exe: no run-time DLL needed"; fi
  fi
done

for preset in native asan; do
  say "unit tests, $preset"
  if [ -f "build/$preset/tests/mx_unit_tests" ]; then run_ctest "$preset"; else note_problem "no $preset tests built"; fi
done

say "fuzz targets, ${MX_FUZZ_SECONDS:-10} s each (tools/fuzz.sh runs them longer)"
if fuzz_out=$(MX_FUZZ_SEED=${MX_FUZZ_SEED:-1} tools/fuzz.sh "${MX_FUZZ_SECONDS:-10}" 2>&1); then :; fi
echo "$fuzz_out" | grep -E '^fuzz ' || echo "$fuzz_out" | tail -20
ok=$(echo "$fuzz_out" | grep -cE '^fuzz [a-z_]+: [0-9]+s,' || true)
bad=$(echo "$fuzz_out" | grep -cE '^fuzz [a-z_]+: FAILED' || true)
passed=$((passed + ok))
failed=$((failed + bad))
[ "$ok" -gt 0 ] || [ "$bad" -gt 0 ] || note_problem "fuzz targets did not build or run"

say "unit tests, win64 under wine64"
if [ -f build/win64/tests/mx_unit_tests.exe ]; then run_wine_gtest build/win64/tests/mx_unit_tests.exe; else note_problem "no win64 tests built"; fi

say "mxunzip.exe under wine64"
if [ -f build/win64/mxunzip/mxunzip.exe ] && command -v zip >/dev/null; then
  smoke=$(mktemp -d)
  mkdir -p "$smoke/src/sub" && printf 'Merovex\n' >"$smoke/src/sub/a.txt" && head -c 100000 /dev/urandom >"$smoke/src/b.bin"
  (cd "$smoke/src" && zip -q -r -P pw ../s.zip .)
  source tools/wine-env.sh
  if "$WINE64" build/win64/mxunzip/mxunzip.exe -x -q -P pw -d "Z:$smoke/out" "Z:$smoke/s.zip" >/dev/null 2>&1 &&
    "$WINE64" build/win64/mxunzip/mxunzip.exe -t -q -P pw "Z:$smoke/s.zip" >/dev/null 2>&1 &&
    diff -r "$smoke/src" "$smoke/out" >/dev/null; then
    echo "extracted and tested an encrypted deflated archive"
    passed=$((passed + 1))
  else
    note_problem "mxunzip.exe under wine64"
  fi
  wine_cleanup
  rm -rf "$smoke"
fi

say "the wizard end to end under wine64 (tests/wine)"
if [ -x tests/wine/run-wizard-tests.sh ] && [ -f build/win64/dist/mx_setup.exe ]; then
  out=$(timeout 1200 tests/wine/run-wizard-tests.sh build/win64 2>&1)
  echo "$out" | grep -E '^(PASS|FAIL|wizard e2e:)' || true
  line=$(echo "$out" | grep -E '^wizard e2e: [0-9]+ passed, [0-9]+ failed' | tail -1)
  if [ -z "$line" ]; then
    echo "$out" | tail -n 30
    note_problem "wizard end-to-end run printed no summary"
  else
    passed=$((passed + $(echo "$line" | sed -E 's/.* ([0-9]+) passed.*/\1/')))
    failed=$((failed + $(echo "$line" | sed -E 's/.* ([0-9]+) failed.*/\1/')))
  fi
else
  echo "SKIPPED: no tests/wine/run-wizard-tests.sh or no build/win64/dist"
fi

echo
echo "test.sh took $SECONDS s"
for p in "${problems[@]}"; do echo "problem: $p"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
