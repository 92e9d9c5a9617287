# Sourced by the scripts that run Windows programs: a throw-away Wine prefix and
# HOME, quiet logging, and no sound or menu integration. Call wine_cleanup when done.
WINE64=/usr/lib/wine/wine64
MX_WINE_DIR=$(mktemp -d /tmp/mx-wine.XXXXXX)
export WINEPREFIX="$MX_WINE_DIR/prefix" HOME="$MX_WINE_DIR" WINEDEBUG=-all
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv=d;winemenubuilder.exe=d;mscoree,mshtml="

wine_cleanup() {
  WINEPREFIX="$MX_WINE_DIR/prefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  rm -rf "$MX_WINE_DIR"
}
