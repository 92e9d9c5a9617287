#!/usr/bin/env bash
# End-to-end checks of the setup wizard under wine64 on a private Xvfb display.
#
#   tests/wine/run-wizard-tests.sh BUILD_DIR      (a win64 build: BUILD_DIR/dist and
#                                                  BUILD_DIR/tests/wine/mx_setup_driven.exe)
#
# Most scenarios run mx_setup_driven.exe, which plays a script from scripts/ and
# logs what it sees; one drives the real mx_setup.exe from outside with xdotool.
# Every scenario gets its own copy of one freshly made Wine prefix. Prints
# "PASS name" or "FAIL name: why" per check and a last line
# "wizard e2e: N passed, M failed"; exits 0 only when nothing failed.
# Logs: BUILD_DIR/wizard-e2e/, screenshots: BUILD_DIR/wizard-screens/.
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-wizard-tests.sh BUILD_DIR}" && pwd)
dist=$build/dist
driven=$build/tests/wine/mx_setup_driven.exe
logs=$build/wizard-e2e
screens=$build/wizard-screens
checks=$here/wizard_checks.py

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# Limits of every wait, in seconds.
RUN_LIMIT=120
QUERY_LIMIT=30

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1: $2"; failed=$((failed + 1)); }
# check NAME COMMAND...: the command prints why when it fails.
check() {
  local name=$1 why
  shift
  if why=$("$@" 2>&1); then pass "$name"; else fail "$name" "${why:-failed}"; fi
}
finish() {
  echo "wizard e2e: $passed passed, $failed failed"
  if [ "$failed" -eq 0 ]; then exit 0; else exit 1; fi
}

for need in "$WINE64" "$WINESERVER" /usr/bin/Xvfb "$driven" "$dist/mx_setup.exe" "$dist/data.res"; do
  [ -e "$need" ] || { fail setup "$need is missing"; finish; }
done

work=$(mktemp -d /tmp/mx-wizard-e2e.XXXXXX)
rm -rf "$logs" "$screens"
mkdir -p "$logs" "$screens"
xvfb_pid=
prefixes=()

cleanup() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix timeout 10 "$WINESERVER" -k >/dev/null 2>&1
    WINEPREFIX=$prefix timeout 10 "$WINESERVER" -w >/dev/null 2>&1
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the display: a free number, started before any Wine process ---
for n in $(seq 140 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  /usr/bin/Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$logs/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    export DISPLAY=:$n
    break
  fi
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || { fail setup "no Xvfb display could be started"; finish; }

export WINEDEBUG=-all TZ=UTC MX_DEMO_CLOSE_AFTER_MS=1500
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv=d;winemenubuilder.exe=d;mscoree,mshtml="

# use_prefix NAME: a scenario's own prefix and HOME.
use_prefix() {
  export WINEPREFIX=$work/$1/prefix HOME=$work/$1/home
  prefixes+=("$WINEPREFIX")
  mkdir -p "$HOME"
}
stop_wine() {
  timeout 10 "$WINESERVER" -k >/dev/null 2>&1
  timeout 10 "$WINESERVER" -w >/dev/null 2>&1
}

# --- the prefix every scenario copies ---
use_prefix template
if ! timeout 120 "$WINE64" wineboot -i >"$logs/wineboot.txt" 2>&1; then
  fail setup "wineboot failed (see wizard-e2e/wineboot.txt)"
  finish
fi
# No window manager: without this every hide waits 2 s.
timeout "$QUERY_LIMIT" "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
stop_wine
# The user folders are links to the template's HOME; copies need folders of their own.
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then rm "$folder" && mkdir "$folder"; fi
done
template=$WINEPREFIX

# new_scenario NAME: a fresh copy of the template and a wineserver kept alive
# for the registry queries.
new_scenario() {
  use_prefix "$1"
  cp -a "$template" "$WINEPREFIX"
  "$WINESERVER" -p >/dev/null 2>&1
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }
# The Linux path of a C: path in the current prefix.
unixpath() {
  local p=${1#[Cc]:}
  printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"
}
# regval KEY NAME: the value's data, empty when absent.
regval() {
  timeout "$QUERY_LIMIT" "$WINE64" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n 's/^    .*    REG_[A-Z_]*    //p' | head -n 1
}

# distribution NAME [FILE...]: the folder the wizard runs from (default: all).
distribution() {
  local folder=$work/$1/dist file
  shift
  local files=("$@")
  [ $# -gt 0 ] || files=(data.res Music.wav)
  mkdir -p "$folder"
  cp "$driven" "$dist/mx_setup.exe" "$folder/"
  for file in "${files[@]}"; do cp "$dist/$file" "$folder/"; done
  printf '%s' "$folder"
}

# drive NAME SCRIPT DIST: runs the driven wizard with scripts/SCRIPT; its log
# is $logs/NAME.log. Fails when it did not end in time.
drive() {
  local name=$1 script=$here/scripts/$2 folder=$3 rc=0
  (cd "$folder" && MX_DRIVE_SCRIPT=$(winpath "$script") MX_DRIVE_LOG=$(winpath "$logs/$name.log") \
    MX_DRIVE_SHOT_DIR=$(winpath "$work/$name") timeout "$RUN_LIMIT" "$WINE64" mx_setup_driven.exe \
    >"$logs/$name.wine.txt" 2>&1) || rc=$?
  if [ "$rc" -eq 124 ]; then
    fail "$name-ended" "the wizard did not close within $RUN_LIMIT s (see wizard-e2e/$name.log)"
  elif ! grep -q '^exit stage' "$logs/$name.log" 2>/dev/null; then
    fail "$name-ended" "the wizard ended without its driver (status $rc; see wizard-e2e/$name.wine.txt)"
  elif grep -q '^error' "$logs/$name.log"; then
    fail "$name-ended" "$(grep -m1 '^error' "$logs/$name.log")"
  else
    pass "$name-ended"
  fi
}

# keep_shot NAME PAGE: keeps a screenshot the driver saved, as PNG when convert is here.
keep_shot() {
  local bmp=$work/$1/$2.bmp
  check "$1-screenshot-$2" python3 "$checks" screenshot "$bmp" 359 268
  [ -f "$bmp" ] || return 0
  if [ -x /usr/bin/convert ] && /usr/bin/convert "$bmp" "$screens/$2.png" 2>/dev/null; then :; else
    cp "$bmp" "$screens/$2.bmp"
  fi
}

in_log() { grep -q -- "$2" "$logs/$1.log" || echo "no \"$2\" in wizard-e2e/$1.log"; }
log_has() { local why; why=$(in_log "$@"); [ -z "$why" ] || { echo "$why"; return 1; }; }
exists() { [ -e "$1" ] || { echo "${1#"$work"/} missing"; return 1; }; }
absent() { [ ! -e "$1" ] || { echo "${1#"$work"/} exists"; return 1; }; }
same() { cmp -s "$1" "$2" || { echo "${1##*/} differs"; return 1; }; }
equals() { [ "$1" = "$2" ] || { echo "got \"$1\", expected \"$2\""; return 1; }; }
# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for _ in $(seq "$limit"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  "$@"
}

merovex='C:\Program Files\Merovex'
hkcu_setup='HKCU\Software\Merovex'
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Merovex'
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'

# --- a. the pages and the keyboard walk ---
new_scenario keys
drive keys keys.drive "$(distribution keys)"
for page in welcome readme folder; do keep_shot keys "$page"; done
check keys-readme-view log_has keys '^  RxSpeedButton7 button parent=Panel4'
check keys-folder-page log_has keys '^  Edit1 diredit parent=Panel2'
check keys-closed-on-options log_has keys '^exit stage 3$'
check keys-install-path equals "$(regval "$hkcu_setup" Install_Path)" "$merovex"
stop_wine

# --- b. the full walk with the mouse, up to starting the product ---
new_scenario full
full_dist=$(distribution full)
drive full full.drive "$full_dist"
for page in options finished; do keep_shot full "$page"; done
install=$(unixpath "$merovex")
windows=$(unixpath 'C:\windows')
check full-reached-finished-page log_has full '^exit stage 1000$'
check full-folder-created exists "$install"
check full-unpacked-byte-exact-with-dates python3 "$checks" unpacked "$full_dist/data.res" "$install" "$windows/mx_uninst.exe"
new_in_system32=$(LC_ALL=C comm -13 <(LC_ALL=C ls "$template/drive_c/windows/system32") \
  <(LC_ALL=C ls "$windows/system32") | tr '\n' ' ')
check full-only-unrar-in-system32 equals "$new_in_system32" "Unrar.dll "
check full-unrar-is-the-carried-library same "$windows/system32/Unrar.dll" "$build/resources/libs/Unrar.dll"
check full-system32-libraries-untouched same "$windows/system32/secur32.dll" "$template/drive_c/windows/system32/secur32.dll"
check full-no-win9x-system-folder-libraries absent "$windows/system/Unrar.dll"
check full-uninstaller-moved absent "$install/uninst.exe"
check full-windows-mx-ini python3 "$checks" ini "$windows/mx.ini" MainForm Path "$merovex"
check full-uninstall-display-name equals "$(regval "$uninstall_key" DisplayName)" Merovex
check full-uninstall-string equals "$(regval "$uninstall_key" Uninstallstring)" 'C:\windows\mx_uninst.exe'
check full-install-path equals "$(regval "$hkcu_setup" Install_Path)" "$merovex"
check full-gauge-steps python3 "$checks" progress "$logs/full.log"
check full-scheme-2 python3 "$checks" ini "$install/mx.ini" Global Init_scheme 2
# link_check NAME LINK TARGET: the link exists and points at TARGET from the install folder.
link_check() {
  local link=$2 target=$3 info
  if [ ! -f "$link" ]; then fail "$1" "${link#"$work"/} missing"; return; fi
  if ! command -v lnkinfo >/dev/null; then pass "$1"; return; fi
  info=$(lnkinfo "$link" 2>&1 | tr -d '\r')
  if ! grep -qxF "	Local path			: $target" <<<"$info"; then
    fail "$1" "target is not $target: $(grep -m1 'Local path' <<<"$info")"
  elif ! grep -qxF "	Working directory		: $merovex" <<<"$info"; then
    fail "$1" "working folder is not $merovex: $(grep -m1 'Working directory' <<<"$info")"
  else
    pass "$1"
  fi
}
programs=$(regval "$shell_folders" Programs)
desktop=$(regval "$shell_folders" Desktop)
startup=$(regval "$shell_folders" Startup)
link_check full-link-start-menu "$(unixpath "$programs")/Merovex/Merovex.lnk" "$merovex\\mx.exe"
link_check full-link-start-menu-readme "$(unixpath "$programs")/Merovex/Readme.lnk" "$merovex\\readme.txt"
link_check full-link-desktop "$(unixpath "$desktop")/Merovex.lnk" "$merovex\\mx.exe"
link_check full-link-startup "$(unixpath "$startup")/Merovex.lnk" "$merovex\\mx.exe"
started_in_install_folder() {
  [ -f "$install/mx-started.txt" ] || { echo "mx-started.txt not in the install folder"; return 1; }
  equals "$(head -n 1 "$install/mx-started.txt" | tr -d '\r')" "$merovex"
}
check full-product-started wait_for 15 started_in_install_folder
stop_wine

# --- c. a second installation over the first (same prefix) ---
if [ -f "$install/mx.exe" ]; then
  export WINEPREFIX=$work/full/prefix HOME=$work/full/home
  settings=(hotdirs.ini mxedit.ini fc.ini TB.INI Config/arc.ini Menu/Mx.mnu)
  mkdir -p "$work/again/saved"
  for file in "${settings[@]}"; do
    printf '; changed by the user\r\n' >>"$install/$file"
    cp "$install/$file" "$work/again/saved/${file//\//_}"
  done
  printf 'not the read-me\r\n' >"$install/readme.txt"
  rm -f "$windows/system32/Unrar.dll"
  printf 'another unrar\r\n' >"$windows/system32/UNRAR.DLL"
  cp "$windows/system32/UNRAR.DLL" "$work/again/saved/UNRAR.DLL"
  "$WINESERVER" -p >/dev/null 2>&1
  drive again again.drive "$full_dist"
  check again-reached-options-page log_has again '^exit stage 3$'
  for file in "${settings[@]}"; do
    check "again-kept-${file##*/}" same "$install/$file" "$work/again/saved/${file//\//_}"
  done
  python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("readme.txt"))' \
    "$full_dist/data.res" >"$work/again/readme.txt"
  check again-readme-restored same "$install/readme.txt" "$work/again/readme.txt"
  check again-dll-not-replaced same "$windows/system32/UNRAR.DLL" "$work/again/saved/UNRAR.DLL"
  unrar_count=$(find "$windows/system32" -maxdepth 1 -iname unrar.dll | wc -l)
  check again-dll-single-file equals "$unrar_count" 1
  stop_wine
else
  fail again-prepared "the first installation left no mx.exe"
fi
rm -rf "$work/full/prefix" "$work/keys/prefix"

# --- d. failures ---
new_scenario bad-folder
drive bad-folder bad-folder.drive "$(distribution bad-folder)"
box=$(sed -n 's/^box: //p' "$logs/bad-folder.log" | head -n 1)
io_text() { case "$1" in "Invalid filename." | "File not found.") return 0 ;; *) echo "box said \"$1\"" && return 1 ;; esac; }
check bad-folder-io-message io_text "$box"
check bad-folder-install-path equals "$(regval "$hkcu_setup" Install_Path)" 'C:\Apps\Tools\Merovex'
check bad-folder-no-mx-ini absent "$(unixpath 'C:\windows\mx.ini')"
check bad-folder-no-unrar absent "$(unixpath 'C:\windows\system32\Unrar.dll')"
check bad-folder-no-folder absent "$(unixpath 'C:\Apps')"
stop_wine
rm -rf "$work/bad-folder/prefix"

new_scenario no-archive
drive no-archive no-archive.drive "$(distribution no-archive Music.wav)"
box=$(sed -n 's/^box: //p' "$logs/no-archive.log" | head -n 1)
check no-archive-message equals "$box" "Cannot open file $merovex\\uninst.exe."
check no-archive-mx-ini python3 "$checks" ini "$(unixpath 'C:\windows\mx.ini')" MainForm Path "$merovex"
check no-archive-unrar exists "$(unixpath 'C:\windows\system32\Unrar.dll')"
stop_wine
rm -rf "$work/no-archive/prefix"

# --- e. the real program, driven from outside through the X server ---
new_scenario xdotool
if command -v xdotool >/dev/null; then
  folder=$(distribution xdotool)
  (cd "$folder" && exec timeout "$RUN_LIMIT" "$WINE64" mx_setup.exe >"$logs/xdotool.wine.txt" 2>&1) &
  setup_pid=$!
  # The window is looked up afresh for every key: Wine may replace its X window.
  press() {
    local window
    window=$(xdotool search --name '^Merovex v1.80' 2>>"$logs/xdotool.txt" | head -n 1)
    [ -n "$window" ] || { echo "no window titled Merovex v1.80 for $1"; return 1; }
    echo "key $1 to window $window" >>"$logs/xdotool.txt"
    xdotool key --window "$window" "$1" 2>>"$logs/xdotool.txt" && return 0
    # A key that closes the wizard can take the window away between the press
    # and the release: that is no failure to send.
    if xdotool search --name '^Merovex v1.80' 2>/dev/null | grep -qx "$window"; then
      echo "xdotool could not send $1"
      return 1
    fi
  }
  titled() { xdotool search --name '^Merovex v1.80' >/dev/null 2>&1; }
  installed() { [ -n "$(regval "$uninstall_key" DisplayName)" ]; }
  if ! wait_for 20 titled; then
    fail xdotool-window "no window titled Merovex v1.80 within 20 s"
  else
    pass xdotool-window
    sleep 1
    # Welcome page to folder page, then the installation.
    if why=$(press Return && sleep 1.5 && press Return); then
      if wait_for 60 installed; then
        sleep 1
        check xdotool-escape press Escape
        check xdotool-install-path equals "$(regval "$hkcu_setup" Install_Path)" "$merovex"
      else
        fail xdotool-install "the installation did not finish within 60 s"
      fi
    else
      fail xdotool-keys "$why"
    fi
  fi
  ended() { ! kill -0 "$setup_pid" 2>/dev/null; }
  if wait_for 15 ended; then pass xdotool-closed; else fail xdotool-closed "mx_setup.exe still runs"; fi
  kill "$setup_pid" 2>/dev/null
  wait "$setup_pid" 2>/dev/null
else
  fail xdotool-window "xdotool is not installed"
fi
stop_wine

finish
