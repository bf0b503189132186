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
binary=${1:-$repo/build/demo/gridplan/gridplan}
case $binary in /*) ;; *) binary=$(pwd)/$binary ;; esac
runs=${RUNS:-3}
if [ ! -x "$binary" ]; then
  echo "preview.sh: no planner at $binary; build it or pass its path" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "preview.sh: /usr/bin/time is missing (Debian package 'time')" >&2
  exit 2
fi

root=$(mktemp -d /dev/shm/gridplan-preview-bench.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir "$root/run" "$root/work"
cat >"$root/skysheet.ini" <<INI
ChartType=us
WorkPath=$root/work
ChartPath=$root/charts
TerraFetcherPath=$root/images
DEBUG=0
CLEAN=1
INI
# Left 0, Bottom 499999, Right 1499999, Top 0: 2001 columns of 1001 rows.
echo "bench region 17 0 499999 x x x x 1499999 0" >"$root/work/TerraFetcherRegion.txt"

now() { date +%s%N; }

# Best wall time in nanoseconds of RUNS runs of "$@", its output dropped.
best_time() {
  best=
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    "$@" >/dev/null
    elapsed=$(($(now) - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    i=$((i + 1))
  done
  echo "$best"
}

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
