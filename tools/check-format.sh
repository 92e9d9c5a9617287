#!/usr/bin/env bash
# Every C++ source follows .clang-format; prints the offenders and fails if any.
set -euo pipefail
cd "$(dirname "$0")/.."
# A tracked file deleted or moved away in the working tree is no source any
# more (clang-format would fail on it without naming a fault).
mapfile -t files < <({
  git ls-files '*.cpp' '*.h' 2>/dev/null
  git ls-files --others --exclude-standard '*.cpp' '*.h' 2>/dev/null
} | while IFS= read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done)
# No sources found means the check looked in the wrong place, not that all is well.
[ ${#files[@]} -gt 0 ] || { echo "format check: no sources found (not a git checkout?)"; exit 1; }
if clang-format --dry-run --Werror "${files[@]}" 2>/tmp/mx-format.log; then
  echo "format check: ok (${#files[@]} files)"
else
  grep -E '^[^ ].*: (error|warning)' /tmp/mx-format.log | cut -d: -f1 | sort -u | sed 's/^/format check: needs clang-format: /'
  exit 1
fi
