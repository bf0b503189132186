#!/usr/bin/env bash
# How a chart's pixels fare when kapmake resamples them from the sheet
# image (source to sheet image by sheetfetch, then the image to the chart)
# and straight from the image's source, on imagery with fine detail: the
# demo's mosaic, drawn by sheetimage (the UTM grid every 100 m in thin
# lines, and labels).  For one of the demo's sheets it prints
#   - each chart's PSNR against a one-step full-colour warp of the source
#     onto the chart's Mercator grid;
#   - the processor time of sheetfetch, of kapmake from the image and from
#     the source, and of gdalwarp -multi of the image and of the source
#     onto the same grid (the target: kapmake at most 1.0x gdalwarp -multi).
# Times are processor time (user + system, all threads), which other work
# on the machine changes less than wall time.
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
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
echo "Making the demo's project, imagery, sheet images and charts ..."
sh "$root/examples/demo.sh" "$root/examples" "$scratch/demo" \
  "$build/gridplan/gridplan" "$build/tplfill/tplfill" \
  "$build/kapmake/kapmake" "$build/examples/sheetimage/sheetimage" \
  "$root/kapmake/mkchart.sh" "$build/gridrun/gridrun" \
  "$build/sheetfetch/sheetfetch" >/dev/null
project=$scratch/demo/presque-isle
# A sheet inside the demo's imagery, whose image holds its whole margin:
# the chart of a sheet at the imagery's edge continues its image's edge
# there, and so is made from the image.
name=usq573746645
line=$(grep "^$name.jpg " "$project/work/terrafetcher.txt")
source=$project/imagery/mosaic.vrt
image=$project/work/$name.jpg
# The sheet's filled header, from its chart folder, which the per-chart
# script keeps with CLEAN=0.
(cd "$project/run" && PATH=$build/tplfill:$build/kapmake:$PATH \
  sh bin/mkchart.sh "$name" ../work ../charts 0) >/dev/null
header=$project/work/$name/new.hdr

# Processor seconds of the command "$@", its output dropped: the median
# of five runs, as one run's figure varies by a tenth from run to run.
cpu() {
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%U %S" -o "$scratch/time" "$@" >/dev/null 2>&1
    awk '{ printf "%.2f\n", $1 + $2 }' "$scratch/time"
  done | sort -n | sed -n 3p
}

fetch=$(cd "$project/run" && cpu "$build/sheetfetch/sheetfetch" --force \
  --jobs=1 "$name")
# kapmake as the per-chart script runs it, in the run folder, where the
# sidecar's relative source name is taken from.
from_image=$(cd "$project/run" && cpu "$build/kapmake/kapmake" \
  --pixels-from=image --sheet="$line" "$image" "$header" "$scratch/image.kap")
from_source=$(cd "$project/run" && cpu "$build/kapmake/kapmake" \
  --pixels-from=source --sheet="$line" "$image" "$header" \
  "$scratch/source.kap")
"$build/bench/resample_psnr" "$source" "$header" "$line" "$scratch/image.kap" \
  "$scratch/source.kap" >"$scratch/psnr"
read -r _ width height left top pixel_width pixel_height < <(head -n 1 \
  "$scratch/psnr")
right=$(awk -v l="$left" -v w="$width" -v p="$pixel_width" \
  'BEGIN { printf "%.10f", l + w * p }')
bottom=$(awk -v t="$top" -v h="$height" -v p="$pixel_height" \
  'BEGIN { printf "%.10f", t - h * p }')
# gdalwarp -multi onto the chart's grid, to a GeoTIFF (no palette).
multi() {
  cpu gdalwarp -q -overwrite -multi -wo NUM_THREADS=ALL_CPUS -r cubic \
    -t_srs EPSG:3395 -te "$left" "$bottom" "$right" "$top" \
    -ts "$width" "$height" "$1" "$scratch/multi.tif"
}
multi_image=$(multi "$image")
multi_source=$(multi "$source")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Sheet $name, chart grid $width x $height pixels:"
sed -n 2p "$scratch/psnr"
echo "Processor time: sheetfetch of the sheet $fetch s (warp, JPEG encode);"
echo "  kapmake from the image $from_image s (JPEG decode, warp, palette," \
  "KAP) against gdalwarp -multi of the image $multi_image s:" \
  "$(ratio "$from_image" "$multi_image")x"
echo "  kapmake from the source $from_source s (warp, palette, KAP) against" \
  "gdalwarp -multi of the source $multi_source s:" \
  "$(ratio "$from_source" "$multi_source")x"
echo "  chart from the image: sheetfetch + kapmake" \
  "$(awk -v a="$fetch" -v b="$from_image" 'BEGIN { printf "%.2f", a + b }') s"
