#!/usr/bin/env bash
# Compares two builds of the tool chain on the benchmark's programs and the examples:
# each program is compiled as it is, with /O and with /L, and its ZRC is loaded at two
# base addresses, by the reference build and by the candidate build, each in a fresh
# copy of the program's directory. Every file left behind (ZRC, ASM, BAK ...), every
# console transcript and every exit status must be the same byte for byte.
#
#   bench/compare_outputs.sh [--quick] REFERENCE_BUILD CANDIDATE_BUILD
#
# A build directory holds compiler/compiler and sxload/sxload; the programs are written
# by bench/generate_program of the candidate build (or of the reference build when the
# candidate has none). --quick takes one program of each kind instead of all.
# Exit status: 0 all the same, 1 a difference, 2 wrong use.
set -euo pipefail

usage() {
  echo "usage: $0 [--quick] REFERENCE_BUILD CANDIDATE_BUILD" >&2
  exit 2
}
quick=false
if [ "${1:-}" = --quick ]; then
  quick=true
  shift
fi
[ $# -eq 2 ] || usage
[ -d "$1" ] && [ -d "$2" ] || usage
reference=$(cd "$1" && pwd)
candidate=$(cd "$2" && pwd)
examples=$(cd "$(dirname "$0")/../examples" && pwd)

for build in "$reference" "$candidate"; do
  for program in compiler/compiler sxload/sxload; do
    if [ ! -x "$build/$program" ]; then
      echo "$0: $build/$program is missing: build it first" >&2
      exit 2
    fi
  done
done
generator=
for build in "$candidate" "$reference"; do
  if [ -x "$build/bench/generate_program" ]; then
    generator=$build/bench/generate_program
    break
  fi
done
if [ -z "$generator" ]; then
  echo "$0: neither build has bench/generate_program: build it first" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/mervo-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The generated programs: size, seed and planted faults. The sizes up to 7000 bytes fit
# the SX memory, so that their ASM files are compared; the faults compare error reports.
generated=(
  "small 1 0" "small 2 0" "small 3 0" "small 4 0"
  "3000 1 0" "3000 2 0" "3000 3 0"
  "5000 1 0" "5000 2 0" "5000 3 0"
  "7000 1 0" "7000 2 0" "7000 3 0"
  "medium 1 0" "medium 2 0"
  "largest 1 0" "largest 2 0"
  "5000 3 2" "medium 1 4" "largest 2 3"
)
if $quick; then
  generated=("small 1 0" "5000 1 0" "medium 1 0" "largest 1 0" "medium 1 4")
fi

# Runs a program and keeps its console output and exit status beside its directory.
# run NAME DIR INPUT PROGRAM ARGS...
run() {
  local name=$1 dir=$2 input=$3
  shift 3
  local status=0
  (cd "$dir" && printf '%s' "$input" | "$@" >"../$name.console" 2>&1) || status=$?
  echo "$status" >"$dir/../$name.status"
}

# The runs of one build on one program: build_case BUILD SOURCE_DIR OUT_DIR NAME
build_case() {
  local build=$1 source=$2 out=$3 name=$4 variant option
  for variant in plain no-optimisation listing; do
    case $variant in
      plain) option=() ;;
      no-optimisation) option=(/O) ;;
      listing) option=(/L) ;;
    esac
    mkdir -p "$out/$variant"
    cp -R "$source" "$out/$variant/files"
    run compiler "$out/$variant/files" "" "$build/compiler/compiler" "$name" "${option[@]}"
  done
  run sxload-base-0 "$out/plain/files" $'0\n' "$build/sxload/sxload" "$name"
  run sxload-base-400 "$out/plain/files" $'400\n' "$build/sxload/sxload" "$name" OUT
}

# Compares the two builds' runs on one case and prints one line for it.
compare_case() {
  local label=$1 source=$2 name=$3 id=$4
  build_case "$reference" "$source" "$work/reference/$id" "$name"
  build_case "$candidate" "$source" "$work/candidate/$id" "$name"
  local plain=$work/reference/$id/plain compile load0 load400
  compile=$(cat "$plain/compiler.status")
  load0=$(cat "$plain/sxload-base-0.status")
  load400=$(cat "$plain/sxload-base-400.status")
  if diff -r "$work/reference/$id" "$work/candidate/$id" >/dev/null 2>&1; then
    printf 'same       %-28s exit status: compiler %s, sxload %s at base 0 and %s at 400\n' \
      "$label" "$compile" "$load0" "$load400"
    return 0
  fi
  printf 'DIFFERENT  %-28s\n' "$label"
  diff -rq "$work/reference/$id" "$work/candidate/$id" | sed "s|$work/||g; s|^|             |" || true
  return 1
}

different=0
cases=0
for entry in "${generated[@]}"; do
  read -r size seed faults <<<"$entry"
  id="generated-$size-$seed-$faults"
  "$generator" "$size" "$work/sources/$id" "$seed" "$faults" >/dev/null
  label="$size, seed $seed"
  [ "$faults" = 0 ] || label="$label, $faults faults"
  cases=$((cases + 1))
  compare_case "$label" "$work/sources/$id" PROG "$id" || different=$((different + 1))
done
for example in "$examples"/*.mrv; do
  if $quick && [ "$cases" -gt ${#generated[@]} ]; then
    break
  fi
  name=$(basename "$example" .mrv)
  mkdir -p "$work/sources/example-$name"
  cp "$example" "$work/sources/example-$name/"
  cases=$((cases + 1))
  compare_case "example $name" "$work/sources/example-$name" "$name" "example-$name" ||
    different=$((different + 1))
done

if [ "$different" -gt 0 ]; then
  echo "$different of $cases programs differ between $reference and $candidate"
  exit 1
fi
echo "all $cases programs: the same files, console output and exit status in both builds"
