#!/usr/bin/env bash
# Starts the program on a local demo. Called by ./run.sh demo with the folder of the built
# programs and the demo case.
set -euo pipefail
BIN=$1
CASE=${2:-pupil}
DEMO=$(mktemp -d "${TMPDIR:-/tmp}/maruclass-demo.XXXXXX")
trap 'rm -rf "$DEMO"' EXIT

b64() { printf '%s' "$1" | iconv -f UTF-8 -t CP949 | base64 -w0; }
cp949() { printf '%s' "$1" | iconv -f UTF-8 -t CP949; }
ETX=$'\x03'

# The program reads maruclass.ini beside itself: the demo runs a copy of it in its own folder.
cp "$BIN/maruclass" "$DEMO/maruclass"
TITLE="노을결 첨삭에디터 (체험)"
cat > "$DEMO/maruclass.ini" <<INI
[CONFIG]
URL=$(b64 "http://127.0.0.1:1")
title=$(b64 "$TITLE")
INI

case "$CASE" in
  pupil|pupil-new|pupil-blank|pupil-readonly)
    cp949 "S001${ETX}20260001${ETX}demo${ETX}0${ETX}KEY0${ETX}${ETX}1${ETX}어린 왕자를 읽고${ETX}0${ETX}0" > "$DEMO/launch.txt" ;;
  teacher)
    cp949 "T001${ETX}T100${ETX}demo${ETX}1${ETX}KEY0${ETX}20260001${ETX}${ETX}${ETX}1${ETX}어린 왕자를 읽고${ETX}85" > "$DEMO/launch.txt" ;;
  review)
    cp949 "C001${ETX}T100${ETX}demo${ETX}1${ETX}KEY0${ETX}${ETX}${ETX}어린 왕자를 읽고${ETX}85" > "$DEMO/launch.txt" ;;
  *) echo "unknown demo case: $CASE" >&2; exit 2 ;;
esac

echo "Demo folder: $DEMO"
"$DEMO/maruclass" "$DEMO/launch.txt"
