#!/usr/bin/env bash
# How a chart's pixels fare through the chain of today against a one-step
# resampling, on imagery with fine detail: the demo's mosaic, drawn by
# sheetimage (the UTM grid every 100 m in thin lines, and labels).  For
# the demo's first sheet it prints
#   - the chart's PSNR against a one-step full-colour warp of the source
#     onto the chart's Mercator grid, (a) for the chain of today (source to
#     the sheet JPEG by sheetfetch, then kapmake's warp and palette) and
#     (b) for a one-step path (source onto the chart's grid, then
#     kapmake's palette), with the processor time of each step;
#   - kapmake's processor time against gdalwarp -multi of the sheet image
#     onto the same grid.
# Times are processor time (user + system, all threads), which other work
# on the machine changes less than wall time.  Only measures: the one-step
# path is not a program.
#
# usage: bench/resample.sh [BUILD-FOLDER]   (default build/test)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
for tool in /usr/bin/time gdalwarp; do
  command -v "$tool" >/dev/null || {
    echo "resample.sh: $tool is missing" >&2
    exit 2
  }
done
cmake --build "$build" --target resample_psnr gridplan tplfill kapmake \
  sheetimage gridrun sheetfetch >/dev/null

scratch=$(mktemp -d "/dev/shm/resample.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
echo "Making the demo's project, imagery, sheet images and charts ..."
sh "$root/examples/demo.sh" "$root/examples" "$scratch/demo" \
  "$build/gridplan/gridplan" "$build/tplfill/tplfill" \
  "$build/kapmake/kapmake" "$build/examples/sheetimage/sheetimage" \
  "$root/kapmake/mkchart.sh" "$build/gridrun/gridrun" \
  "$build/sheetfetch/sheetfetch" >/dev/null
project=$scratch/demo/presque-isle
name=usq573046640
line=$(grep "^$name.jpg " "$project/work/terrafetcher.txt")
source=$project/imagery/mosaic.vrt
image=$project/work/$name.jpg
# The filled header of the sheet, which the demo's run with DEBUG=1 keeps.
header=$project/work/$name/new.hdr

# Processor seconds of the command "$@", its output dropped.
cpu() {
  /usr/bin/time -f "%U %S" -o "$scratch/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f", $1 + $2 }' "$scratch/time"
}

fetch=$(cd "$project/run" && cpu "$build/sheetfetch/sheetfetch" --force \
  --jobs=1 "$name")
kapmake=$(cd "$project/work/$name" && cpu "$build/kapmake/kapmake" \
  --sheet="$line" "$image" "$header" "$scratch/chart.kap")
"$build/bench/resample_psnr" "$source" "$image" "$header" "$line" \
  >"$scratch/psnr"
read -r _ width height left top pixel_width pixel_height < <(head -n 1 \
  "$scratch/psnr")
right=$(awk -v l="$left" -v w="$width" -v p="$pixel_width" \
  'BEGIN { printf "%.10f", l + w * p }')
bottom=$(awk -v t="$top" -v h="$height" -v p="$pixel_height" \
  'BEGIN { printf "%.10f", t - h * p }')
multi=$(cpu gdalwarp -q -overwrite -multi -wo NUM_THREADS=ALL_CPUS -r cubic \
  -t_srs EPSG:3395 -te "$left" "$bottom" "$right" "$top" \
  -ts "$width" "$height" "$image" "$scratch/multi.tif")

echo
echo "Sheet $name, chart grid $width x $height pixels:"
sed -n 2,3p "$scratch/psnr"
echo "(a) today's chain: sheetfetch of the sheet $fetch s (warp and JPEG" \
  "encode), kapmake $kapmake s (JPEG decode, warp, palette, KAP)"
echo "kapmake $kapmake s against gdalwarp -multi of the same grid $multi s"
