#!/usr/bin/env bash
# Builds the two tools, without the test suite (so GoogleTest is not needed), then
# compiles and loads a shipped example end to end:
#   ./demo.sh [example-name] [base-address]
# The tools are built in build-demo/; the ZRC and assembly files go to build-demo/demo/.
set -euo pipefail
cd "$(dirname "$0")"
name=${1:-bubble_sort}
base=${2:-400}
cmake -S . -B build-demo -DMERVO_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target compiler sxload >/dev/null
mkdir -p build-demo/demo
cp "examples/$name.mrv" build-demo/demo/
cd build-demo/demo
../compiler/compiler "$name"
echo "$base" | ../sxload/sxload "$name"
echo
echo "== build-demo/demo/$name.ASM =="
cat "$name.ASM"
