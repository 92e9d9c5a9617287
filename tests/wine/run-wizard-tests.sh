#!/usr/bin/env bash
# End-to-end checks of the setup wizard under Wine on a private Xvfb display.
#
#   tests/wine/run-wizard-tests.sh BUILD_DIR [win64|win32]
#
# BUILD_DIR is a Windows build (BUILD_DIR/dist and
# BUILD_DIR/tests/wine/mx_setup_driven.exe), x86_64 or i686. The second word is
# the kind of Wine prefix, as the kind of Windows the program meets: win64 (the
# default) a 64-bit system, started through wine64; win32 a 32-bit system,
# started through the 32-bit loader. An i686 build in a win64 prefix runs as a
# 32-bit program on 64-bit Windows does: its "System32" is the prefix's
# syswow64 and its HKLM\Software the registry's 32-bit view, and the checks
# look for what it wrote there.
#
# Most scenarios run mx_setup_driven.exe, which plays a script from scripts/ and
# logs what it sees; one drives the real mx_setup.exe from outside with xdotool.
# Every scenario gets its own copy of one freshly made Wine prefix. The
# read-only folder case runs as an ordinary user (created as MX_E2E_USER,
# default mx-e2e, when the suite runs as root), because Wine lets root write
# where Windows would refuse. Prints
# "PASS name" or "FAIL name: why" per check and a last line
# "wizard e2e: N passed, M failed"; exits 0 only when nothing failed.
# Logs: BUILD_DIR/wizard-e2e[-PREFIX]/, screenshots: BUILD_DIR/wizard-screens[-PREFIX]/
# (no suffix for win64).
set -u

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-wizard-tests.sh BUILD_DIR [win64|win32]}" && pwd)
prefix_kind=${2:-win64}
dist=$build/dist
driven=$build/tests/wine/mx_setup_driven.exe
suffix=
[ "$prefix_kind" = win64 ] || suffix=-$prefix_kind
logs=$build/wizard-e2e$suffix
screens=$build/wizard-screens$suffix
checks=$here/wizard_checks.py
# Debian's Python, not a version manager's shim in front of it: each call
# through such a shim costs more than half a second of processor time, and the
# suite calls Python for most of its checks.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

WINESERVER=/usr/lib/wine/wineserver
# Limits of every wait, in seconds: they end a hung run, they measure nothing.
RUN_LIMIT=120
QUERY_LIMIT=30
pace=1 # the factor of the polling waits' limits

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

for need in "$WINESERVER" /usr/bin/Xvfb "$driven" "$dist/mx_setup.exe" "$dist/data.res"; do
  [ -e "$need" ] || { fail setup "$need is missing"; finish; }
done

# The program's machine, from its PE header: 32-bit programs meet the
# redirections of a 64-bit system, and run emulated on this machine.
machine=$("$python" "$checks" machine "$dist/mx_setup.exe") || { fail setup "$machine"; finish; }
wow64=false
case $prefix_kind:$machine in
win64:x86_64) WINE=/usr/lib/wine/wine64 && unset WINEARCH ;;
win64:i686) WINE=/usr/lib/wine/wine64 wow64=true && unset WINEARCH ;;
win32:i686) WINE=/usr/lib/wine/wine && export WINEARCH=win32 ;;
*) fail setup "an $machine program cannot run in a $prefix_kind prefix"; finish ;;
esac
[ -e "$WINE" ] || { fail setup "$WINE is missing"; finish; }
if [ "$machine" = i686 ]; then
  # Emulated code runs up to about twice as slowly here.
  RUN_LIMIT=240
  QUERY_LIMIT=60
  pace=2
fi
# Where the program's "System32" lands, and the registry view that holds its
# HKLM\Software: on 64-bit Windows a 32-bit program's are syswow64 and
# Wow6432Node, and the 64-bit ones must stay as they were.
sysdir=system32
software='HKLM\SOFTWARE'
if $wow64; then
  sysdir=syswow64
  software='HKLM\SOFTWARE\Wow6432Node'
fi

work=$(mktemp -d /tmp/mx-wizard-e2e.XXXXXX) || { fail setup "no temporary folder"; finish; }
rm -rf "$logs" "$screens"
mkdir -p "$logs" "$screens"
xvfb_pid=
prefixes=()
user_prefixes=()
server_dirs=()
mounts=()
e2e_user=${MX_E2E_USER:-mx-e2e}

cleanup() {
  local prefix folder
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix timeout 10 "$WINESERVER" -k >/dev/null 2>&1
    WINEPREFIX=$prefix timeout 10 "$WINESERVER" -w >/dev/null 2>&1
  done
  for prefix in "${user_prefixes[@]}"; do
    timeout 10 runuser -u "$e2e_user" -- env WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1
    timeout 10 runuser -u "$e2e_user" -- env WINEPREFIX="$prefix" "$WINESERVER" -w >/dev/null 2>&1
  done
  for folder in "${server_dirs[@]}"; do rm -rf "$folder"; done
  for folder in "${mounts[@]}"; do umount "$folder" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the display: Xvfb takes the first free number itself and writes it down,
# so suites started side by side never share a display ---
/usr/bin/Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$logs/display.txt" >"$logs/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  n=$(head -n 1 "$logs/display.txt" 2>/dev/null)
  [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
  export DISPLAY=:$n
else
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
fi
[ -n "$xvfb_pid" ] || { fail setup "no Xvfb display could be started"; finish; }

export WINEDEBUG=-all TZ=UTC MX_DEMO_CLOSE_AFTER_MS=1500
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv=d;winemenubuilder.exe=d;mscoree,mshtml="

# Every Wine command goes through as_wine_user, which runs it as the user
# that owns the current prefix.
run_as=()
as_wine_user() {
  if [ ${#run_as[@]} -eq 0 ]; then "$@"; else "${run_as[@]}" env HOME="$HOME" WINEPREFIX="$WINEPREFIX" "$@"; fi
}

# use_prefix NAME [user]: a scenario's own prefix and HOME, used by the
# suite's user or, with "user", by the ordinary user.
use_prefix() {
  export WINEPREFIX=$work/$1/prefix HOME=$work/$1/home
  mkdir -p "$HOME"
  run_as=()
  if [ "${2:-}" = user ] && [ "$(id -u)" -eq 0 ]; then
    user_prefixes+=("$WINEPREFIX")
    run_as=(runuser -u "$e2e_user" --)
  else
    prefixes+=("$WINEPREFIX")
  fi
}
stop_wine() {
  as_wine_user timeout 10 "$WINESERVER" -k >/dev/null 2>&1
  as_wine_user timeout 10 "$WINESERVER" -w >/dev/null 2>&1
}
# Wine keeps its servers' sockets in a temporary folder per user whose name it
# stores in the prefix; note it so that the end of the suite removes it.
note_server_dir() {
  local name folder known
  name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || return 0
  # Only a plain name of Wine's making: anything else is left alone.
  case $name in
  */* | *..*) return 0 ;;
  wine-?*) folder=${TMPDIR:-/tmp}/$name ;;
  *) return 0 ;;
  esac
  for known in "${server_dirs[@]}"; do [ "$known" = "$folder" ] && return 0; done
  server_dirs+=("$folder")
}

# --- the prefix every scenario copies ---
use_prefix template
if ! "$here/../../tools/wine-template.sh" "$prefix_kind" "$WINEPREFIX" 2>"$logs/wineboot.txt"; then
  fail setup "wineboot failed (see ${logs##*/}/wineboot.txt)"
  finish
fi
# No window manager: without this every hide waits 2 s.
timeout "$QUERY_LIMIT" "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
stop_wine
note_server_dir
template=$WINEPREFIX

# new_scenario NAME [user]: a fresh copy of the template, owned by whoever
# runs Wine in it, and a wineserver kept alive for the registry queries.
new_scenario() {
  use_prefix "$@"
  cp -a "$template" "$WINEPREFIX"
  if [ ${#run_as[@]} -gt 0 ]; then
    # The template's server folder belongs to the suite's user.
    rm -f "$WINEPREFIX/wineserver"
    chown -R "$e2e_user:" "$work/$1"
  fi
  as_wine_user "$WINESERVER" -p >/dev/null 2>&1
  note_server_dir
}

# ordinary_user: prints why when the suite cannot run Wine as an ordinary
# user. As root it makes the user (once; later runs find it) and lets it
# through $work.
ordinary_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  command -v runuser >/dev/null || { echo "runuser is not installed"; return 1; }
  id -u "$e2e_user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$e2e_user" 2>&1 ||
    id -u "$e2e_user" >/dev/null 2>&1 || return 1
  chmod 711 "$work"
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }
# The Linux path of a C: path in the current prefix.
unixpath() {
  local p=${1#[Cc]:}
  printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"
}
# regval KEY NAME: the value's data, empty when absent.
regval() {
  as_wine_user timeout "$QUERY_LIMIT" "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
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
# is $logs/NAME.log. Fails when it did not end in time. The script and the log
# stay beside the prefix while it runs, where its user may read and write.
drive() {
  local name=$1 folder=$3 rc=0 beside
  beside=$(dirname "$WINEPREFIX")
  cp "$here/scripts/$2" "$beside/$name.drive"
  rm -f "$beside/$name.log"
  (cd "$folder" && MX_DRIVE_SCRIPT=$(winpath "$beside/$name.drive") MX_DRIVE_LOG=$(winpath "$beside/$name.log") \
    MX_DRIVE_SHOT_DIR=$(winpath "$work/$name") as_wine_user timeout "$RUN_LIMIT" "$WINE" mx_setup_driven.exe \
    >"$logs/$name.wine.txt" 2>&1) || rc=$?
  cp "$beside/$name.log" "$logs/$name.log" 2>/dev/null
  drive_status=$rc
  if [ "$rc" -eq 124 ]; then
    fail "$name-ended" "the wizard did not close within $RUN_LIMIT s (see ${logs##*/}/$name.log)"
  elif ! grep -q '^exit stage' "$logs/$name.log" 2>/dev/null; then
    fail "$name-ended" "the wizard ended without its driver (status $rc; see ${logs##*/}/$name.wine.txt)"
  elif grep -q '^error' "$logs/$name.log"; then
    fail "$name-ended" "$(grep -m1 '^error' "$logs/$name.log")"
  else
    pass "$name-ended"
  fi
}

# keep_shot NAME PAGE: keeps a screenshot the driver saved, as PNG when convert is here.
keep_shot() {
  local bmp=$work/$1/$2.bmp
  check "$1-screenshot-$2" "$python" "$checks" screenshot "$bmp" 359 268
  [ -f "$bmp" ] || return 0
  if [ -x /usr/bin/convert ] && /usr/bin/convert "$bmp" "$screens/$2.png" 2>/dev/null; then :; else
    cp "$bmp" "$screens/$2.bmp"
  fi
}

in_log() { grep -q -- "$2" "$logs/$1.log" || echo "no \"$2\" in ${logs##*/}/$1.log"; }
log_has() { local why; why=$(in_log "$@"); [ -z "$why" ] || { echo "$why"; return 1; }; }
exists() { [ -e "$1" ] || { echo "${1#"$work"/} missing"; return 1; }; }
absent() { [ ! -e "$1" ] || { echo "${1#"$work"/} exists"; return 1; }; }
same() { cmp -s "$1" "$2" || { echo "${1##*/} differs"; return 1; }; }
equals() { [ "$1" = "$2" ] || { echo "got \"$1\", expected \"$2\""; return 1; }; }
# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local limit=$(($1 * 10 * pace))
  shift
  for _ in $(seq "$limit"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  "$@"
}

merovex='C:\Program Files\Merovex'
hkcu_setup='HKCU\Software\Merovex'
uninstall_key="$software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Merovex"
uninstall_key_64='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Merovex'
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'

# --- a. the pages and the keyboard walk ---
new_scenario keys
drive keys keys.drive "$(distribution keys)"
for page in welcome readme folder; do keep_shot keys "$page"; done
check keys-readme-view log_has keys '^  RxSpeedButton7 button parent=Panel4'
check keys-folder-page log_has keys '^  Edit1 diredit parent=Panel2'
check keys-closed-on-options log_has keys '^exit stage 3$'
check keys-drive-question-box log_has keys '^retry box: caption=Merovex Setup icon=error '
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
check full-exit-status equals "$drive_status" 0
check full-folder-created exists "$install"
check full-unpacked-byte-exact-with-dates "$python" "$checks" unpacked "$full_dist/data.res" "$install" "$windows/mx_uninst.exe"
# new_in FOLDER: the names the installation added to the Windows folder's FOLDER.
new_in() { LC_ALL=C comm -13 <(LC_ALL=C ls "$template/drive_c/windows/$1") <(LC_ALL=C ls "$windows/$1") | tr '\n' ' '; }
check "full-only-unrar-in-$sysdir" equals "$(new_in "$sysdir")" "Unrar.dll "
check full-unrar-is-the-carried-library same "$windows/$sysdir/Unrar.dll" "$build/resources/libs/Unrar.dll"
check "full-$sysdir-libraries-untouched" same "$windows/$sysdir/secur32.dll" "$template/drive_c/windows/$sysdir/secur32.dll"
$wow64 && check full-nothing-new-in-64-bit-system32 equals "$(new_in system32)" ""
check full-no-win9x-system-folder-libraries absent "$windows/system/Unrar.dll"
check full-uninstaller-moved absent "$install/uninst.exe"
check full-windows-mx-ini "$python" "$checks" ini "$windows/mx.ini" MainForm Path "$merovex"
check full-uninstall-display-name equals "$(regval "$uninstall_key" DisplayName)" Merovex
check full-uninstall-string equals "$(regval "$uninstall_key" Uninstallstring)" 'C:\windows\mx_uninst.exe'
$wow64 && check full-uninstall-entry-not-in-64-bit-view equals "$(regval "$uninstall_key_64" DisplayName)" ""
# The system's own list of installed programs (what Programs and Features
# shows) reads both registry views on a 64-bit system.
listed() { as_wine_user timeout "$QUERY_LIMIT" "$WINE" uninstaller --list 2>/dev/null | tr -d '\r' | grep -q '|||Merovex$' ||
  echo "Merovex is not in the list of installed programs"; }
check full-in-installed-programs-list listed
check full-install-path equals "$(regval "$hkcu_setup" Install_Path)" "$merovex"
check full-gauge-steps "$python" "$checks" progress "$logs/full.log"
check full-scheme-2 "$python" "$checks" ini "$install/mx.ini" Global Init_scheme 2
# link_check NAME LINK TARGET: the link exists and points at TARGET from the install folder.
link_check() {
  local link=$2 target=$3 info
  if [ ! -f "$link" ]; then fail "$1" "${link#"$work"/} missing"; return; fi
  if ! command -v lnkinfo >/dev/null; then fail "$1" "lnkinfo is not installed: the link cannot be read"; return; fi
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
  printf 'an older uninstaller\r\n' >"$windows/mx_uninst.exe"
  rm -f "$windows/$sysdir/Unrar.dll"
  printf 'another unrar\r\n' >"$windows/$sysdir/UNRAR.DLL"
  cp "$windows/$sysdir/UNRAR.DLL" "$work/again/saved/UNRAR.DLL"
  "$WINESERVER" -p >/dev/null 2>&1
  drive again again.drive "$full_dist"
  check again-reached-options-page log_has again '^exit stage 3$'
  for file in "${settings[@]}"; do
    check "again-kept-${file##*/}" same "$install/$file" "$work/again/saved/${file//\//_}"
  done
  "$python" -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("readme.txt"))' \
    "$full_dist/data.res" >"$work/again/readme.txt"
  check again-readme-restored same "$install/readme.txt" "$work/again/readme.txt"
  "$python" -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("uninst.exe"))' \
    "$full_dist/data.res" >"$work/again/uninst.exe"
  check again-uninstaller-replaced same "$windows/mx_uninst.exe" "$work/again/uninst.exe"
  check again-dll-not-replaced same "$windows/$sysdir/UNRAR.DLL" "$work/again/saved/UNRAR.DLL"
  unrar_count=$(find "$windows/$sysdir" -maxdepth 1 -iname unrar.dll | wc -l)
  check again-dll-single-file equals "$unrar_count" 1
  # The kept settings files come last in the archive: the gauge still ends full.
  check again-gauge-steps "$python" "$checks" progress "$logs/again.log"
  stop_wine
else
  fail again-prepared "the first installation left no mx.exe"
fi
rm -rf "$work/full/prefix" "$work/keys/prefix"

# --- c2. the scheme boxes by the space bar, real key presses ---
new_scenario space
drive space space.drive "$(distribution space)"
check space-on-selected-keeps-it "$python" "$checks" scheme "$logs/space.log" space-on-selected 2
check space-on-unselected-selects-it "$python" "$checks" scheme "$logs/space.log" space-on-unselected 2
check space-twice-keeps-one "$python" "$checks" scheme "$logs/space.log" space-twice 3
check space-reached-finished-page log_has space '^exit stage 1000$'
check space-scheme-written "$python" "$checks" ini "$(unixpath "$merovex")/mx.ini" Global Init_scheme 3
stop_wine
rm -rf "$work/space/prefix"

# --- c3. no Programs folder in the registry: Next on the options page reports it ---
new_scenario no-programs
timeout "$QUERY_LIMIT" "$WINE" reg add "$shell_folders" /v Programs /d "" /f >/dev/null 2>&1
drive no-programs no-programs.drive "$(distribution no-programs)"
check no-programs-value-empty equals "$(regval "$shell_folders" Programs)" ""
check no-programs-message equals "$(sed -n 's/^box: //p' "$logs/no-programs.log" | head -n 1)" "I/O error 123."
check no-programs-finished-page log_has no-programs '^exit stage 1000$'
check no-programs-no-scheme absent "$(unixpath "$merovex")/mx.ini"
check no-programs-no-stray-folder absent "$(unixpath "$merovex")/Merovex"
stop_wine
rm -rf "$work/no-programs/prefix"

# --- c4. a data.res written by Python's zipfile: folder entries known by their
# name only (no folder attribute), an empty folder, one name in UTF-8 ---
new_scenario python-made
python_dist=$(distribution python-made)
"$python" "$checks" remade "$dist/data.res" "$python_dist/data.res"
drive python-made again.drive "$python_dist"
python_install=$(unixpath "$merovex")
check python-made-reached-options-page log_has python-made '^exit stage 3$'
check python-made-unpacked-byte-exact-with-dates "$python" "$checks" unpacked "$python_dist/data.res" "$python_install" \
  "$(unixpath 'C:\windows')/mx_uninst.exe"
check python-made-empty-folder-made test -d "$python_install/Extras"
check python-made-utf8-name-on-disk exists "$python_install/Docs/Gr$(printf '\303\274\303\237')e.txt"
stop_wine
rm -rf "$work/python-made/prefix"

# --- d. failures ---
new_scenario bad-folder
drive bad-folder bad-folder.drive "$(distribution bad-folder)"
box=$(sed -n 's/^box: //p' "$logs/bad-folder.log" | head -n 1)
io_text() { case "$1" in "Invalid filename." | "File not found.") return 0 ;; *) echo "box said \"$1\"" && return 1 ;; esac; }
check bad-folder-io-message io_text "$box"
check bad-folder-install-path equals "$(regval "$hkcu_setup" Install_Path)" 'C:\Apps\Tools\Merovex'
check bad-folder-no-mx-ini absent "$(unixpath 'C:\windows\mx.ini')"
check bad-folder-no-unrar absent "$(unixpath 'C:\windows')/$sysdir/Unrar.dll"
check bad-folder-no-folder absent "$(unixpath 'C:\Apps')"
stop_wine
rm -rf "$work/bad-folder/prefix"

new_scenario no-archive
drive no-archive no-archive.drive "$(distribution no-archive Music.wav)"
box=$(sed -n 's/^box: //p' "$logs/no-archive.log" | head -n 1)
no_archive_dist=$(winpath "$work/no-archive/dist")
check no-archive-message equals "$box" "Cannot find the archive $no_archive_dist\\data.res. Nothing was changed."
check no-archive-no-mx-ini absent "$(unixpath 'C:\windows\mx.ini')"
check no-archive-no-unrar absent "$(unixpath 'C:\windows')/$sysdir/Unrar.dll"
stop_wine
rm -rf "$work/no-archive/prefix"

# --- e. faults: each run reports its failure, Escape still closes the window,
# and the next run on the same prefix, with the fault gone, installs fully ---
# box_text NAME [N]: the Nth message box the run answered.
box_text() { sed -n 's/^box: //p' "$logs/$1.log" | sed -n "${2:-1}p"; }
# closed_by_escape NAME: Escape after the report ended the run on the folder page.
closed_by_escape() {
  if grep -q '^state escape-ignored' "$logs/$1.log"; then echo "Escape did not close the window"; return 1; fi
  log_has "$1" '^exit stage 2$'
}
no_files() {
  local found
  found=$(find "$1" -type f 2>/dev/null | head -n 3)
  [ -z "$found" ] || { echo "files left: ${found//$work\//}"; return 1; }
}
# recovery NAME DIST INSTALL: a second run on the prefix, Enter, Enter, ends
# on the options page with every file of DIST/data.res in INSTALL.
recovery() {
  local name=$1 folder=$2 install=$3
  as_wine_user "$WINESERVER" -p >/dev/null 2>&1
  drive "$name" again.drive "$folder"
  check "$name-reached-options-page" log_has "$name" '^exit stage 3$'
  check "$name-unpacked" "$python" "$checks" unpacked "$folder/data.res" "$install" "$(unixpath 'C:\windows')/mx_uninst.exe"
  check "$name-registered" equals "$(regval "$uninstall_key" Uninstallstring)" 'C:\windows\mx_uninst.exe'
}

# A folder on a location the user may not write. Install twice in the same
# window: both report it and nothing is created; the next run gets the folder
# from the registry and installs once the location is writable.
if why=$(ordinary_user); then
  new_scenario read-only user
  folder=$(distribution read-only)
  locked=$(unixpath 'C:\Locked')
  mkdir "$locked"
  [ ${#run_as[@]} -eq 0 ] || chown "$e2e_user:" "$locked"
  chmod 555 "$locked"
  drive read-only read-only.drive "$folder"
  check read-only-message equals "$(box_text read-only)" "File access denied."
  check read-only-message-again equals "$(box_text read-only 2)" "File access denied."
  check read-only-escape-closes closed_by_escape read-only
  check read-only-exit-status equals "$drive_status" 1
  check read-only-nothing-created absent "$locked/Merovex"
  stop_wine
  chmod 755 "$locked"
  recovery read-only-next "$folder" "$locked/Merovex"
  check read-only-next-same-folder log_has read-only-next '^state folder .* folder=C:\\Locked\\Merovex$'
  stop_wine
  rm -rf "$work/read-only/prefix"
else
  fail read-only-user "no ordinary user to run Wine as: $why"
fi

# data.res cut short: found before anything is written, and named.
for how in half after-first; do
  new_scenario "cut-$how"
  folder=$(distribution "cut-$how" Music.wav)
  why=$("$python" "$checks" cut "$dist/data.res" "$folder/data.res" "$how") || fail "cut-$how-archive" "$why"
  drive "cut-$how" fault-escape.drive "$folder"
  check "cut-$how-message" equals "$(box_text "cut-$how" | sed 's/ (.*)//')" \
    "The archive $(winpath "$folder")\\data.res is damaged. Nothing was changed."
  check "cut-$how-escape-closes" closed_by_escape "cut-$how"
  check "cut-$how-nothing-unpacked" no_files "$(unixpath "$merovex")"
  stop_wine
  rm -rf "$work/cut-$how/prefix"
done

# Cut inside the second entry with the directory kept: the first entry (the
# uninstaller) unpacks, the rest cannot. That must not end on the options page.
new_scenario cut-in-second
folder=$(distribution cut-in-second Music.wav)
why=$("$python" "$checks" cut "$dist/data.res" "$folder/data.res" in-second) || fail cut-in-second-archive "$why"
drive cut-in-second fault-escape.drive "$folder"
check cut-in-second-reported log_has cut-in-second '^box: .'
check cut-in-second-escape-closes closed_by_escape cut-in-second
stop_wine
cp "$dist/data.res" "$folder/data.res"
recovery cut-in-second-next "$folder" "$(unixpath "$merovex")"
stop_wine
rm -rf "$work/cut-in-second/prefix"

# An uninstall entry, or the whole list of installed programs, that may only be
# read (HKEY_LOCAL_MACHINE closed to the user): the installation stops when it
# registers the uninstaller and writes nothing elsewhere. The lock lives in the
# wineserver only, so the next run finds the key writable.
for locked_what in key list; do
  name=locked-$locked_what
  new_scenario "$name"
  folder=$(distribution "$name")
  drive "$name" "$name.drive" "$folder"
  check "$name-locked" log_has "$name" '^locked HKLM'
  check "$name-message" equals "$(box_text "$name")" "Failed to create key Merovex."
  check "$name-escape-closes" closed_by_escape "$name"
  check "$name-nothing-registered" equals "$(regval "$uninstall_key" DisplayName)" ""
  check "$name-root-untouched" equals "$(regval 'HKLM' DisplayName)" ""
  stop_wine
  recovery "$name-next" "$folder" "$(unixpath "$merovex")"
  stop_wine
  rm -rf "$work/$name/prefix"
done

# --- g. without the window: mx_setup.exe /S, and what each failure leaves ---
# silent NAME DIST ARG...: the real program run with ARG from DIST, its exit
# status in silent_status.
silent() {
  local name=$1 folder=$2
  shift 2
  silent_status=0
  (cd "$folder" && as_wine_user timeout "$RUN_LIMIT" "$WINE" mx_setup.exe "$@" >"$logs/$name.wine.txt" 2>&1) ||
    silent_status=$?
}
# installation_state FOLDER: every file of the installation in FOLDER and in
# the Windows folder that it touches, with the uninstall entry's values.
installation_state() {
  local folder=$1
  (cd "$folder" 2>/dev/null && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
  sha256sum "$(unixpath 'C:\windows')/mx_uninst.exe" "$(unixpath 'C:\windows')/mx.ini" 2>&1 | sed "s|$work||"
  as_wine_user timeout "$QUERY_LIMIT" "$WINE" reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | LC_ALL=C sort
}
# log_line FILE TEXT: the log holds a line with TEXT.
log_line() { grep -qF -- "$2" "$1" 2>/dev/null || echo "no \"$2\" in ${1##*/}: $(tr -d '\r' <"$1" 2>/dev/null | tr '\n' '|')"; }
in_file() { local why; why=$(log_line "$@"); [ -z "$why" ] || { echo "$why"; return 1; }; }
same_state() { [ "$1" = "$2" ] || { diff <(echo "$1") <(echo "$2") | head -n 4 | tr '\n' ' '; return 1; }; }

check manifest-in-built-program "$python" "$checks" manifest "$dist/mx_setup.exe"

new_scenario silent
silent_dist=$(distribution silent)
silent_folder='C:\Program Files\Merovex Silent'
silent_install=$(unixpath "$silent_folder")
silent_log() { winpath "$work/silent/$1.log"; }
silent silent "$silent_dist" /S "/LOG=$(silent_log first)" "/D=$silent_folder"
check silent-status equals "$silent_status" 0
check silent-log in_file "$work/silent/first.log" "Exit status 0"
check silent-unpacked "$python" "$checks" unpacked "$silent_dist/data.res" "$silent_install" "$(unixpath 'C:\windows')/mx_uninst.exe"
check silent-install-path equals "$(regval "$hkcu_setup" Install_Path)" "$silent_folder"
check silent-start-menu-link exists "$(unixpath "$(regval "$shell_folders" Programs)")/Merovex/Merovex.lnk"
check silent-scheme "$python" "$checks" ini "$silent_install/mx.ini" Global Init_scheme 5
# The uninstall entry as the list of installed programs and winget read it.
check silent-display-version equals "$(regval "$uninstall_key" DisplayVersion)" 1.80
check silent-publisher equals "$(regval "$uninstall_key" Publisher)" Merovex
check silent-display-icon equals "$(regval "$uninstall_key" DisplayIcon)" "$silent_folder\\mx.exe"
check silent-install-location equals "$(regval "$uninstall_key" InstallLocation)" "$silent_folder"
check silent-no-modify equals "$(regval "$uninstall_key" NoModify)" 0x1
check silent-no-repair equals "$(regval "$uninstall_key" NoRepair)" 0x1
# What the archive unpacks to, in KB.
unpacked_kb() { "$python" -c 'import sys, zipfile; print((sum(e.file_size for e in zipfile.ZipFile(sys.argv[1]).infolist()) + 1023) // 1024)' "$1"; }
size_kb=$(unpacked_kb "$silent_dist/data.res")
check silent-estimated-size equals "$(regval "$uninstall_key" EstimatedSize)" "$(printf '0x%x' "$size_kb")"
before=$(installation_state "$silent_install")

# The product's file held open by another program: nothing changes, and why.
(cd "$silent_install" && as_wine_user "$WINE" "$build/tests/wine/mx_hold_file.exe" mx.exe 60 \
  >"$work/silent/holder.txt" 2>&1) &
holder_pid=$!
holding() { grep -q held "$work/silent/holder.txt"; }
if wait_for 30 holding; then
  silent silent-in-use "$silent_dist" /S "/LOG=$(silent_log in-use)" "/D=$silent_folder"
  check silent-in-use-status equals "$silent_status" 5
  check silent-in-use-log in_file "$work/silent/in-use.log" "mx.exe is in use"
  check silent-in-use-unchanged same_state "$(installation_state "$silent_install")" "$before"
else
  fail silent-in-use-held "the holder could not open mx.exe: $(cat "$work/silent/holder.txt")"
fi
kill "$holder_pid" 2>/dev/null
stop_wine
wait "$holder_pid" 2>/dev/null
as_wine_user "$WINESERVER" -p >/dev/null 2>&1

# A damaged data.res over the installation: found before anything is written.
for how in half flip; do
  damaged=$(distribution "silent-$how" Music.wav)
  if [ "$how" = flip ]; then
    why=$("$python" "$checks" flip "$dist/data.res" "$damaged/data.res") || fail "silent-$how-archive" "$why"
  else
    why=$("$python" "$checks" cut "$dist/data.res" "$damaged/data.res" half) || fail "silent-$how-archive" "$why"
  fi
  silent "silent-$how" "$damaged" /S "/LOG=$(silent_log "$how")" "/D=$silent_folder"
  check "silent-$how-status" equals "$silent_status" 3
  check "silent-$how-log" in_file "$work/silent/$how.log" "data.res is damaged"
  check "silent-$how-unchanged" same_state "$(installation_state "$silent_install")" "$before"
done
stop_wine
rm -rf "$work/silent/prefix"

# A folder the user may not write, without the window.
if why=$(ordinary_user); then
  new_scenario silent-read-only user
  folder=$(distribution silent-read-only)
  locked=$(unixpath 'C:\Locked')
  mkdir "$locked"
  [ ${#run_as[@]} -eq 0 ] || chown "$e2e_user:" "$locked"
  chmod 555 "$locked"
  silent silent-read-only "$folder" /S "/LOG=$(winpath "$work/silent-read-only/setup.log")" '/D=C:\Locked\Merovex'
  check silent-read-only-status equals "$silent_status" 1
  check silent-read-only-log in_file "$work/silent-read-only/setup.log" "Error: File access denied."
  check silent-read-only-nothing-created absent "$locked/Merovex"
  check silent-read-only-no-mx-ini absent "$(unixpath 'C:\windows\mx.ini')"
  check silent-read-only-no-unrar absent "$(unixpath 'C:\windows')/$sysdir/Unrar.dll"
  stop_wine
  rm -rf "$work/silent-read-only/prefix"
else
  fail silent-read-only-user "no ordinary user to run Wine as: $why"
fi

# A full drive: a small tmpfs as drive D:. A first installation that does not
# fit leaves nothing; a reinstall onto a drive filled up since leaves the
# earlier installation as it was.
new_scenario full-drive
folder=$(distribution full-drive)
drive_d=$work/full-drive/d
mkdir -p "$drive_d"
need_kb=$(unpacked_kb "$folder/data.res")
if mount -t tmpfs -o "size=$((need_kb * 4 + 256))k" tmpfs "$drive_d" 2>"$logs/full-drive-mount.txt"; then
  mounts+=("$drive_d")
  chmod 777 "$drive_d"
  ln -sfn "$drive_d" "$WINEPREFIX/dosdevices/d:"
  # fill_to KB: a filler file leaves about KB free on the drive.
  fill_to() {
    local avail
    avail=$(df -k --output=avail "$drive_d" | tail -n 1)
    rm -f "$drive_d/filler"
    [ "$avail" -gt "$1" ] && head -c $(((avail - $1) * 1024)) /dev/zero >"$drive_d/filler" 2>/dev/null
    return 0
  }
  fill_to $((need_kb / 2))
  silent full-drive-first "$folder" /S "/LOG=$(winpath "$work/full-drive/first.log")" '/D=D:\Merovex'
  check full-drive-first-status equals "$silent_status" 4
  check full-drive-first-log in_file "$work/full-drive/first.log" "Not enough disk space for D:\\Merovex"
  check full-drive-first-leaves-nothing equals "$(ls -A "$drive_d")" filler
  check full-drive-first-no-mx-ini absent "$(unixpath 'C:\windows\mx.ini')"
  rm -f "$drive_d/filler"
  silent full-drive-fits "$folder" /S '/D=D:\Merovex'
  check full-drive-fits-status equals "$silent_status" 0
  before=$(installation_state "$drive_d/Merovex")
  fill_to $((need_kb / 2))
  silent full-drive-again "$folder" /S "/LOG=$(winpath "$work/full-drive/again.log")" '/D=D:\Merovex'
  check full-drive-again-status equals "$silent_status" 4
  check full-drive-again-unchanged same_state "$(installation_state "$drive_d/Merovex")" "$before"
else
  fail full-drive-mount "no tmpfs could be mounted as the full drive: $(head -c 200 "$logs/full-drive-mount.txt")"
fi
stop_wine
rm -rf "$work/full-drive/prefix"

# --- f. the real program, driven from outside through the X server ---
new_scenario xdotool
if command -v xdotool >/dev/null; then
  folder=$(distribution xdotool)
  (cd "$folder" && exec timeout "$RUN_LIMIT" "$WINE" mx_setup.exe >"$logs/xdotool.wine.txt" 2>&1) &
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
  # The emulated 32-bit prefix on a busy machine has taken over 20 s to show it.
  if ! wait_for 60 titled; then
    fail xdotool-window "no window titled Merovex v1.80 within 60 s"
  else
    pass xdotool-window
    sleep 1
    # A second copy brings the first to the front and ends at once.
    silent xdotool-second "$folder"
    check xdotool-second-copy-status equals "$silent_status" 6
    check xdotool-first-copy-still-runs kill -0 "$setup_pid"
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
