#!/usr/bin/env bash
# Installs the programs into a temporary prefix as "cmake --install" does for an
# administrator, and opens a launch file the way a desktop does, against the stand-in course
# server on a virtual X server:
#   - the files lie where the desktop looks for them; the programs' folder holds the web view
#     module beside the programs, bin/ links to them;
#   - the installed program answers --version without a window;
#   - the desktop knows the launch file's type (by its extension, and by its first bytes when
#     it has none) and names maruclass as its application (xdg-mime);
#   - xdg-open of the launch file starts the installed maruclass, which reads maruclass.ini
#     from the prefix's configuration folder (etc/maruclass), fetches the saved answer from
#     the server and paints its window, which carries the program's icon (_NET_WM_ICON).
# xdg-open is tried as GNOME opens files (gio) and as a desktop without its own opener does
# (xdg-utils with the shared MIME database), each where the tools are there.
#
#   install_check.sh BUILD_DIR COURSESERVER [--keep]
#
# Exit status: 0 passed, 1 failed, 77 skipped because a program it needs is missing. --keep
# leaves the work folder (prefix, logs) in place.

# The clean-up is called by the trap.
# shellcheck disable=SC2317
set -uo pipefail

SKIP=77
BUILD=${1:?usage: install_check.sh BUILD_DIR COURSESERVER [--keep]}
SERVER=${2:?usage: install_check.sh BUILD_DIR COURSESERVER [--keep]}
KEEP=${3:-}
PUPIL=20260001
APP_ID=kr.co.maruclass.maruclass
TYPE=application/x-maruclass-launch

skip() {
  echo "SKIPPED: $*"
  exit $SKIP
}
for p in cmake Xvfb xdg-open xdg-mime xprop xdotool update-mime-database update-desktop-database; do
  command -v "$p" > /dev/null || skip "$p is missing"
done
OPENERS=()
command -v gio > /dev/null && OPENERS+=(gnome)
command -v mimetype > /dev/null && OPENERS+=(generic)
((${#OPENERS[@]})) || skip "neither gio nor mimetype is there to tell a file's type"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/maruclass-install.XXXXXX")
PREFIX="$WORK/학교PC"
FAILED=0
SERVER_PID='' XVFB_PID='' APP_PIDS=''
cleanup() {
  local pid
  for pid in $APP_PIDS $SERVER_PID $XVFB_PID; do
    kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  done
  if [ "$KEEP" = --keep ]; then echo "work folder: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  FAILED=1
}
check() { # what command...: fails with what unless the command succeeds
  local what=$1
  shift
  "$@" || fail "$what"
}
# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# --- install ---------------------------------------------------------------------------------
if ! cmake --install "$BUILD" --prefix "$PREFIX" > "$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"
  echo "FAILED: cmake --install"
  exit 1
fi
for f in lib/maruclass/maruclass lib/maruclass/Geulmaru_Update bin/maru \
  "share/applications/$APP_ID.desktop" "share/icons/hicolor/scalable/apps/$APP_ID.svg" \
  "share/metainfo/$APP_ID.metainfo.xml" share/mime/packages/maruclass.xml \
  share/doc/maruclass/maruclass.ini.example; do
  check "$f is not installed" test -f "$PREFIX/$f"
done
if [ -f "$BUILD/bin/libmaru_webview.so" ]; then
  check "the web view module is not beside the programs" test -f "$PREFIX/lib/maruclass/libmaru_webview.so"
fi
for p in maruclass Geulmaru_Update; do
  check "bin/$p does not lead to lib/maruclass/$p" \
    test "$(readlink -f "$PREFIX/bin/$p")" = "$(readlink -f "$PREFIX/lib/maruclass/$p")"
done
VERSION=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$PREFIX/bin/maruclass" --version 2>&1)
check "--version of the installed program: $VERSION" grep -q '^maruclass [0-9]' <<< "$VERSION"

# --- the course server and the configuration --------------------------------------------------
"$SERVER" --seed --port 0 --port-file "$WORK/port" --log > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
wait_for 100 test -s "$WORK/port" || { cat "$WORK/server.log"; echo "FAILED: the course server did not start"; exit 1; }
URL="http://127.0.0.1:$(cat "$WORK/port")"
mkdir -p "$PREFIX/etc/maruclass"
printf '[CONFIG]\r\nURL=%s\r\n' "$(printf '%s' "$URL" | base64 -w0)" > "$PREFIX/etc/maruclass/maruclass.ini"

# A pupil's launch file with the saved answer to load, as the course's web site writes it.
mkdir -p "$WORK/내려받기"
LAUNCH="$WORK/내려받기/숙제 01.maru"
fields=(S001 "$PUPIL" demo 1 "LK-START-$PUPIL" "$URL/answers/$PUPIL.xml" 1 "install check" 0 0)
(IFS=$'\x03'; printf '%s' "${fields[*]}") > "$LAUNCH"
cp "$LAUNCH" "$WORK/내려받기/숙제 02" # the same, saved without its extension
printf 'not yet written' > "$WORK/내려받기/빈 숙제.maru" # known by its extension alone

# --- a desktop session: its own folders, the prefix's share/ in the data folders ------------------
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_DIRS="$PREFIX/share:/usr/local/share:/usr/share" XDG_CONFIG_DIRS=/etc/xdg
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY QT_QPA_PLATFORM
export MARU_FIRST_PAINT=1 # the program says when its window is painted

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$WORK/display" > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
wait_for 100 test -s "$WORK/display" || { echo "FAILED: Xvfb did not start"; exit 1; }
DISPLAY=":$(cat "$WORK/display")"
export DISPLAY

# --- what the desktop knows ---------------------------------------------------------------------
# (Each query takes a while: one of each.)
d=$(xdg-mime query default "$TYPE" 2>&1)
check "the application of $TYPE: $d" test "$d" = "$APP_ID.desktop"
[ "${OPENERS[0]}" = gnome ] && export XDG_CURRENT_DESKTOP=GNOME
for f in "숙제 02" "빈 숙제.maru"; do
  t=$(xdg-mime query filetype "$WORK/내려받기/$f" 2>&1)
  check "(${OPENERS[0]}) the type of $f: $t" test "$t" = "$TYPE"
done

# --- xdg-open starts the installed program on the launch file ------------------------------------
answers_served() { grep -c "^GET /answers/$PUPIL.xml 200$" "$WORK/server.log"; }
for opener in "${OPENERS[@]}"; do
  if [ "$opener" = gnome ]; then export XDG_CURRENT_DESKTOP=GNOME; else unset XDG_CURRENT_DESKTOP; fi
  before=$(answers_served)
  xdg-open "$LAUNCH" > "$WORK/open-$opener.log" 2>&1 &
  OPEN_PID=$!
  APP_PIDS="$APP_PIDS $OPEN_PID"
  if ! wait_for 300 grep -q '^first paint$' "$WORK/open-$opener.log"; then
    fail "($opener) xdg-open did not bring up the program's window"
    cat "$WORK/open-$opener.log"
    continue
  fi
  check "($opener) the saved answer was not fetched from the configured server" \
    test "$(answers_served)" -gt "$before"
  win=$(xdotool search --onlyvisible --classname '^maruclass$' 2> /dev/null | head -1)
  if [ -z "$win" ]; then
    fail "($opener) no window of maruclass"
  else
    pid=$(xdotool getwindowpid "$win" 2> /dev/null)
    APP_PIDS="$APP_PIDS $pid"
    check "($opener) the window started from $(readlink -f "/proc/$pid/exe" 2>&1)" \
      test "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$PREFIX/lib/maruclass/maruclass")"
    check "($opener) the window has no icon" bash -c "xprop -id '$win' _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL) = '"
    kill "$pid" 2> /dev/null
    wait_for 50 bash -c "! kill -0 '$pid' 2> /dev/null"
  fi
  kill "$OPEN_PID" 2> /dev/null
  wait "$OPEN_PID" 2> /dev/null
done

if ((FAILED)); then
  echo "--- server log"
  cat "$WORK/server.log"
  exit 1
fi
echo "PASSED: installed into a prefix, the launch file opens the installed program (${OPENERS[*]})"
exit 0
