#!/usr/bin/env bash
# Builds the tools, then compiles and loads a shipped example end to end:
#   ./demo.sh [example-name] [base-address]
# The ZRC and assembly files are written to build/demo/.
set -euo pipefail
cd "$(dirname "$0")"
name=${1:-bubble_sort}
base=${2:-400}
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target compiler sxload >/dev/null
mkdir -p build/demo
cp "examples/$name.mrv" build/demo/
cd build/demo
../compiler/compiler "$name"
echo "$base" | ../sxload/sxload "$name"
echo
echo "== build/demo/$name.ASM =="
cat "$name.ASM"
