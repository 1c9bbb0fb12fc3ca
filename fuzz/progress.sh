#!/usr/bin/env bash
# How far the targets of a run of fuzz/run.sh have come, while it runs or after it:
# for each target the executions so far (the last count of every worker's log, added
# up), the executions a second of each worker at its last report, and what was found.
#   fuzz/progress.sh [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-fuzz
shopt -s nullglob
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in "$out"/run/*/; do names+=("$(basename "$dir")"); done
fi
for name in "${names[@]}"; do
  logs=("$out/run/$name"/fuzz-*.log)
  [ ${#logs[@]} -eq 0 ] && logs=("$out/$name.log")
  # A status line of libFuzzer begins "#N" and ends with "exec/s: R rss: ..."; the final
  # statistics, where a worker got that far, give its whole count.
  awk -v name="fuzz_$name" '
    FNR == 1 { if (file != "") flush(); file = FILENAME; last = 0; rate = ""; final = "" }
    /^#[0-9]+/ { n = substr($1, 2) + 0; if (n > last) last = n
                 for (i = 1; i < NF; ++i) if ($i == "exec/s:") rate = $(i + 1) }
    /^stat::number_of_executed_units/ { final = $2 }
    function flush() { total += final != "" ? final : last; rates = rates " " (rate == "" ? "-" : rate); ++workers }
    END { if (file != "") flush()
          printf "%s: %d executions in %d logs; exec/s per log:%s\n", name, total, workers, rates }
  ' "${logs[@]}"
done
found=$(find "$out/artifacts" -type f -newer "$out/run.start" 2>/dev/null || true)
if [ -n "$found" ]; then printf 'found:\n%s\n' "$found"; else echo "found: nothing"; fi
