#!/usr/bin/env bash
# maruclass build, test and demo.
#   ./run.sh build   install missing Debian packages, configure and build into build/
#   ./run.sh test    build, then run every test (non-zero exit on any failure)
#   ./run.sh demo [pupil|pupil-new|pupil-blank|pupil-scan|pupil-readonly]
#                    build, start the stand-in course server and open the program on it
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD=${MARU_BUILD_DIR:-$ROOT/build}

PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev libgl-dev
  libturbojpeg0-dev libcpp-httplib-dev libsqlite3-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  fonts-nanum fonts-nanum-coding fonts-liberation2 qt6-translations-l10n xvfb xauth imagemagick poppler-utils openssl
  ibus ibus-hangul fcitx5 fcitx5-hangul fcitx5-frontend-qt6 xdotool dbus-daemon x11-utils)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

build() {
  install_packages
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$BUILD" -j "$(nproc)"
}

run_tests() {
  build
  export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
  (cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
}

demo() {
  build
  exec "$ROOT/tools/demo.sh" "$BUILD/bin" "${1:-pupil}"
}

case "${1:-}" in
  build) build ;;
  test) run_tests ;;
  demo) shift; demo "${1:-pupil}" ;;
  *) echo "usage: $0 build|test|demo [case]" >&2; exit 2 ;;
esac
