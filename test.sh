#!/usr/bin/env bash
# Builds everything and runs every test:
#   ./test.sh [build-dir] [extra cmake options...]
#   ./test.sh --preset NAME [extra cmake options...]   (a preset of CMakePresets.json)
# First the Debian packages the build and the tests need are checked, and installed when
# missing (scripts/prerequisites.sh). A new build directory is made for Ninja when it is
# installed: its finer steps let the tests compile while the libraries they link are still
# being built. At the end every test that did not run is listed with its reason.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/prerequisites.sh
mervo_prerequisites test
jobs=$(nproc)
generator() {
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then echo -G Ninja; fi
}

# The tests that ctest reports as not run, from its JUnit file: the name and the reason
# GoogleTest gave with its skip (the line after "Skipped"), or that a script skipped by its
# exit status printed ("skipped: REASON"), or else ctest's own.
skipped_tests() {
  [ -f "$1" ] || return 0
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "'"'"'", s); gsub(/&amp;/, "\\&", s); return s
    }
    /<testcase / {
      notrun = /status="notrun"/; grab = 0; reason = ""; said = ""
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    }
    !notrun { next }
    /<skipped message="/ && reason == "" {
      reason = $0; sub(/.*<skipped message="/, "", reason); sub(/".*/, "", reason)
    }
    { line = $0; sub(/.*<system-out>/, "", line) }
    grab == 1 { reason = line; grab = 2 }
    line ~ /: Skipped$/ && grab == 0 { grab = 1 }
    line ~ /^skipped: / && said == "" { said = substr(line, 10) }
    /<\/testcase>/ { printf "  %s: %s\n", unescape(name), unescape(said != "" ? said : reason); notrun = 0 }
  ' "$1"
}
report_skipped() {
  local list
  list=$(skipped_tests "$1")
  if [ -n "$list" ]; then
    echo "Tests not run, with their reasons:"
    echo "$list"
  else
    echo "Every test ran."
  fi
}

status=0
if [ "${1:-}" = --preset ]; then
  preset=${2:?--preset needs a name}
  shift 2
  dir=build-$preset
  [ "$preset" = dev ] && dir=build
  cmake --preset "$preset" $(generator "$dir") "$@"
  cmake --build --preset "$preset" -j "$jobs"
  rm -f "$dir/ctest-junit.xml"
  ctest --preset "$preset" -j "$jobs" --output-junit ctest-junit.xml || status=$?
else
  dir=${1:-build}
  shift || true
  cmake -S . -B "$dir" $(generator "$dir") "$@"
  cmake --build "$dir" -j "$jobs"
  rm -f "$dir/ctest-junit.xml"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit ctest-junit.xml ||
    status=$?
fi
report_skipped "$dir/ctest-junit.xml"
exit $status
