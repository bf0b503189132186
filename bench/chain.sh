#!/usr/bin/env bash
# The whole chain's processor time per sheet on a plan of nine "ps" sheets
# from a local GeoTIFF mosaic in Web Mercator: gridplan, sheetfetch and
# gridrun (whose per-chart script has kapmake resample each chart straight
# from the mosaic), against a plain serial shell loop that does the same
# work per sheet with gdalwarp (the mosaic onto the sheet's UTM grid with
# its margin, cubic), gdal_translate (to JPEG, quality 90), kapmake
# --corners, tplfill and kapmake (the chart from the JPEG).  Prints both
# per sheet and their ratio (the target: at most 0.6).  Processor time is
# user + system of every process, which other work on the machine changes
# less than wall time; still, one run's figure varies by a tenth, so the
# chain and the loop run RUNS times each (3 by default), in turn, from
# nothing, and each figure is the median of its runs.
#
# usage: [RUNS=N] bench/chain.sh [BUILD-FOLDER]   (default build/test)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
# The interpreter with GDAL's Python bindings and numpy.
python=${PYTHON:-/usr/bin/python3}
for tool in /usr/bin/time gdalwarp gdal_translate "$python"; do
  command -v "$tool" >/dev/null || {
    echo "chain.sh: $tool is missing" >&2
    exit 2
  }
done
cmake --build "$build" --target gridplan sheetfetch gridrun tplfill \
  kapmake >/dev/null

scratch=$(mktemp -d "/dev/shm/chain.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"
ln -s "$build/tplfill/tplfill" "$scratch/bin/tplfill"
ln -s "$build/kapmake/kapmake" "$scratch/bin/kapmake"
PATH=$scratch/bin:$PATH
export PATH

echo "Making the mosaic ..."
# The mosaic covers the planned sheets (gridplan adds a column and a row).
"$python" "$root/tests/sheetfetch_sources.py" "$scratch/sources" 17 570000 \
  4660000 579000 4668000 16 --no-tiles --no-mbtiles >/dev/null
project=$scratch/project
mkdir -p "$project/run/bin" "$project/work"
cp "$root/kapmake/mkchart.sh" "$project/run/bin/mkchart.sh"
cp "$root/examples/presque-isle/work/tplfill.hdr" "$project/work/"
cat >"$project/skysheet.ini" <<INI
ChartType=ps
WorkPath=../work
ChartPath=../charts
CLEAN=1
DEBUG=0
ImageSource=$scratch/sources/mosaic.tif
INI
cat >"$project/work/TerraFetcherRegion.txt" <<REGION
UTM zone 17
570500 4665500
datum WGS84 hemisphere N
575500 4662500
REGION

# Processor seconds of the command "$@" and the processes it waited for.
cpu() {
  /usr/bin/time -f "%U %S" -o "$scratch/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f", $1 + $2 }' "$scratch/time"
}

# Each program's processor seconds go to a line of $scratch/steps.
chain() {
  cd "$project/run"
  for step in gridplan sheetfetch gridrun; do
    /usr/bin/time -a -o "$scratch/steps" -f "$step %U %S" "$step" ||
      return 1
  done
}
# Removes what the chain made, so that its next run starts from nothing.
unmake_chain() {
  rm -rf "$project/charts" "$project/runall.sh"
  find "$project/work" -mindepth 1 -maxdepth 1 ! -name tplfill.hdr \
    ! -name TerraFetcherRegion.txt -exec rm -rf {} +
}
export -f chain
export project scratch
PATH=$build/gridplan:$build/sheetfetch:$build/gridrun:$PATH

# The same work per sheet by a plain serial loop, the chart from the JPEG.
loop() {
  set -e
  mkdir -p "$project/loop"
  cd "$project/loop"
  while read -r image _ zone xs ye xe ys; do
    name=${image%.jpg}
    gdalwarp -q -overwrite -r cubic -t_srs "EPSG:326$zone" \
      -te $((xs - 8)) $((ys - 8)) $((xe + 1 + 8)) $((ye + 1 + 8)) \
      -ts 3016 2016 "$mosaic" "$name.tif"
    gdal_translate -q -of JPEG -co QUALITY=90 "$name.tif" "$image"
    rm "$name.tif"
    mkdir -p "$name"
    line="$image = $zone $xs $ye $xe $ys"
    (cd "$name" && printf 'ps\n' >gridplan.ini &&
      kapmake --corners --sheet="$line" &&
      cp "$project/work/tplfill.hdr" . && tplfill >/dev/null)
    kapmake --edition=2026-01-01 --sheet="$line" "$image" "$name/new.hdr" \
      "$name.kap"
  done <"$project/work/terrafetcher.txt"
}
export -f loop
export mosaic=$scratch/sources/mosaic.tif

runs=${RUNS:-3}
: >"$scratch/chain_cpu"
: >"$scratch/loop_cpu"
for run in $(seq "$runs"); do
  echo "Run $run of $runs: the chain (gridplan, sheetfetch, gridrun) ..."
  unmake_chain
  : >"$scratch/steps"
  cpu bash -c chain >>"$scratch/chain_cpu"
  echo >>"$scratch/chain_cpu"
  cp "$scratch/steps" "$scratch/steps.$run"
  sheets=$(wc -l <"$project/work/terrafetcher.txt" | tr -d ' ')
  charts=$(ls "$project/charts"/*.kap | wc -l | tr -d ' ')
  [ "$charts" = "$sheets" ] || {
    echo "chain.sh: the chain made $charts of $sheets charts" >&2
    exit 1
  }
  echo "Run $run of $runs: the serial loop (gdalwarp, gdal_translate," \
    "kapmake) ..."
  rm -rf "$project/loop"
  cpu bash -c loop >>"$scratch/loop_cpu"
  echo >>"$scratch/loop_cpu"
  loop_charts=$(ls "$project/loop"/*.kap | wc -l | tr -d ' ')
  [ "$loop_charts" = "$sheets" ] || {
    echo "chain.sh: the loop made $loop_charts of $sheets charts" >&2
    exit 1
  }
done
# The median of the numbers in file $1, one a line.
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'
}
chain_cpu=$(median "$scratch/chain_cpu")
loop_cpu=$(median "$scratch/loop_cpu")
# The steps of the chain's median run.
median_run=$(awk -v m="$chain_cpu" '$1 + 0 == m + 0 { print NR; exit }' \
  "$scratch/chain_cpu")
cp "$scratch/steps.$median_run" "$scratch/steps"

per() { awk -v a="$1" -v n="$sheets" 'BEGIN { printf "%.2f", a / n }'; }
per_each() {
  awk -v n="$sheets" '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 / n }' "$1"
}
echo
echo "$sheets sheets; processor time per sheet, medians of $runs runs:"
echo "  chain (gridplan, sheetfetch, gridrun; charts from the source):" \
  "$(per "$chain_cpu") s"
echo "  serial loop (gdalwarp, gdal_translate, kapmake from the JPEG):" \
  "$(per "$loop_cpu") s"
awk -v n="$sheets" '{ printf "    %-10s %.2f s\n", $1, ($2 + $3) / n }' \
  "$scratch/steps"
# Every run's figure, to show how far they spread.
echo "  runs per sheet: chain $(per_each "$scratch/chain_cpu"), loop" \
  "$(per_each "$scratch/loop_cpu")"
echo "  ratio $(awk -v a="$chain_cpu" -v b="$loop_cpu" \
  'BEGIN { printf "%.2f", a / b }') (target: at most 0.6)"
