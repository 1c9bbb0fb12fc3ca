#!/usr/bin/env bash
# Builds the tools, without the test suite and the language server (so neither GoogleTest
# nor the JSON library is needed), then takes a shipped example end to end: compiled,
# loaded for the SX, listed and run on the host.
#   ./demo.sh [example-name] [base-address]
# First CMake, a C++ compiler and make are checked, and installed when missing
# (scripts/prerequisites.sh). The tools are built in build-demo/; the ZRC and assembly
# files go to build-demo/demo/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prerequisites.sh
mervo_prerequisites demo
name=${1:-primes}
base=${2:-400}
cmake -S . -B build-demo -DMERVO_TESTS=OFF -DMERVO_LSP=OFF -DMERVO_ZRCDBG=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target compiler sxload zrcdis zrcrun >/dev/null
mkdir -p build-demo/demo
cp "examples/$name.mrv" build-demo/demo/
bindings=()
if [ -f "examples/$name.bind" ]; then
  cp "examples/$name.bind" build-demo/demo/
  bindings=(--bindings "$name.bind")
fi
cd build-demo/demo
../compiler/compiler "$name"
echo "$base" | ../sxload/sxload "$name"
echo
echo "== build-demo/demo/$name.ASM =="
cat "$name.ASM"
echo
echo "== zrcdis $name =="
../zrcdis/zrcdis "$name"
echo
echo "== zrcrun ${bindings[*]} $name =="
../zrcrun/zrcrun "${bindings[@]}" --dump "$name"
