#!/bin/sh
# Times the sheet planner on a large grid (2,003,001 sheets, about 230 MB of
# tile list and batch script) in a folder on /dev/shm, beside the time
# `head -c` takes to write the same number of bytes into the same folder, and
# reports the planner's peak memory.  Each is the best of RUNS runs.
#
# usage: bench/gridplan.sh [GRIDPLAN_BINARY]
#   GRIDPLAN_BINARY defaults to build/demo/gridplan/gridplan (a Release build:
#   `cmake --workflow --preset demo` makes it).  RUNS defaults to 3.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
. "$repo/bench/lib.sh"
find_planner gridplan.sh "${1:-}"
make_bench_project gridplan-bench

run_planner() { (cd "$root/run" && "$binary"); }
write_with_head() { head -c "$bytes" /dev/zero >"$root/work/head.out"; }

planner_ns=$(best_time run_planner)
tiles=$(wc -c <"$root/work/terrafetcher.txt")
script=$(wc -c <"$root/runall.sh")
bytes=$((tiles + script))
sheets=$(wc -l <"$root/work/terrafetcher.txt")
head_ns=$(best_time write_with_head)
rm -f "$root/work/head.out"

peak_kb=$(cd "$root/run" &&
  /usr/bin/time -f %M "$binary" 2>&1 >/dev/null | tail -n 1)
# What the program takes before it plans anything (loading, libraries), to
# tell the planner's own memory apart from its start-up.
startup_kb=$(/usr/bin/time -f %M "$binary" --version 2>&1 >/dev/null |
  tail -n 1)

awk -v sheets="$sheets" -v bytes="$bytes" -v p="$planner_ns" -v h="$head_ns" \
    -v kb="$peak_kb" -v start="$startup_kb" -v runs="$runs" 'BEGIN {
  printf "sheets:            %d\n", sheets
  printf "bytes written:     %d (%.1f MB)\n", bytes, bytes / 1e6
  printf "gridplan:          %.3f s (best of %d)\n", p / 1e9, runs
  printf "head -c:           %.3f s (best of %d)\n", h / 1e9, runs
  printf "ratio:             %.2f (target at most 2.5)\n", p / h
  printf "peak memory:       %.1f MB (target under 8 MB)\n", kb / 1024
  printf "  of which start-up: %.1f MB (peak of gridplan --version)\n", start / 1024
}'
