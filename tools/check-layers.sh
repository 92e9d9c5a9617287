#!/usr/bin/env bash
# The build refuses an include that reaches up a layer (cmake/Layers.cmake).
# What it cannot see is checked here: only platform/'s back ends may include
# system headers, and nothing outside platform/ includes a back end. Nor may
# any include be relative ("../x.h", "./x.h", "a/../x.h"): every include is
# spelled from the top of the tree so that its layer shows in its name, and
# the compiler looks for a relative one next to the including file, out of
# reach of the layer folders the build hands each library, so one that
# reaches up a layer would compile.
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0
check() { # folder, forbidden include pattern, reason
  local hits
  # A folder with no sources would pass unread.
  if [ -z "$(find "$1" -name '*.cpp' -print -quit 2>/dev/null)" ]; then echo "layer check: no sources in $1"; fail=1; return; fi
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" --include='*.cpp' --include='*.h' 2>/dev/null || true)
  if [ -n "$hits" ]; then echo "layer check: $1 must not include $3:"; echo "$hits"; fail=1; fi
}
check archive 'windows\.h|unistd\.h|sys/|objbase|shlobj|platform/(win32|posix)/|vcl/|setup/' "system headers, back ends, vcl/ or setup/"
check vcl 'platform/(win32|posix)/|setup/' "back ends or setup/"
check setup 'windows\.h|objbase|shlobj|platform/(win32|posix)/|archive/(zip|decoders)/' "system headers, back ends, the reader or the decoders"
# Front ends reach the reader and the decoders only through the component
# (archive/EntryWorkbench.h runs the decode step on their threads).
check mxunzip 'archive/(zip|decoders)/' "the reader or the decoders"
check platform/posix 'windows\.h' "windows.h"
for folder in archive mxunzip setup vcl platform mx_setup tests fuzz bench tools; do
  check "$folder" '([^"<>]*/)?\.\.?/' "a relative path"
done
[ $fail -eq 0 ] && echo "layer check: ok"
exit $fail
