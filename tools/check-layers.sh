#!/usr/bin/env bash
# The build refuses an include that reaches up a layer (cmake/Layers.cmake).
# What it cannot see is checked here: only platform/'s back ends may include
# system headers, and nothing outside platform/ includes a back end.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
check() { # folder, forbidden include pattern, reason
  local hits
  # A folder with no sources would pass unread.
  if [ -z "$(find "$1" -name '*.cpp' -print -quit 2>/dev/null)" ]; then echo "layer check: no sources in $1"; fail=1; return; fi
  hits=$(grep -rnE "#include [<\"]($2)" "$1" --include='*.cpp' --include='*.h' 2>/dev/null || true)
  if [ -n "$hits" ]; then echo "layer check: $1 must not include $3:"; echo "$hits"; fail=1; fi
}
check archive 'windows\.h|unistd\.h|sys/|objbase|shlobj|platform/(win32|posix)/|vcl/|setup/' "system headers, back ends, vcl/ or setup/"
check vcl 'platform/(win32|posix)/|setup/' "back ends or setup/"
check setup 'windows\.h|objbase|shlobj|platform/(win32|posix)/' "system headers or back ends"
check platform/posix 'windows\.h' "windows.h"
[ $fail -eq 0 ] && echo "layer check: ok"
exit $fail
