#!/usr/bin/env bash
# Builds everything and runs every test:
#   ./test.sh [build-dir] [extra cmake options...]
#   ./test.sh --preset NAME [extra cmake options...]   (a preset of CMakePresets.json)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
if [ "${1:-}" = --preset ]; then
  preset=${2:?--preset needs a name}
  shift 2
  cmake --preset "$preset" "$@"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  exit
fi
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
