#!/usr/bin/env bash
# Checks the output comparison itself: a build agrees with itself, and a build whose
# compiler adds one byte to every ZRC file, or whose loader prints one more line, is
# told apart, with the file that differs named.
#   bench/compare_outputs_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
compare=$(cd "$(dirname "$0")" && pwd)/compare_outputs.sh
fakes=$(mktemp -d "${TMPDIR:-/tmp}/mervo-compare-test-XXXXXX")
trap 'rm -rf "$fakes"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

"$compare" --quick "$build" "$build" >"$fakes/same.out" || fail "the build differs from itself: $(cat "$fakes/same.out")"

# A fake build: one of the two programs is a wrapper script around the real one.
# fake NAME PROGRAM SCRIPT
fake() {
  local dir=$fakes/$1 program=$2
  mkdir -p "$dir/compiler" "$dir/sxload"
  ln -s "$build/compiler/compiler" "$dir/compiler/compiler"
  ln -s "$build/sxload/sxload" "$dir/sxload/sxload"
  rm "$dir/$program/$program"
  printf '#!/bin/sh\n%s\n' "$3" >"$dir/$program/$program"
  chmod +x "$dir/$program/$program"
}
fake zrc compiler "\"$build/compiler/compiler\" \"\$@\"; s=\$?; for f in *.ZRC; do [ -f \"\$f\" ] && printf X >>\"\$f\"; done; exit \$s"
fake console sxload "\"$build/sxload/sxload\" \"\$@\"; s=\$?; echo one more line; exit \$s"

# expect_difference FAKE WHAT
expect_difference() {
  local status=0
  "$compare" --quick "$build" "$fakes/$1" >"$fakes/$1.out" || status=$?
  [ "$status" = 1 ] || fail "$1: exit status $status, not 1"
  grep -q "^DIFFERENT" "$fakes/$1.out" || fail "$1: no program reported different"
  grep -q "$2" "$fakes/$1.out" || fail "$1: $2 is not named: $(cat "$fakes/$1.out")"
}
expect_difference zrc "PROG.ZRC"
expect_difference console "sxload-base-0.console"
echo "the comparison tells the same build from itself and a changed one apart"
