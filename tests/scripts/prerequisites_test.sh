#!/usr/bin/env bash
# ./demo.sh and ./test.sh on a machine that lacks some of their Debian packages, in a
# scratch copy of the scripts with a search path from which those programs are taken
# away: as a user who is not root and has no password-less sudo, the script stops before
# building with the apt-get line (on a bare system the README's); as root, and through sudo, it runs that line (apt-get
# and sudo are stand-ins that log their arguments). Then test.sh on a small project of
# one passing and two skipped tests lists the skipped ones with their reasons.
#   tests/scripts/prerequisites_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

mkdir -p "$scratch/tree/scripts"
cp "$source_dir/test.sh" "$source_dir/demo.sh" "$scratch/tree/"
cp "$source_dir/scripts/prerequisites.sh" "$scratch/tree/scripts/"

# Every program of the system's, the first of each name in search order: listed once,
# so that each search path below is made by one ln.
declare -A listed=()
system_programs=()
for program in /usr/local/bin/* /usr/bin/* /bin/*; do
  name=${program##*/}
  [ -x "$program" ] && [ -z "${listed[$name]:-}" ] || continue
  listed[$name]=1
  system_programs+=("$program")
done

# A search path holding every program of the system's but the ones named, and the
# stand-ins: id answering UID, apt-get and sudo logging to $scratch/log.
make_path() {
  local uid=$1 dir=$scratch/bin-$RANDOM program
  shift
  mkdir -p "$dir"
  ln -s -t "$dir" "${system_programs[@]}"
  for program in "$@" sudo apt-get id; do rm -f "$dir/$program"; done
  printf '#!/bin/sh\n[ "$1" = -u ] && echo %s && exit 0\nexec /usr/bin/id "$@"\n' "$uid" >"$dir/id"
  printf '#!/bin/sh\necho "apt-get $*" >>%s/log\n[ "$1" = update ]\n' "$scratch" >"$dir/apt-get"
  chmod +x "$dir/id" "$dir/apt-get"
  echo "$dir"
}
with_sudo() {
  printf '#!/bin/sh\n[ "$1" = -n ] && [ "$2" = true ] && exit 0\necho "sudo $*" >>%s/log\nexec env "$@"\n' \
    "$scratch" >"$1/sudo"
  chmod +x "$1/sudo"
}

# run SCRIPT PATH: status, standard error and the log of the stand-ins.
run() {
  rm -f "$scratch/log" && touch "$scratch/log"
  rm -rf "$scratch/tree/build" "$scratch/tree/build-demo"
  (cd "$scratch/tree" && PATH=$2 "./$1" >"$scratch/out" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
  log=$(cat "$scratch/log")
}
expect_stopped_before_building() {
  [ "$status" -ne 0 ] || fail "$1: status 0"
  [ ! -e "$scratch/tree/build" ] && [ ! -e "$scratch/tree/build-demo" ] || fail "$1: a build was started"
}

# Not root, no sudo: the line to run, nothing installed, nothing built.
path=$(make_path 1000 cmake)
run demo.sh "$path"
expect_stopped_before_building "demo.sh without cmake"
grep -qxF '    apt-get update && apt-get install -y cmake' <<<"$err" ||
  fail "demo.sh without cmake: no apt-get line in: $err"
[ -z "$log" ] || fail "demo.sh without cmake ran: $log"

path=$(make_path 1000 groff nvim vim)
run test.sh "$path"
expect_stopped_before_building "test.sh without groff, vim and nvim"
grep -qxF '    apt-get update && apt-get install -y groff-base vim neovim' <<<"$err" ||
  fail "test.sh without groff, vim and nvim: no apt-get line in: $err"

# The README's two commands, as scripts/fresh-machine.sh reads them out of it.
commands=$(awk '/^## / { inside = ($0 == "## Two commands"); next } inside && /^    \.\// { sub(/^    /, ""); print }' \
  "$source_dir/README.md")
[ "$commands" = $'./demo.sh\n./test.sh' ] || fail "README.md's two commands: $commands"

# On a bare system the line is the README's, word for word.
readme_line=$(awk '/^## /{inside = ($0 == "## Two commands")} inside && /^    apt-get /' "$source_dir/README.md")
path=$(make_path 1000 cmake g++ make ninja groff vim nvim)
run test.sh "$path"
expect_stopped_before_building "test.sh on a bare system"
[ -n "$readme_line" ] || fail "README.md's \"Two commands\" section gives no apt-get line"
grep -qxF "$readme_line" <<<"$err" || fail "test.sh on a bare system: not the README's line in: $err"

# As root: apt-get runs with the packages (its install fails here, so the script stops).
path=$(make_path 0 g++)
run demo.sh "$path"
expect_stopped_before_building "demo.sh as root without g++"
[ "$log" = $'apt-get update\napt-get install -y g++' ] || fail "demo.sh as root ran: $log"
grep -qxF '    apt-get update && apt-get install -y g++' <<<"$err" ||
  fail "demo.sh as root, apt-get failing: no apt-get line in: $err"

# Through password-less sudo.
path=$(make_path 1000 groff)
with_sudo "$path"
run test.sh "$path"
expect_stopped_before_building "test.sh through sudo without groff"
[ "$log" = $'sudo apt-get update\napt-get update\nsudo DEBIAN_FRONTEND=noninteractive apt-get install -y groff-base\napt-get install -y groff-base' ] || fail "test.sh through sudo ran: $log"

# Nothing missing: the skipped tests are listed with their reasons at the end.
cat >"$scratch/tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(probe NONE)
enable_testing()
add_test(NAME Editor.Highlights COMMAND sh -c "printf 'editor_test.cpp:9: Skipped\nnvim is not installed\n\n[  SKIPPED ] Editor.Highlights (0 ms)\n'")
set_tests_properties(Editor.Highlights PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME Pages.Render COMMAND sh -c "exit 77")
set_tests_properties(Pages.Render PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Client.Scenarios COMMAND sh -c "echo 'skipped: node is not installed'; exit 77")
set_tests_properties(Client.Scenarios PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Tools.Run COMMAND true)
CMAKE
run test.sh "$PATH"
[ "$status" -eq 0 ] || fail "test.sh on the small project: status $status: $err"
summary=$(sed -n '/^Tests not run, with their reasons:$/,$p' "$scratch/out")
expected='Tests not run, with their reasons:
  Editor.Highlights: nvim is not installed
  Pages.Render: SKIP_RETURN_CODE=77
  Client.Scenarios: node is not installed'
[ "$summary" = "$expected" ] || fail "test.sh's summary: $(cat "$scratch/out")"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
