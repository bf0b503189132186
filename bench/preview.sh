#!/bin/sh
# Times the layout preview (gridplan --preview) of the large benchmark grid
# (2,003,001 sheets) in a folder on /dev/shm, beside a normal planner run of
# the same grid, and prints their ratio (target: at most 10) and the
# preview's peak memory (target: under 64 MB).  Each time is the best of
# RUNS runs.
#
# usage: bench/preview.sh [GRIDPLAN_BINARY]
#   GRIDPLAN_BINARY defaults to build/demo/gridplan/gridplan (a Release build:
#   `cmake --workflow --preset demo` makes it).  RUNS defaults to 3.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
. "$repo/bench/lib.sh"
find_planner preview.sh "${1:-}"
make_bench_project gridplan-preview-bench

cd "$root/run"
plan_ns=$(best_time "$binary")
preview_ns=$(best_time "$binary" --preview)
/usr/bin/time -f '%M' -o "$root/peak" "$binary" --preview >/dev/null
peak_kb=$(cat "$root/peak")

seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
geojson_bytes=$(wc -c <"$root/work/gridplan-preview.geojson")
svg_bytes=$(wc -c <"$root/work/gridplan-preview.svg")
echo "sheets:           2003001"
echo "normal run:       $(seconds "$plan_ns") s"
echo "preview:          $(seconds "$preview_ns") s"
awk -v a="$preview_ns" -v b="$plan_ns" \
  'BEGIN { printf "ratio:            %.2f (target: at most 10)\n", a / b }'
awk -v kb="$peak_kb" \
  'BEGIN { printf "peak memory:      %.1f MB (target: under 64 MB)\n", kb / 1024 }'
echo "GeoJSON size:     $geojson_bytes bytes"
echo "SVG size:         $svg_bytes bytes"
