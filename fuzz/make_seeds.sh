#!/usr/bin/env bash
# Lays out the seed corpora from the shipped examples and the language guide's samples:
# fuzz/corpus/compiler/ gets each source, fuzz/corpus/sxload/ the ZRC file that the
# compiler writes for it. Each seed begins with the byte that chooses its run (a digit;
# fuzz_harness.h gives the layout), cycling through the choices.
#   fuzz/make_seeds.sh [compiler-executable]   (default build/compiler/compiler)
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=$(realpath "${1:-build/compiler/compiler}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources: examples/NAME.mrv as example-NAME, the guide's samples as guide-NN.
for f in examples/*.mrv; do cp "$f" "$work/example-$(basename "$f" .mrv)"; done
awk -v dir="$work" '
  $0 == "```mervo" { n++; file = sprintf("%s/guide-%02d", dir, n); printf "" > file; inside = 1; next }
  inside && $0 == "```" { inside = 0; close(file); next }
  inside { print > file }
' docs/language.md

rm -rf fuzz/corpus/compiler fuzz/corpus/sxload
mkdir -p fuzz/corpus/compiler fuzz/corpus/sxload
i=0
for src in "$work"/*; do
  name=$(basename "$src")
  choice=$((i % 10))
  { printf '%d' $((i % 5)); cat "$src"; } > "fuzz/corpus/compiler/$name"
  mkdir "$work/run" && cp "$src" "$work/run/SEED.MRV"
  (cd "$work/run" && "$compiler" SEED </dev/null >/dev/null)
  { printf '%d' "$choice"; cat "$work/run/SEED.ZRC"; } > "fuzz/corpus/sxload/$name"
  rm -rf "$work/run"
  i=$((i + 1))
done
