#!/usr/bin/env bash
# Builds everything and opens the setup wizard on the demo distribution under Wine.
set -euo pipefail
cd "$(dirname "$0")"

echo "== installing what is missing"
tools/setup-machine.sh
for preset in native win64 win32; do
  echo "== building $preset"
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo
echo "Built: build/win32/mx_setup/mx_setup.exe (the shipped 32-bit program),"
echo "       build/win64/mx_setup/mx_setup.exe (the one that runs here under wine64)."
echo "The wizard window and the demo distribution are not built yet; once they are,"
echo "this script starts the wizard on them."
