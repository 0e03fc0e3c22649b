#!/usr/bin/env bash
# Starts the stand-in course server and the program on one of the demo cases. Called by
# ./run.sh demo with the folder of the built programs and the case:
#   pupil           the seeded manuscript answer (three pages), editable
#   pupil-new       a fresh answer on the manuscript grid
#   pupil-blank     the seeded blank-page answer
#   pupil-scan      the seeded scanned answer (two pages; print it to see them)
#   pupil-readonly  a finished answer, read-only
set -euo pipefail
BIN=$1
CASE=${2:-pupil}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/maruclass-demo.XXXXXX")

cleanup() {
  [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

b64() { printf '%s' "$1" | iconv -f UTF-8 -t CP949 | base64 -w0; }
cp949() { printf '%s' "$1" | iconv -f UTF-8 -t CP949; }

"$BIN/courseserver" --seed --db "$WORK/course.db" --port-file "$WORK/port" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
[ -s "$WORK/port" ] || { cat "$WORK/server.log" >&2; echo "the course server did not start" >&2; exit 1; }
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
case "$CASE" in
  pupil) s001 20260001 1 1 0 0 > "$WORK/launch.txt" ;;
  pupil-new) s001 20260004 0 1 0 0 > "$WORK/launch.txt" ;;
  pupil-blank) s001 20260002 1 1 1 2 > "$WORK/launch.txt" ;;
  pupil-scan) s001 20260003 1 1 0 0 > "$WORK/launch.txt" ;;
  pupil-readonly) s001 20260005 1 0 0 0 > "$WORK/launch.txt" ;;
  *) echo "unknown demo case: $CASE (pupil, pupil-new, pupil-blank, pupil-scan, pupil-readonly)" >&2; exit 2 ;;
esac

# The discussion page's web engine will not start its sandbox for root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$BIN/maruclass" "$WORK/launch.txt"
