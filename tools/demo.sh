#!/usr/bin/env bash
# Starts the stand-in course server and the program on one of the demo cases. Called by
# ./run.sh demo with the folder of the built programs and the case:
#   pupil           the seeded manuscript answer (three pages), editable
#   pupil-new       a fresh answer on the manuscript grid
#   pupil-blank     the seeded blank-page answer
#   pupil-scan      the seeded scanned answer (two pages; print it to see them)
#   pupil-readonly  a finished answer, read-only
#   teacher         a fresh correction of the three-page answer (the saved one is not loaded)
#   teacher-reopen  the saved correction of the three-page answer, loaded
#   review          the saved correction shown read-only, as the pupil sees it
#   teacher-blank   a correction of the blank-page answer
#   teacher-scan    a correction of the scanned answer
# Pupil cases start from a fresh database each time. The teacher's cases share one database
# under the build folder (demo/teacher.db), so a correction saved in "teacher" is what
# "teacher-reopen" and "review" open next; delete that file to start again from the seed.
set -euo pipefail
BIN=$1
CASE=${2:-pupil}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/maruclass-demo.XXXXXX")
DB="$WORK/course.db"
case "$CASE" in
  teacher*|review) mkdir -p "$BIN/../demo"; DB="$BIN/../demo/teacher.db" ;;
esac

cleanup() {
  [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

b64() { printf '%s' "$1" | iconv -f UTF-8 -t CP949 | base64 -w0; }
cp949() { printf '%s' "$1" | iconv -f UTF-8 -t CP949; }

# The server keeps one address from run to run, as the real one does (a draft left by a
# crashed run belongs to its answer's address): MARU_DEMO_PORT, 8765 unless given; any free
# port when that one is taken.
start_server() {
  rm -f "$WORK/port"
  "$BIN/courseserver" --seed --db "$DB" --port "$1" --port-file "$WORK/port" \
    --reply-delay "${MARU_DEMO_REPLY_DELAY:-0}" >"$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/port" ] && return 0
    kill -0 "$SERVER_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$SERVER_PID" 2>/dev/null
  return 1
}
start_server "${MARU_DEMO_PORT:-8765}" || start_server 0 ||
  { cat "$WORK/server.log" >&2; echo "the course server did not start" >&2; exit 1; }
URL="http://127.0.0.1:$(cat "$WORK/port")"
echo "Course server: $URL"

# The program reads maruclass.ini beside itself.
cat > "$BIN/maruclass.ini" <<INI
[CONFIG]
URL=$(b64 "$URL")
title=$(b64 "노을결 첨삭에디터 (체험)")
INI

TITLE="『어린 왕자』를 읽고"
# Fields of an answer launch: code, pupil, password, load saved, lecture key, answer URL,
# editable, title, fixed sheet, sheet ("0" manuscript grid), discussion URL.
s001() { # pupil load editable fixed sheet
  local f=("S001" "$1" "demo" "$2" "LK-START-$1" "$URL/answers/$1.xml" "$3" "$TITLE" "$4" "$5" "$URL/discussion/book1")
  local IFS=$'\x03'
  cp949 "${f[*]}"
}
# Fields of a correction launch: code, teacher, password, load correction, lecture key, pupil,
# answer URL, correction URL, editable, title, point, discussion URL, score sheet ("Y"; "N",
# the total typed in the point box, with MARU_DEMO_SHEET=N).
t001() { # pupil load-correction point
  local f=("T001" "T100" "demo" "$2" "LK-START-T100" "$1" "$URL/answers/$1.xml" "$URL/corrections/$1.xml" "1"
           "$TITLE" "$3" "$URL/discussion/book1" "${MARU_DEMO_SHEET:-Y}")
  local IFS=$'\x03'
  cp949 "${f[*]}"
}
# Fields of a review launch: code, teacher, password, load flag (unused), lecture key, answer
# URL, correction URL, title, point, discussion URL, score sheet.
c001() { # pupil point
  local f=("C001" "T100" "demo" "0" "LK-START-T100" "$URL/answers/$1.xml" "$URL/corrections/$1.xml"
           "$TITLE" "$2" "$URL/discussion/book1" "${MARU_DEMO_SHEET:-Y}")
  local IFS=$'\x03'
  cp949 "${f[*]}"
}
# The other sheet kinds have no seeded correction: their launch asks for the saved one only
# once one has been saved (a launch that asks for a correction the server does not have is an
# error, as it would be with the real server).
saved_correction() { # pupil: 1 when the server holds a correction of the pupil, else 0
  local port status
  port=$(cat "$WORK/port")
  exec 3<>"/dev/tcp/127.0.0.1/$port" || { echo 0; return; }
  printf 'GET /corrections/%s.xml HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$1" >&3
  read -r _ status _ <&3 || status=""
  exec 3>&-
  [ "$status" = "200" ] && echo 1 || echo 0
}
case "$CASE" in
  teacher) t001 20260001 0 0 > "$WORK/launch.txt" ;;
  teacher-reopen) t001 20260001 1 59 > "$WORK/launch.txt" ;;
  review) c001 20260001 59 > "$WORK/launch.txt" ;;
  teacher-blank) t001 20260002 "$(saved_correction 20260002)" 0 > "$WORK/launch.txt" ;;
  teacher-scan) t001 20260003 "$(saved_correction 20260003)" 0 > "$WORK/launch.txt" ;;
  pupil) s001 20260001 1 1 0 0 > "$WORK/launch.txt" ;;
  pupil-new) s001 20260004 0 1 0 0 > "$WORK/launch.txt" ;;
  pupil-blank) s001 20260002 1 1 1 2 > "$WORK/launch.txt" ;;
  pupil-scan) s001 20260003 1 1 0 0 > "$WORK/launch.txt" ;;
  pupil-readonly) s001 20260005 1 0 0 0 > "$WORK/launch.txt" ;;
  *) echo "unknown demo case: $CASE (pupil, pupil-new, pupil-blank, pupil-scan, pupil-readonly," \
          "teacher, teacher-reopen, review, teacher-blank, teacher-scan)" >&2; exit 2 ;;
esac

# The discussion page's web engine will not start its sandbox for root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$BIN/maruclass" "$WORK/launch.txt"
