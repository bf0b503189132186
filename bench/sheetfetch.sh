#!/usr/bin/env bash
# Fetches a plan of 24 "ps" sheets (3000 x 2000 pixels each) with
# sheetfetch and, side by side, with a gdalwarp loop doing the same work
# per sheet (gdalwarp -r cubic onto the sheet's UTM grid, then
# gdal_translate to JPEG at quality 90), from two sources: a local GeoTIFF
# mosaic in Web Mercator (zoom 17 pixels, 0.89 m on the ground here), and
# the same mosaic as XYZ tiles served by a local Python http.server through
# a GDAL WMS XML file with a fresh disk cache for each run.  Prints the
# wall time and peak memory (GNU time) of sheetfetch --jobs=1, sheetfetch
# with its default jobs, the loop, and the loop's sheets run by xargs -P
# as many at once as there are processors, each with its processor time
# (user + system), the ratio of the default's wall time to the loop's and
# of its processor time to xargs -P's.  Targets, on two cores: the default
# at most 0.6 of the loop's time, peak memory under 300 MB.
#
# usage: bench/sheetfetch.sh [PATH-TO-SHEETFETCH [PATH-TO-GRIDPLAN]]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/demo/sheetfetch/sheetfetch}"
gridplan="${2:-$(dirname "$program")/../gridplan/gridplan}"
for binary in "$program" "$gridplan"; do
  if [[ ! -x "$binary" ]]; then
    echo "sheetfetch.sh: no program at $binary; build the demo preset" \
         "or pass the paths" >&2
    exit 2
  fi
done
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
gridplan="$(cd "$(dirname "$gridplan")" && pwd)/$(basename "$gridplan")"
if [[ ! -x /usr/bin/time ]]; then
  "$root/quickstart" install bench >/dev/null || true
fi
for tool in gdalwarp gdal_translate /usr/bin/python3 /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "sheetfetch.sh: $tool is missing (Debian: gdal-bin," \
         "python3-gdal, time)" >&2
    exit 2
  fi
done

base=/dev/shm
[[ -d $base && -w $base ]] || base="${TMPDIR:-/tmp}"
work="$(mktemp -d "$base/sheetfetch-bench.XXXXXX")"
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# The plan: one region snapped to 5 x 3 sheets, plus the column and the
# row the planner adds, 6 x 4 = 24 sheets from 570000 E, 4662000 N.
mkdir -p project/run project/work
cat >project/skysheet.ini <<INI
ChartType=ps
WorkPath=../work
ChartPath=../charts
CLEAN=1
DEBUG=0
INI
printf 'UTM zone 17\n570100 4667900\ndatum WGS84 hemisphere N\n584900 4662100\n' \
  >project/work/TerraFetcherRegion.txt
(cd project/run && "$gridplan" >/dev/null)
sheets=$(wc -l <project/work/terrafetcher.txt)

echo "Making the sources (a mosaic of the plan's 18 x 8 km, and its tiles)..."
/usr/bin/python3 "$root/tests/sheetfetch_sources.py" sources 17 \
  570000 4662000 588000 4670000 17 --no-mbtiles

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd sources && exec /usr/bin/python3 -m http.server "$port" \
  --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
/usr/bin/python3 "$root/tests/sheetfetch_sources.py" wms-xml tiles.xml "$port" 17
sleep 1

# The loop a user would write: each sheet's box and size by hand.  sheet.sh
# makes one sheet from its tile-list line's fields; loop.sh runs it for
# every sheet in turn, xargs -P for as many at once as there are
# processors.
cat >sheet.sh <<'SHEET'
source=$1 out=$2 image=$3 zone=$5 xs=$6 ye=$7 xe=$8 ys=$9
gdalwarp -q -overwrite -t_srs "EPSG:$((32600 + zone))" \
  -te "$xs" "$ys" "$((xe + 1))" "$((ye + 1))" -ts 3000 2000 -r cubic \
  -of VRT "$source" "$out/$image.vrt"
gdal_translate -q -of JPEG -co QUALITY=90 "$out/$image.vrt" "$out/$image"
SHEET
cat >loop.sh <<'LOOP'
source=$1 out=$2
mkdir -p "$out"
while read -r line; do
  # The fields are meant to split.
  # shellcheck disable=SC2086
  bash sheet.sh "$source" "$out" $line
done <project/work/terrafetcher.txt
LOOP
cat >xargs.sh <<'XARGS'
source=$1 out=$2
mkdir -p "$out"
xargs -P "$(nproc)" -L 1 bash sheet.sh "$source" "$out" \
  <project/work/terrafetcher.txt
XARGS

# Runs "$@" under GNU time; prints "SECONDS PEAK_MB PROCESSOR_SECONDS"
# (user + system, every process and thread).
measure() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.out" "$@" >/dev/null 2>"$work/err.out" ||
    { cat "$work/err.out" >&2; echo "sheetfetch.sh: $1 failed" >&2; exit 1; }
  awk '{ printf "%.1f %.0f %.1f\n", $1, $2 / 1024, $3 + $4 }' "$work/time.out"
}

fresh_cache() { rm -rf "$work/cache"; export GDAL_DEFAULT_WMS_CACHE_PATH="$work/cache"; }

printf '\n%d sheets of 3000 x 2000 pixels on %s processors\n' "$sheets" \
  "$(nproc)"
printf '%-10s %-22s %10s %10s %10s\n' source run seconds "peak MB" \
  "processor"
row() { printf '%-10s %-22s %10s %10s %10s\n' "$@"; }
for source in mosaic tiles; do
  if [[ $source == mosaic ]]; then dataset=$work/sources/mosaic.tif; else dataset=$work/tiles.xml; fi
  fresh_cache
  read -r one_s one_mb one_cpu < <(cd project/run && measure "$program" --force --jobs=1 "--source=$dataset")
  fresh_cache
  read -r all_s all_mb all_cpu < <(cd project/run && measure "$program" --force "--source=$dataset")
  fresh_cache
  read -r loop_s loop_mb loop_cpu < <(measure bash loop.sh "$dataset" "$work/loop")
  fresh_cache
  read -r xargs_s xargs_mb xargs_cpu < <(measure bash xargs.sh "$dataset" "$work/xargs")
  row "$source" "sheetfetch --jobs=1" "$one_s" "$one_mb" "$one_cpu"
  row "$source" "sheetfetch (default)" "$all_s" "$all_mb" "$all_cpu"
  row "$source" "gdalwarp loop" "$loop_s" "$loop_mb" "$loop_cpu"
  row "$source" "gdalwarp, xargs -P$(nproc)" "$xargs_s" "$xargs_mb" "$xargs_cpu"
  printf '%-10s time: default / loop = %s (target: at most 0.6)\n' "$source" \
    "$(awk -v a="$all_s" -v b="$loop_s" 'BEGIN { printf "%.2f", a / b }')"
  printf '%-10s processor: default / xargs -P = %s\n' "$source" \
    "$(awk -v a="$all_cpu" -v b="$xargs_cpu" 'BEGIN { printf "%.2f", a / b }')"
done
