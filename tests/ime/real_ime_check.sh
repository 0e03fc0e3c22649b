#!/usr/bin/env bash
# Types Korean through a real input method into the answer editor and the teacher's text boxes,
# with real key presses on a virtual X server, and checks that every syllable lands exactly once.
#
#   real_ime_check.sh GRIDHOST ibus|fcitx5 [--keep]
#
# GRIDHOST is the gridhost tool; it runs with --editor --report (the answer editor under a title
# box, saving to a course server inside the tool, reporting grid text, saves and click points
# on stdout), then with --teacher --report (the teacher's workspace: 총평, 첨삭지도 and the text
# dialog of a mark). The keys are those of the Korean 2-set layout: 가 = r k, 나 = s k, 다 = e k,
# 라 = f k, 마 = a k, 바 = q k. Every case leaves a syllable composing (in the grid, the title box,
# the blank sheet, a comment or the text dialog) and then acts: a key, a click on a cell, a
# button, another text box.
#
# Exit status: 0 all cases passed, 1 a syllable was doubled or lost (or the run broke),
# 77 skipped because a program or package it needs is missing. --keep leaves the work folder
# (reports and logs) in place. REAL_IME_CASES="title_to_grid ..." runs only the cases named;
# REAL_IME_TRACE=1 writes every input-method event and focus change to gridhost.err there.

# The cases and the clean-up are called by name (case_$c, trap).
# shellcheck disable=SC2317
set -uo pipefail

SKIP=77
GRIDHOST=${1:?usage: real_ime_check.sh GRIDHOST ibus|fcitx5 [--keep]}
IM=${2:?usage: real_ime_check.sh GRIDHOST ibus|fcitx5 [--keep]}
KEEP=${3:-}
SELF=$(readlink -f "$0")

skip() {
  echo "SKIPPED ($IM): $*"
  exit $SKIP
}

# ---------------------------------------------------------------------------------------------
# Inside the D-Bus session: start the input method, run the cases.
if [ "${REAL_IME_INNER:-}" = 1 ]; then
  WORK=$REAL_IME_WORK
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache
  export XDG_DATA_HOME=$WORK/home/.local/share XDG_RUNTIME_DIR=$WORK/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
  unset QT_IM_MODULES XMODIFIERS GTK_IM_MODULE

  DAEMON_PID=
  APP_PID=
  OTHER_PID=
  stop_app() {
    local pid
    for pid in $APP_PID $OTHER_PID; do
      kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    done
    APP_PID='' OTHER_PID=''
  }
  stop_all() {
    stop_app
    [ -n "$DAEMON_PID" ] && kill "$DAEMON_PID" 2> /dev/null && wait "$DAEMON_PID" 2> /dev/null
  }
  trap stop_all EXIT

  name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
  }

  case $IM in
    ibus)
      export QT_IM_MODULE=ibus GSETTINGS_BACKEND=keyfile
      # Hangul mode from the start, so that no toggle key is needed.
      mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
      cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'EOF'
[org/freedesktop/ibus/engine/hangul]
initial-input-mode='hangul'

[desktop/ibus/general]
preload-engines=['hangul']
EOF
      ibus-daemon --panel=disable --emoji-extension=disable --replace > "$WORK/daemon.log" 2>&1 &
      DAEMON_PID=$!
      engine=
      for _ in $(seq 100); do
        ibus engine hangul 2> /dev/null && engine=hangul && break
        sleep 0.1
      done
      [ -n "$engine" ] || { echo "ibus did not take the hangul engine"; cat "$WORK/daemon.log"; exit 1; }
      ;;
    fcitx5)
      export QT_IM_MODULE=fcitx
      # One group with hangul only, active in every new input context.
      mkdir -p "$XDG_CONFIG_HOME/fcitx5"
      cat > "$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=hangul

[Groups/0/Items/0]
Name=hangul
Layout=

[GroupOrder]
0=Default
EOF
      cat > "$XDG_CONFIG_HOME/fcitx5/config" <<'EOF'
[Behavior]
ActiveByDefault=True
ShareInputState=All
EOF
      fcitx5 --disable=all --enable=hangul,keyboard,dbus,dbusfrontend,xcb > "$WORK/daemon.log" 2>&1 &
      DAEMON_PID=$!
      for _ in $(seq 100); do name_owned org.fcitx.Fcitx5 && break; sleep 0.1; done
      name_owned org.fcitx.Fcitx5 || { echo "fcitx5 did not start"; cat "$WORK/daemon.log"; exit 1; }
      ;;
  esac

  OUT=$WORK/gridhost.out
  FROM=1 # the first report line of the running case
  since() { tail -n +"$FROM" "$OUT"; }
  # Waits until a report line of the running case matches the pattern (extended regex).
  wait_for() {
    local pattern=$1 tries=${2:-100}
    for _ in $(seq "$tries"); do
      since | grep -qE "$pattern" && return 0
      sleep 0.05
    done
    echo "    timed out waiting for /$pattern/"
    return 1
  }
  count() { since | grep -cE "$1"; }
  point() { grep -m1 "^at $1 " "$OUT" | cut -d' ' -f3,4; }
  click() {
    local xy
    xy=$(point "$1")
    # shellcheck disable=SC2086
    timeout 5 xdotool mousemove $xy click 1
  }
  keys() { timeout 10 xdotool key --delay 60 "$@"; }
  # Time for the copies an input method sends after a syllable was finished (ibus: a few
  # milliseconds after the program reset it).
  settle() { sleep 0.4; }

  # One tool for all cases; its commands come through a pipe that stays open.
  mkfifo "$WORK/commands"
  exec 4<> "$WORK/commands"
  command_app() { echo "$1" >&4; }

  # start_app --editor | --teacher
  start_app() {
    FROM=1
    "$GRIDHOST" "$1" --report ${REAL_IME_TRACE:+--trace} < "$WORK/commands" > "$OUT" 2> "$WORK/gridhost.err" &
    APP_PID=$!
    wait_for '^ready$' 300 || return 1
    WID=$(timeout 5 xdotool search --sync --onlyvisible --name '^gridhost$' | head -1)
    focus_app || return 1
    # The input method takes the keys once its input context is there: ㄱ must be composed
    # (then erased again, leaving nothing). ibus gives a new input context its default engine
    # until told otherwise.
    for _ in $(seq 20); do
      [ "$IM" = ibus ] && ibus engine hangul
      keys r
      if wait_for '^composing ㄱ$' 6 > /dev/null; then
        keys BackSpace
        wait_for '^composing $' || return 1
        return 0
      fi
      keys BackSpace
      sleep 0.1
    done
    echo "    the input method never composed"
    return 1
  }
  focus_app() { timeout 5 xdotool windowfocus --sync "$WID"; }

  # A fresh answer for the next case.
  begin_case() {
    FROM=$(($(wc -l < "$OUT") + 1))
    command_app reset
    wait_for '^reset$' || return 1
    FROM=$(($(wc -l < "$OUT") + 1))
  }

  # Checks the case's outcome: the grid's text, the title, the blank sheet's text, what was
  # saved and printed.
  check_case() {
    local expected_grid=$1 expected_title=${2:-제목} expected_blank=${3:-}
    local ok=0 grid title blank line
    command_app dump
    wait_for '^dump ' || return 1
    grid=$(since | grep -m1 '^dump ' | cut -d' ' -f2-)
    title=$(grep '^title ' "$OUT" | tail -1 | cut -d' ' -f2-)
    blank=$(since | grep '^blank ' | tail -1 | cut -d' ' -f2-)
    if [ "$grid" != "$expected_grid" ]; then
      echo "    grid: '$grid', expected '$expected_grid'"
      ok=1
    fi
    if [ "$title" != "$expected_title" ]; then
      echo "    title: '$title', expected '$expected_title'"
      ok=1
    fi
    if [ "$blank" != "$expected_blank" ]; then
      echo "    blank sheet: '$blank', expected '$expected_blank'"
      ok=1
    fi
    while read -r line; do
      if [ "$line" != "saved $expected_grid" ] && [ "$line" != "printed $expected_grid" ]; then
        echo "    $line, expected '$expected_grid'"
        ok=1
      fi
    done < <(since | grep -E '^(saved|printed) ')
    if since | grep -q '^error '; then
      since | grep '^error ' | sed 's/^/    /'
      ok=1
    fi
    return "$ok"
  }

  type_ganada() {
    keys r k s k e k && wait_for '^composing 다$'
  }

  case_typing() {
    type_ganada || return 1
    keys space
    wait_for '^grid 가나다$' || return 1
    settle
    check_case 가나다
  }
  case_click_cell() {
    type_ganada || return 1
    click cell
    settle
    keys f k space
    wait_for '^grid 가나다라$' || return 1
    settle
    check_case 가나다라
  }
  wait_count() {
    for _ in $(seq 100); do
      [ "$(count "$1")" -ge "$2" ] && return 0
      sleep 0.05
    done
    echo "    no ${2}. line /$1/"
    return 1
  }
  case_save_twice() {
    type_ganada || return 1
    click save
    wait_count '^saved ' 1 || return 1
    settle
    click save
    wait_count '^saved ' 2 || return 1
    check_case 가나다
  }
  # The last keys and the click on 임시저장 reach the program at once: the input method still
  # works on the keys when the click arrives. Nothing typed before the click may be lost,
  # doubled or saved half-composed.
  case_keys_then_save_at_once() {
    local xy i want="" got ok=0
    xy=$(point save)
    # shellcheck disable=SC2086
    timeout 5 xdotool mousemove $xy
    for i in 1 2 3; do
      keys r k s k || return 1
      wait_for '^composing 나$' || return 1
      # shellcheck disable=SC2086
      timeout 10 xdotool key --delay 1 e k f k click 1
      wait_count '^saved ' "$i" || return 1
      want+="가나다라"
      got=$(since | grep '^saved ' | sed -n "${i}p")
      [ "$got" = "saved $want" ] || { echo "    save $i: '$got', expected 'saved $want'"; ok=1; }
      settle
      # a blank cell between the words (the grid's text leaves blanks out)
      keys space
    done
    settle
    command_app dump
    wait_for '^dump ' || return 1
    got=$(since | grep -m1 '^dump ' | cut -d' ' -f2-)
    [ "$got" = "$want" ] || { echo "    grid: '$got', expected '$want'"; ok=1; }
    return "$ok"
  }
  case_title_box() {
    type_ganada || return 1
    click title
    settle
    keys End f k space
    wait_for '^title 제목라 $'
    settle
    check_case 가나다 "제목라 "
  }
  # Composed in the blank sheet, then a click into the title box, and back: each syllable stays
  # where it was composed.
  case_blank_and_title() {
    click blank
    settle
    click memo
    keys r k s k e k
    wait_for '^blank 가나$' || return 1
    click title
    settle
    keys End f k space
    wait_for '^title 제목라 $' || return 1
    keys a k
    click memo
    settle
    keys End q k space
    wait_for '^blank 가나다바 $' || return 1
    settle
    check_case "" "제목라 마" "가나다바 "
  }
  # Composed in the title box, then a click into the grid: the syllable stays in the title.
  case_title_to_grid() {
    keys r k s k space
    wait_for '^grid 가나$' || return 1
    click title
    settle
    keys End space e k
    wait_for '^title 제목 $' || return 1
    click cell
    settle
    keys f k space
    wait_for '^grid 가나라$' || return 1
    settle
    check_case 가나라 "제목 다"
  }
  case_sheet_and_print() {
    type_ganada || return 1
    click blank
    settle
    click grid
    settle
    click print
    wait_for '^printed ' || return 1
    check_case 가나다
  }
  case_deactivation() {
    type_ganada || return 1
    xmessage -geometry +600+650 "another window" > /dev/null 2>&1 &
    OTHER_PID=$!
    local other
    other=$(timeout 5 xdotool search --sync --onlyvisible --name '^xmessage$' | head -1)
    timeout 5 xdotool windowfocus --sync "$other" || return 1
    settle
    focus_app || return 1
    kill "$OTHER_PID" 2> /dev/null && wait "$OTHER_PID" 2> /dev/null
    OTHER_PID=
    keys f k space
    wait_for '^grid 가나다라$' || return 1
    settle
    check_case 가나다라
  }

  # The teacher's workspace: the overall comment (총평), the page comment (첨삭지도) and the text
  # dialog of the mark on the board.
  check_teacher() {
    local expected="$1|$2|$3" got
    command_app dump
    wait_for '^dump ' || return 1
    got=$(since | grep -m1 '^dump ' | cut -d' ' -f2-)
    if [ "$got" != "$expected" ]; then
      echo "    총평|첨삭지도|mark: '$got', expected '$expected'"
      return 1
    fi
    ! since | grep -q '^error '
  }
  compose_ganada() {
    keys r k s k e k && wait_for '^composing 다$'
  }
  open_mark_dialog() {
    local xy
    xy=$(point mark)
    # shellcheck disable=SC2086
    timeout 5 xdotool mousemove $xy click --repeat 2 --delay 80 1
    wait_for '^dialog$' || return 1
    click marktext
    keys ctrl+a
  }
  case_teacher_overall_to_page() {
    click overall
    compose_ganada || return 1
    click page
    settle
    keys f k space
    wait_for '^page 라 $' || return 1
    settle
    check_teacher 가나다 "라 " 표시
  }
  case_teacher_page_to_overall() {
    click page
    compose_ganada || return 1
    click overall
    settle
    keys f k space
    wait_for '^overall 라 $' || return 1
    settle
    check_teacher "라 " 가나다 표시
  }
  case_teacher_overall_to_mark() {
    click overall
    compose_ganada || return 1
    open_mark_dialog || return 1
    settle
    keys f k
    click markok
    wait_for '^mark 라$' || return 1
    settle
    check_teacher 가나다 "" 라
  }
  # A remark of the bank by its key (Ctrl+1) while a syllable is being composed: the syllable
  # lands first, once, the remark after it, and typing goes on after the remark.
  case_teacher_remark_key() {
    local remark="문단을 시작할 때는 첫 칸을 비우고 쓰세요."
    click page
    compose_ganada || return 1
    keys ctrl+1
    settle
    keys f k space
    wait_for "^page 가나다${remark}라 \$" || return 1
    settle
    check_teacher "" "가나다${remark}라 " 표시
  }
  case_teacher_mark_to_overall() {
    open_mark_dialog || return 1
    compose_ganada || return 1
    click markok
    wait_for '^mark 가나다$' || return 1
    click overall
    settle
    keys f k space
    wait_for '^overall 라 $' || return 1
    settle
    check_teacher "라 " "" 가나다
  }

  all_cases="typing click_cell save_twice keys_then_save_at_once title_box title_to_grid blank_and_title sheet_and_print"
  if command -v xmessage > /dev/null; then
    all_cases+=" deactivation"
  else
    echo "  (xmessage is not installed: window deactivation is not checked)"
  fi
  teacher_cases="teacher_overall_to_page teacher_page_to_overall teacher_overall_to_mark teacher_mark_to_overall teacher_remark_key"
  read -ra cases <<< "${REAL_IME_CASES:-$all_cases $teacher_cases}"
  now() { date +%s.%N; }
  took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }
  failed=0
  # run_cases --editor|--teacher CASE...: the cases, in one run of the tool.
  run_cases() {
    local mode=$1 c t0
    shift
    (($#)) || return 0
    t0=$(now)
    if ! start_app "$mode"; then
      echo "  FAIL  $IM: the tool ($mode) or the input method did not start"
      sed 's/^/      | /' "$OUT" "$WORK/daemon.log"
      failed=1
      return
    fi
    echo "  input method and tool ready, $mode ($(took "$t0"))"
    for c in "$@"; do
      t0=$(now)
      if begin_case && "case_$c"; then
        echo "  ok    $IM $c ($(took "$t0"))"
      else
        echo "  FAIL  $IM $c ($(took "$t0"))"
        since | grep -vE '^at ' | sed 's/^/      | /'
        failed=1
      fi
      # Whatever a failed case left behind: no other window, the focus back on the tool.
      [ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2> /dev/null && wait "$OTHER_PID" 2> /dev/null
      OTHER_PID=
      if timeout 5 xdotool search --onlyvisible --name '^Text$' > /dev/null 2>&1; then
        timeout 2 xdotool key Escape
      fi
      focus_app > /dev/null 2>&1
    done
    stop_app
  }
  editor_cases=() teacher_run=()
  for c in "${cases[@]}"; do
    if [[ $c == teacher_* ]]; then teacher_run+=("$c"); else editor_cases+=("$c"); fi
  done
  run_cases --editor "${editor_cases[@]}"
  run_cases --teacher "${teacher_run[@]}"
  exit $failed
fi

# ---------------------------------------------------------------------------------------------
# Outside: check what is needed, start the X server and a D-Bus session.
for tool in Xvfb xdotool dbus-run-session dbus-send; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
[ -x "$GRIDHOST" ] || { echo "no gridhost at $GRIDHOST"; exit 1; }
qt_plugin() {
  local found
  found=$(find /usr/lib /usr/lib64 /usr/local/lib -path "*qt6/plugins/platforminputcontexts/$1" 2> /dev/null | head -1)
  [ -n "$found" ]
}
case $IM in
  ibus)
    command -v ibus-daemon > /dev/null || skip "ibus is not installed"
    [ -f /usr/share/ibus/component/hangul.xml ] || skip "ibus-hangul is not installed"
    qt_plugin libibusplatforminputcontextplugin.so || skip "Qt's ibus plugin is not installed"
    ;;
  fcitx5)
    command -v fcitx5 > /dev/null || skip "fcitx5 is not installed"
    [ -f /usr/share/fcitx5/addon/hangul.conf ] || skip "fcitx5-hangul is not installed"
    qt_plugin libfcitx5platforminputcontextplugin.so || skip "fcitx5-frontend-qt6 is not installed"
    ;;
  *)
    echo "unknown input method: $IM (ibus or fcitx5)"
    exit 2
    ;;
esac

WORK=$(mktemp -d "${TMPDIR:-/tmp}/real-ime-$IM.XXXXXX")
XVFB_PID=
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null && wait "$XVFB_PID" 2> /dev/null
  if [ "$KEEP" = --keep ]; then echo "work folder: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# A free display number, reported by the server itself.
exec 3> "$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
DISPLAY=:$(head -1 "$WORK/display")
export DISPLAY

echo "real input method check: $IM on $DISPLAY"
REAL_IME_INNER=1 REAL_IME_WORK=$WORK dbus-run-session -- "$SELF" "$GRIDHOST" "$IM" 2> "$WORK/session.log"
status=$?
[ $status -eq 0 ] && echo "all cases passed ($IM)"
exit $status
