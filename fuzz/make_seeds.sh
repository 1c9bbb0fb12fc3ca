#!/usr/bin/env bash
# Lays out the seed corpora from the shipped examples and the language guide's samples:
# fuzz/corpus/compiler/ gets each source; fuzz/corpus/sxload/, zrcrun/ and zrcdis/ the ZRC
# file that the compiler writes for it. Each seed begins with the bytes that choose its run
# (fuzz_harness.h gives the layouts), cycling through the choices: a digit for the
# compiler, the loader and the disassembler; for the runner the layout 0100, 8000, 8000
# and a byte that marks the rest as ZRC text and turns the services. Two runner seeds
# are images of bytes as they are.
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

rm -rf fuzz/corpus/compiler fuzz/corpus/sxload fuzz/corpus/zrcrun fuzz/corpus/zrcdis
mkdir -p fuzz/corpus/compiler fuzz/corpus/sxload fuzz/corpus/zrcrun fuzz/corpus/zrcdis
i=0
for src in "$work"/*; do
  name=$(basename "$src")
  choice=$((i % 10))
  { printf '%d' $((i % 5)); cat "$src"; } > "fuzz/corpus/compiler/$name"
  mkdir "$work/run" && cp "$src" "$work/run/SEED.MRV"
  (cd "$work/run" && "$compiler" SEED </dev/null >/dev/null)
  { printf '%d' "$choice"; cat "$work/run/SEED.ZRC"; } > "fuzz/corpus/sxload/$name"
  { printf '%d' $((i % 2)); cat "$work/run/SEED.ZRC"; } > "fuzz/corpus/zrcdis/$name"
  flags=$(printf '%03o' $(((i % 16) * 16 + 2 + i % 2)))
  { printf '\001\000\200\000\200\000'"\\$flags"; cat "$work/run/SEED.ZRC"; } > "fuzz/corpus/zrcrun/$name"
  rm -rf "$work/run"
  i=$((i + 1))
done

# ENTER 7; PUSHS 5; STOS 5; PUSHB 'A'; INTR 2; RET. And JMPB 0, a jump to itself.
printf '\001\000\200\000\200\000\000\011\007\106\074\005\044\101\014\002\006' > fuzz/corpus/zrcrun/image-putc
printf '\000\000\100\000\000\020\001\043\000' > fuzz/corpus/zrcrun/image-loop
