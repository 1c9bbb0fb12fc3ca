#!/usr/bin/env bash
# Builds everything and runs every test:
#   ./test.sh [build-dir] [extra cmake options...]
#   ./test.sh --preset NAME [extra cmake options...]   (a preset of CMakePresets.json)
# A new build directory is made for Ninja when it is installed: its finer steps let the
# tests compile while the libraries they link are still being built.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then echo -G Ninja; fi
}
if [ "${1:-}" = --preset ]; then
  preset=${2:?--preset needs a name}
  shift 2
  dir=build-$preset
  [ "$preset" = dev ] && dir=build
  cmake --preset "$preset" $(generator "$dir") "$@"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  exit
fi
dir=${1:-build}
shift || true
cmake -S . -B "$dir" $(generator "$dir") "$@"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
