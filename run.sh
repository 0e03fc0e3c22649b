#!/usr/bin/env bash
# maruclass build, test and demo.
#   ./run.sh build   install missing Debian packages, configure and build into build/
#   ./run.sh test    build, then run every test (non-zero exit on any failure)
#   ./run.sh demo [pupil|pupil-new|pupil-blank|pupil-scan|pupil-readonly]
#                    build, start the stand-in course server and open the program on it
#   ./run.sh package build the programs alone (no tests, no test hooks) into build-package/
#                    and make the Debian package build-package/maruclass_<version>_<arch>.deb
#   ./run.sh format [BASE]
#                    check the format (.clang-format) of the C++ lines changed since BASE (by
#                    default where the branch left main; on main itself, nothing to check)
#   ./run.sh fuzz [SECONDS] [TARGET...]
#                    build the fuzz targets with clang into build-fuzz/ and run each in turn
#                    for SECONDS (default 60), at the lowest priority; seeds from fuzz/corpus/,
#                    what a run finds kept in build-fuzz/corpus/<target>/; then the randomized
#                    workspace checks (SEQUENCE_CHECKS below) for SECONDS each
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD=${MARU_BUILD_DIR:-$ROOT/build}

PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev libgl-dev
  libturbojpeg0-dev libcpp-httplib-dev libsqlite3-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  fonts-nanum fonts-nanum-coding fonts-liberation2 qt6-translations-l10n xvfb xauth imagemagick poppler-utils openssl
  ibus ibus-hangul fcitx5 fcitx5-hangul fcitx5-frontend-qt6 xdotool dbus-daemon x11-utils
  dpkg-dev xdg-utils desktop-file-utils shared-mime-info libfile-mimeinfo-perl libglib2.0-bin
  php-cli clang-format)

# Only for ./run.sh fuzz.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Randomized whole-workspace checks: NAME:TEST_PROGRAM:GTEST_FILTER. They live in the normal test
# programs (a short run is part of ./run.sh test); ./run.sh fuzz runs each for SECONDS with
# MARU_SEQ_SECONDS set, and the check prints a line "sequences: N steps: M" when it ends. A failing
# sequence prints its seed; MARU_SEQ_SEED=<seed> replays that one sequence.
SEQUENCE_CHECKS=(
  pupil_sequences:e2e_tests:PupilSequences.*
  teacher_sequences:teacher_tests:TeacherSequences.*
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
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
  install_packages
  # The test configuration: the crash tests type through the program's test hook.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARU_TEST_HOOKS=ON >/dev/null
  build
  export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
  (cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
}

demo() {
  build
  exec "$ROOT/tools/demo.sh" "$BUILD/bin" "${1:-pupil}"
}

# The package is built on its own: a release build of the programs without the tests (and so
# without the hooks the tests use), installed below /usr.
package() {
  install_packages
  local dir=$ROOT/build-package
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DMARU_BUILD_TESTS=OFF -DMARU_BUILD_BENCH=OFF
  fi
  cmake --build "$dir" -j "$(nproc)"
  (cd "$dir" && cpack -G DEB)
  ls "$dir"/maruclass_*.deb
}

# run_sequence_check NAME SECONDS: one randomized workspace check, from the normal build.
run_sequence_check() {
  local name=$1 seconds=$2 entry
  for entry in "${SEQUENCE_CHECKS[@]}"; do
    IFS=: read -r n program filter <<<"$entry"
    [ "$n" = "$name" ] || continue
    echo "== $name for ${seconds}s"
    mkdir -p "$BUILD/sequences"
    if QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 MARU_SEQ_SECONDS=$seconds \
        nice -n 19 "$BUILD/bin/$program" --gtest_filter="$filter" >"$BUILD/sequences/$name.log" 2>&1; then
      grep -E '^sequences: ' "$BUILD/sequences/$name.log" || true
      return 0
    fi
    echo "$name found a fault: see $BUILD/sequences/$name.log" >&2
    grep -E 'MARU_SEQ_SEED|Failure' "$BUILD/sequences/$name.log" | head -20 >&2
    return 1
  done
  echo "no sequence check named $name" >&2
  return 1
}

is_sequence_check() {
  local entry
  for entry in "${SEQUENCE_CHECKS[@]}"; do [ "${entry%%:*}" = "$1" ] && return 0; done
  return 1
}

fuzz() {
  local seconds=${1:-60}
  shift || true
  local named=("$@") sequences=() targets=()
  for t in "${named[@]}"; do
    if is_sequence_check "$t"; then sequences+=("$t"); else targets+=("$t"); fi
  done
  if ((${#named[@]} == 0)); then
    for entry in "${SEQUENCE_CHECKS[@]}"; do sequences+=("${entry%%:*}"); done
  fi
  local failed=0
  if ((${#sequences[@]})); then
    build
    for s in "${sequences[@]}"; do run_sequence_check "$s" "$seconds" || failed=1; done
  fi
  ((${#named[@]} == 0 || ${#targets[@]})) || return $failed
  install_packages "${FUZZ_PACKAGES[@]}"
  local dir=$ROOT/build-fuzz
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMARU_BUILD_FUZZ=ON -DMARU_BUILD_TESTS=OFF -DMARU_BUILD_BENCH=OFF
  fi
  if ((${#targets[@]} == 0)); then
    for f in "$ROOT"/fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
  fi
  # One build job at a time beside the fuzz runs of other developers on the machine.
  cmake --build "$dir" -j 1 --target "${targets[@]/#/fuzz_}"
  for t in "${targets[@]}"; do
    mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
    local seeds=()
    [ -d "$ROOT/fuzz/corpus/$t" ] && seeds=("$ROOT/fuzz/corpus/$t")
    echo "== fuzz_$t for ${seconds}s"
    # Runs one after another, never side by side: the machine is shared.
    if ! nice -n 19 "$dir/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" "${seeds[@]}" \
        2>&1 | tee "$dir/fuzz_$t.log" | grep -E '^(==|stat::number_of_executed_units|SUMMARY|Done)'; then
      :
    fi
    if ! grep -q '^Done ' "$dir/fuzz_$t.log"; then
      echo "fuzz_$t stopped on a finding: see $dir/fuzz_$t.log and $dir/findings/$t/" >&2
      failed=1
    fi
  done
  return $failed
}

# Only the lines a change touches are held to .clang-format: code around them stays as it is.
format_check() {
  install_packages
  local base=${1:-}
  if [ -z "$base" ]; then
    local ref
    for ref in origin/main main; do
      if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
        base=$(git merge-base HEAD "$ref")
        break
      fi
    done
  fi
  [ -n "$base" ] || base=HEAD
  local out
  out=$(git clang-format --binary "$(command -v clang-format)" --diff "$base" -- \
    '*.cpp' '*.h' 2>&1) || true
  case "$out" in
    ""|"no modified files to format"|"clang-format did not modify any files") echo "format: ok" ;;
    *) echo "$out"; echo "format: the lines above differ from .clang-format" >&2; return 1 ;;
  esac
}

case "${1:-}" in
  build) build ;;
  format) shift; format_check "$@" ;;
  test) run_tests ;;
  demo) shift; demo "${1:-pupil}" ;;
  package) package ;;
  fuzz) shift; fuzz "$@" ;;
  *) echo "usage: $0 build|test|demo [case]|package|format [base]|fuzz [seconds] [target...]" >&2; exit 2 ;;
esac
