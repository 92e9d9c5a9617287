#!/usr/bin/env bash
# Builds the x86_64 Windows configuration (the one it starts) and opens the
# setup wizard on the demo distribution under Wine. With a display ($DISPLAY set) the window opens there; without one the
# wizard runs on a virtual screen and this script says how to see it.
set -euo pipefail
cd "$(dirname "$0")"

echo "== installing what is missing"
tools/setup-machine.sh
echo "== building win64"
[ -f build/win64/build.ninja ] || cmake --preset win64 >/dev/null
# Only the program and its distribution: the tests are ./test.sh's.
cmake --build --preset win64 --target mx_distribution

# The wizard installs into a Wine prefix of its own, kept between runs so a
# second run shows the folder the first one recorded.
dist=build/win64/dist
export WINEPREFIX="$PWD/build/run-prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv=d;winemenubuilder.exe=d;mscoree,mshtml="
mkdir -p "$WINEPREFIX"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  display=":${MX_RUN_DISPLAY:-42}"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  sleep 1
  echo
  echo "No display here: the wizard runs on the virtual screen $DISPLAY."
  echo "To see it, connect a VNC viewer after 'x11vnc -display $DISPLAY' (apt-get install x11vnc),"
  echo "or take a picture: import -display $DISPLAY -window root wizard.png"
  echo "Drive it with e.g.: DISPLAY=$DISPLAY xdotool search --name '^Merovex v1.80' key Return"
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; true' EXIT
[ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
# Start the wizard from the distribution folder: it looks for data.res in the
# folder it is started in.
echo "== starting the wizard from $dist (installs into $WINEPREFIX/drive_c)"
cd "$dist"
/usr/lib/wine/wine64 mx_setup.exe
/usr/lib/wine/wineserver -w
