# Sourced by the scripts that run Windows programs: a throw-away Wine prefix
# (made by tools/wine-template.sh) and HOME, quiet logging, and no sound or
# menu integration. Call wine_cleanup when done.
# WINE starts a program: wine64 in a 64-bit prefix (the default; 32-bit programs
# run there as on 64-bit Windows), or the 32-bit loader in a 32-bit prefix when
# MX_WINE_PREFIX=win32 is set before sourcing (as on 32-bit Windows).
WINE64=/usr/lib/wine/wine64
WINE=$WINE64
MX_WINE_DIR=$(mktemp -d /tmp/mx-wine.XXXXXX)
MX_WINE_OWN_HOME=$HOME
export WINEPREFIX="$MX_WINE_DIR/prefix" HOME="$MX_WINE_DIR" WINEDEBUG=-all
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv=d;winemenubuilder.exe=d;mscoree,mshtml="
if [ "${MX_WINE_PREFIX:-win64}" = win32 ]; then
  WINE=/usr/lib/wine/wine
  export WINEARCH=win32
else
  unset WINEARCH
fi
"$(dirname "${BASH_SOURCE[0]}")/wine-template.sh" "${MX_WINE_PREFIX:-win64}" "$WINEPREFIX" ||
  echo "wine-env.sh: no Wine prefix could be made" >&2

# Also gives back the environment, so a script that sources this again, or
# runs other Wine programs afterwards, starts clean (a 32-bit WINEARCH left
# behind would make every later prefix a 32-bit one).
wine_cleanup() {
  local server
  WINEPREFIX="$MX_WINE_DIR/prefix" timeout 10 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$MX_WINE_DIR/prefix" timeout 10 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
  # The folder of the server's socket, whose name the prefix holds.
  server=$(cat "$MX_WINE_DIR/prefix/wineserver" 2>/dev/null) || server=
  case $server in wine-?*) [ "${server//[\/.]/}" = "$server" ] && rm -rf "${TMPDIR:-/tmp}/$server" ;; esac
  rm -rf "$MX_WINE_DIR"
  export HOME=$MX_WINE_OWN_HOME
  unset WINEPREFIX WINEARCH
}
