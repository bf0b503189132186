#!/usr/bin/env bash
# Makes one chart from a 3000 x 2000 JPEG sheet image with kapmake and,
# side by side in the same run, resamples the same image onto the same
# Mercator grid with gdalwarp (cubic, to a GeoTIFF).  Prints the best of N
# wall times of each, their ratio (target: kapmake at most 1.5 times
# gdalwarp's time), and kapmake's peak memory (target: under 200 MB).
# gdalwarp runs twice: as it comes (one thread) and with its warper on all
# processors, as kapmake's is; kapmake also runs held to one processor.
# Last, the chart's colours against gdalwarp's full-colour image as PSNR,
# beside pngquant's 127 colours without dithering (the best-known
# quantizer) and GDAL's median cut of the same image, for the photograph
# and for the demo's first sheet image (drawn by sheetimage: a light sheet
# of few colours with fine grid lines and labels).
#
# usage: bench/kapmake.sh [PATH-TO-KAPMAKE] [RUNS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-}"
runs="${2:-5}"
if [[ -z "$program" ]]; then
  for candidate in "$root"/build/demo/kapmake/kapmake \
                   "$root"/build/test/kapmake/kapmake; do
    if [[ -x "$candidate" ]]; then program="$candidate"; break; fi
  done
fi
if [[ -z "$program" || ! -x "$program" ]]; then
  echo "kapmake.sh: no kapmake binary; build one or pass its path" >&2
  exit 2
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
# tplfill of the same build, beside kapmake's folder.
tplfill="$(dirname "$program")/../tplfill/tplfill"
if [[ ! -x "$tplfill" ]]; then
  echo "kapmake.sh: no tplfill at $tplfill; build it beside kapmake" >&2
  exit 2
fi
# Peak memory comes from GNU time (the bench group of packages.txt);
# install it where that is possible.
if [[ ! -x /usr/bin/time ]]; then
  "$root/quickstart" install bench >/dev/null || true
fi
# pngquant, the quality yardstick, comes from the bench group as well.
if ! command -v pngquant >/dev/null; then
  "$root/quickstart" install bench >/dev/null || true
fi
for tool in gdalwarp gdal_translate cs2cs taskset pngquant /usr/bin/python3 \
            /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "kapmake.sh: $tool is missing (Debian: gdal-bin, proj-bin," \
         "python3-gdal, util-linux, pngquant, time)" >&2
    exit 2
  fi
done
# The demo's sheet image generator, built beside kapmake.
sheetimage="$(dirname "$program")/../examples/sheetimage/sheetimage"
if [[ ! -x "$sheetimage" ]]; then
  echo "kapmake.sh: no sheetimage beside $program; build the demo" >&2
  exit 2
fi

base=/dev/shm
[[ -d $base && -w $base ]] || base="${TMPDIR:-/tmp}"
work="$(mktemp -d "$base/kapmake-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# KEEP=1 leaves the scratch folder for a look.
[[ "${KEEP:-0}" == 1 ]] && trap 'echo "kept $work"' EXIT
cd "$work"

line='usq573046640.jpg = 17 573000 4664499 573749 4664000'
zone=17

# A photograph-like sheet image: noise of several scales in three hues,
# fine grain, JPEG at quality 90.
/usr/bin/python3 - <<'PYTHON'
import numpy as np
from osgeo import gdal
w, h = 3000, 2000
rng = np.random.default_rng(5)
def octave(cells_x, cells_y):
    grid = rng.random((cells_y + 2, cells_x + 2))
    ys = np.linspace(0, cells_y, h)
    xs = np.linspace(0, cells_x, w)
    y0 = ys.astype(int); x0 = xs.astype(int)
    ty = (ys - y0)[:, None]; tx = (xs - x0)[None, :]
    a = grid[y0][:, x0]; b = grid[y0][:, x0 + 1]
    c = grid[y0 + 1][:, x0]; d = grid[y0 + 1][:, x0 + 1]
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty
def fractal():
    total = np.zeros((h, w)); amplitude = 1.0
    for cells in (6, 12, 24, 48, 96, 192, 384):
        total += amplitude * octave(cells, cells * 2 // 3); amplitude *= 0.55
    return (total - total.min()) / (total.max() - total.min())
kind, detail, shade = fractal(), fractal(), fractal()
grain = rng.normal(0, 6, (h, w))
r = np.where(kind < 0.45, 50 + 90 * detail, 160 + 80 * detail)
g = np.where(kind < 0.45, 90 + 130 * detail, 130 + 70 * detail)
b = np.where(kind < 0.45, 40 + 50 * detail, 70 + 90 * detail)
light = 0.45 + 0.8 * shade
ds = gdal.GetDriverByName('MEM').Create('', w, h, 3)
for i, band in enumerate((r, g, b)):
    ds.GetRasterBand(i + 1).WriteArray(
        np.clip(band * light + grain, 0, 255).astype(np.uint8))
gdal.GetDriverByName('JPEG').CreateCopy('sheet.jpg', ds,
                                        options=['QUALITY=90'])
PYTHON

# The header as the chain makes it: the corners kapmake --corners finds,
# filled into the example's template by tplfill, which reads them.
"$program" --corners --sheet="$line"
echo us > gridplan.ini
cp "$root/examples/presque-isle/work/tplfill.hdr" tplfill.hdr
"$tplfill"
# The decimal degrees tplfill wrote, for gdalwarp's grid below.
read -r north west south east < <(awk -F'[/,]' '
  /^REF\/1,/ { n = $5; w = $6 }
  /^REF\/3,/ { s = $5; e = $6 }
  END { print n, w, s, e }' new.hdr)

# The same grid for gdalwarp: the image placed by a world file, the chart's
# corners in World Mercator metres.
printf '0.25\n0\n0\n-0.25\n573000.125\n4664499.875\n' > sheet.wld
read -r xmin ymax _ < <(echo "$north $west" | cs2cs -f %.6f EPSG:4326 EPSG:3395)
read -r xmax ymin _ < <(echo "$south $east" | cs2cs -f %.6f EPSG:4326 EPSG:3395)

run_kapmake() { "$program" --sheet="$line" sheet.jpg new.hdr chart.kap; }
run_gdalwarp() {
  gdalwarp -q -overwrite -s_srs "EPSG:326$zone" -t_srs EPSG:3395 \
    -te "$xmin" "$ymin" "$xmax" "$ymax" -ts 3000 2000 -r cubic -wo INIT_DEST=255 \
    -of GTiff "$@" sheet.jpg warped.tif
}
run_gdalwarp_all() { run_gdalwarp -multi -wo NUM_THREADS=ALL_CPUS; }
# kapmake held to one processor, for a comparison without its threads.
run_kapmake_one() {
  taskset -c 0 "$program" --sheet="$line" sheet.jpg new.hdr chart.kap
}

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }
best_k="" best_g="" best_m="" best_o=""
for _ in $(seq "$runs"); do
  for which in k g m o; do
    start=$(now)
    case $which in
      k) run_kapmake ;; g) run_gdalwarp ;; m) run_gdalwarp_all ;;
      o) run_kapmake_one ;;
    esac
    took=$(seconds "$start" "$(now)")
    best="best_$which"
    if [[ -z "${!best}" ]] ||
       awk -v t="$took" -v b="${!best}" 'BEGIN { exit !(t < b) }'; then
      printf -v "$best" '%s' "$took"
    fi
  done
done
ratio=$(awk -v a="$best_k" -v b="$best_g" 'BEGIN { printf "%.2f", a / b }')
ratio_all=$(awk -v a="$best_k" -v b="$best_m" 'BEGIN { printf "%.2f", a / b }')
ratio_one=$(awk -v a="$best_o" -v b="$best_g" 'BEGIN { printf "%.2f", a / b }')

/usr/bin/time -v "$program" --sheet="$line" sheet.jpg new.hdr chart.kap \
  2> time.log
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.log)
/usr/bin/time -v bash -c "$(declare -f run_gdalwarp); \
  xmin=$xmin ymin=$ymin xmax=$xmax ymax=$ymax zone=$zone run_gdalwarp" \
  2> time.log
gdal_peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.log)

# Colour quality against gdalwarp's full-colour image of the same grid: the
# chart's palette image, pngquant's 127 colours without dithering, and
# GDAL's own median cut of 127 colours with each pixel mapped to its
# nearest colour (no dithering).  Prints the three PSNRs in dB, over the
# pixels that gdalwarp fills wholly from the sheet image (its alpha band):
# past the sheet the chart continues the image's edge pixels as its
# margin, where gdalwarp leaves white.
colour_quality() {
  run_gdalwarp -dstalpha
  gdal_translate -q -of PNG -b 1 -b 2 -b 3 warped.tif warped.png
  rm -f warped-q.png
  pngquant --nofs --ext -q.png 127 warped.png
  /usr/bin/python3 - <<'PYTHON'
import numpy as np
from osgeo import gdal
def rgb(path):
    data = gdal.Open(path)
    band = data.GetRasterBand(1)
    table = band.GetColorTable()
    if data.RasterCount == 1 and table is not None:
        colours = np.array([table.GetColorEntry(i)[:3]
                            for i in range(table.GetCount())], dtype=np.int32)
        return colours[band.ReadAsArray()].reshape(-1, 3)
    return np.stack([data.GetRasterBand(i + 1).ReadAsArray()
                     for i in range(3)], axis=-1).reshape(-1, 3).astype(
                         np.int32)
image = rgb('warped.tif')
full = gdal.Open('warped.tif')
inside = full.GetRasterBand(4).ReadAsArray().reshape(-1) == 255
def psnr(other):
    return 10 * np.log10(255 * 255 /
                         ((other - image)[inside] ** 2).mean())
bands = [full.GetRasterBand(i + 1) for i in range(3)]
table = gdal.ColorTable()
gdal.ComputeMedianCutPCT(bands[0], bands[1], bands[2], 127, table)
cut = np.array([table.GetColorEntry(i)[:3] for i in range(table.GetCount())],
               dtype=np.int32)
best = np.full(image.shape[0], 1 << 30)
nearest = np.zeros(image.shape[0], dtype=np.int64)
for j, colour in enumerate(cut):
    distance = ((image - colour) ** 2).sum(axis=1)
    closer = distance < best
    best[closer] = distance[closer]
    nearest[closer] = j
print("%.2f %.2f %.2f" % (psnr(rgb('chart.kap')), psnr(rgb('warped-q.png')),
                          psnr(cut[nearest])))
PYTHON
}
read -r photo_ours photo_pngquant photo_gdal < <(colour_quality)
# The demo's first sheet, through the same grid.
"$sheetimage" --sheet="$line" sheet.jpg
run_kapmake
run_gdalwarp
read -r demo_ours demo_pngquant demo_gdal < <(colour_quality)
gap() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.2f", a - b }'; }

echo "sheet image:          3000 x 2000 JPEG, $(stat -c %s sheet.jpg) bytes"
echo "chart:                $(stat -c %s chart.kap) bytes"
echo "kapmake:              ${best_k} s (best of $runs)"
echo "gdalwarp:             ${best_g} s (one thread, as it comes)"
echo "gdalwarp -multi:      ${best_m} s (warper on all processors)"
echo "ratio:                ${ratio} (target: at most 1.5)"
echo "ratio to -multi:      ${ratio_all}"
echo "kapmake, one CPU:     ${best_o} s, ratio to gdalwarp ${ratio_one}"
echo "kapmake peak memory:  $((peak_kb / 1024)) MiB (target: under 200 MB)"
echo "gdalwarp peak memory: $((gdal_peak_kb / 1024)) MiB"
echo "PSNR against gdalwarp's full-colour image (chart, pngquant --nofs 127," \
     "GDAL's median cut; chart less pngquant):"
echo "  photograph:         ${photo_ours} dB, ${photo_pngquant} dB," \
     "${photo_gdal} dB; $(gap "$photo_ours" "$photo_pngquant") dB"
echo "  demo sheet:         ${demo_ours} dB, ${demo_pngquant} dB," \
     "${demo_gdal} dB; $(gap "$demo_ours" "$demo_pngquant") dB" \
     "(target: at least -0.30)"
