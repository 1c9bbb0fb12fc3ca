#!/usr/bin/env bash
# Builds the fuzz targets with clang (the compiler, the loader, the runner's machine,
# the disassembler, the language server's message stream and its whole sessions, the debug adapter) and runs
# them side by side, from the seeds of fuzz/corpus (the regression inputs, some of them
# long and slow on purpose, are replayed by the test suite instead). Generated inputs stay
# within 4096 bytes.
#   fuzz/run.sh [SECONDS] [[NAME:]LIBFUZZER-OPTION...]
# SECONDS (default 60) is each target's time; 0 runs until stopped or until a -runs=N
# given among the options is reached. The options go to every target as they are
# (-jobs=4 -workers=4, -runs=10000000, -seed=1 ...), and one written NAME:OPTION only to
# the target NAME (lsp_session:-jobs=4). FUZZ_TARGETS, when set, names the targets to
# run (FUZZ_TARGETS="lsp_stream zrcdis"); else all of them run. Each target grows its
# own corpus in build-fuzz/corpus/NAME and writes what it found to build-fuzz/artifacts/.
# Exits 1 when any target found a crash, a leak, a timeout or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
root=$PWD
out=$root/build-fuzz

cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DMERVO_FUZZ=ON -DMERVO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
names=(compiler sxload zrcrun zrcdis lsp_stream lsp_session zrcdbg)
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$FUZZ_TARGETS"
fi
cmake --build "$out" -j "$(nproc)" --target "${names[@]/#/fuzz_}"

# The options of one target: those for every target, then those given for it by name.
target_options() {
  local option
  for option in "${options[@]}"; do
    case $option in
      -*) printf '%s\n' "$option" ;;
      "$1":*) printf '%s\n' "${option#*:}" ;;
    esac
  done
}
options=("$@")

limit=()
[ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
mkdir -p "$out/artifacts"
touch "$out/run.start"
pids=()
for name in "${names[@]}"; do
  mkdir -p "$out/corpus/$name" "$out/run/$name"
  rm -f "$out/run/$name"/fuzz-*.log
  mapfile -t own < <(target_options "$name")
  # The run directory takes the logs of -jobs; artifacts go where they can be found.
  (cd "$out/run/$name" && exec "$out/fuzz/fuzz_$name" "${limit[@]}" -timeout=10 -max_len=4096 \
    -print_final_stats=1 -dict="$root/fuzz/$name.dict" \
    -artifact_prefix="$out/artifacts/$name-" ${own[@]+"${own[@]}"} \
    "$out/corpus/$name" "$root/fuzz/corpus/$name" \
    >"$out/$name.log" 2>&1) &
  pids+=($!)
done

failed=0
shopt -s nullglob
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then status=0; else status=$?; fi
  # With -jobs every worker has its own log, and the target's log repeats each of them.
  logs=("$out/run/$name"/fuzz-*.log)
  [ ${#logs[@]} -eq 0 ] && logs=("$out/$name.log")
  runs=$(awk '/^stat::number_of_executed_units/ {n += $2} END {print n + 0}' "${logs[@]}")
  speed=$(awk '/^stat::average_exec_per_sec/ {n += $2} END {print n + 0}' "${logs[@]}")
  echo "fuzz_$name: status $status, $runs executions, $speed executions per second (all workers)"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 40 "$out/$name.log"
  fi
done
found=$(find "$out/artifacts" -type f -newer "$out/run.start")
[ -n "$found" ] && printf 'found:\n%s\n' "$found"
exit $failed
