#!/bin/sh
# Runs the whole chain on a scratch copy of the Presque Isle Bay example,
# from the settings to finished KAP charts, and prints what each step made:
#
#   sh demo.sh EXAMPLES SCRATCH GRIDPLAN TPLFILL KAPMAKE SHEETIMAGE MKCHART
#              GRIDRUN SHEETFETCH
#
# EXAMPLES is this folder, SCRATCH a folder that is emptied and refilled
# (the tracked example is never written to), GRIDPLAN, TPLFILL, KAPMAKE,
# SHEETIMAGE, GRIDRUN and SHEETFETCH the built programs, MKCHART the
# per-chart script.  SCRATCH keeps every output whole: presque-isle/ with
# the planner's files, the imagery mosaic, the sheet images, the charts and
# one chart folder, and gridplan.out, gridplan.err, gridplan-preview.out,
# sheetfetch.out, gridrun.out, gridrun-again.out and mkchart-debug.out with
# what the steps printed.
set -eu

if [ "$#" -ne 9 ]; then
  echo "usage: sh demo.sh EXAMPLES SCRATCH GRIDPLAN TPLFILL KAPMAKE" \
    "SHEETIMAGE MKCHART GRIDRUN SHEETFETCH" >&2
  exit 2
fi
examples=$1 scratch=$2 gridplan=$3 tplfill=$4 kapmake=$5 sheetimage=$6
mkchart=$7 gridrun=$8 sheetfetch=$9

project=$scratch/presque-isle
first=usq573046640

rm -rf "$scratch"
mkdir -p "$scratch/bin"
cp -R "$examples/presque-isle" "$scratch/"
# The per-chart script goes where the batch script calls it, and the
# programs it runs come first on PATH.
mkdir -p "$project/run/bin"
cp "$mkchart" "$project/run/bin/mkchart.sh"
chmod +x "$project/run/bin/mkchart.sh"
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}
ln -s "$(absolute "$tplfill")" "$scratch/bin/tplfill"
ln -s "$(absolute "$kapmake")" "$scratch/bin/kapmake"
PATH=$scratch/bin:$PATH
export PATH

# Prints a heading, then the first COUNT lines of FILE and how many there
# are in all when the file is longer.
excerpt() {
  heading=$1 file=$2 count=$3
  lines=$(wc -l <"$file" | tr -d ' ')
  if [ "$lines" -gt "$count" ]; then
    printf '\n== %s (first %s of %s lines)\n' "$heading" "$count" "$lines"
  else
    printf '\n== %s\n' "$heading"
  fi
  head -n "$count" "$file"
}

echo "Scratch copy of the example: $project"

excerpt "skysheet.ini" "$project/skysheet.ini" 20
excerpt "work/TerraFetcherRegion.txt" "$project/work/TerraFetcherRegion.txt" 20

# The planner runs in run/, below the settings file.
(cd "$project/run" && "$gridplan") >"$scratch/gridplan.out" \
  2>"$scratch/gridplan.err"
excerpt "gridplan, started in run/" "$scratch/gridplan.out" 20
excerpt "gridplan, standard error" "$scratch/gridplan.err" 20
excerpt "work/terrafetcher.txt" "$project/work/terrafetcher.txt" 6
excerpt "runall.sh" "$project/runall.sh" 14

# The preview draws the same grid into work/ and leaves the plan alone.
(cd "$project/run" && "$gridplan" --preview) >"$scratch/gridplan-preview.out"
printf '\n== gridplan --preview, started in run/ (last line)\n'
tail -n 1 "$scratch/gridplan-preview.out"

# The imagery: a mosaic of pictures drawn by sheetimage, one per 750 x
# 500 m block of the region (the UTM grid every 100 m, labelled), put
# together as a GDAL VRT in UTM zone 17N at 0.25 m a pixel.  Any raster
# GDAL opens would do as well: a GeoTIFF, an XYZ tile service, MBTiles.
SHEETIMAGE=$sheetimage sh "$examples/make-imagery.sh" "$project" >/dev/null
blocks=$(wc -l <"$project/work/terrafetcher.txt" | tr -d ' ')
printf '\n== imagery/mosaic.vrt: %s pictures of 750 x 500 m, 0.25 m a pixel\n' \
  "$blocks"

# The image fetcher cuts each sheet's image out of the mosaic
# (ImageSource= in skysheet.ini), in run/ like the planner.
(cd "$project/run" && "$sheetfetch") >"$scratch/sheetfetch.out" 2>&1
printf '\n== sheetfetch, started in run/ (first 3 and last lines)\n'
head -n 3 "$scratch/sheetfetch.out"
tail -n 1 "$scratch/sheetfetch.out"
(cd "$project/work" && ls -- *.jpg *.aux.xml | head -n 4)

# gridrun calls ./bin/mkchart.sh for every sheet, as the batch script
# would, from run/, where the relative WorkPath and ChartPath mean the same
# as for the planner; one sheet per processor at a time.  Off a terminal it
# prints a line per sheet; their times vary from run to run.
(cd "$project/run" && "$gridrun") >"$scratch/gridrun.out" 2>&1
lines=$(wc -l <"$scratch/gridrun.out" | tr -d ' ')
printf '\n== gridrun, started in run/ (first 4 and last of %s lines)\n' "$lines"
head -n 4 "$scratch/gridrun.out"
echo "..."
tail -n 1 "$scratch/gridrun.out"
charts=0 bytes=0
for chart in "$project"/charts/*.kap; do
  [ -f "$chart" ] || continue
  charts=$((charts + 1))
  bytes=$((bytes + $(wc -c <"$chart")))
done
printf '\n== gridrun, started in run/: %s charts in charts/, %s bytes\n' \
  "$charts" "$bytes"
(cd "$project/charts" && ls -l -- *.kap | awk '{ print $5, $NF }' | head -n 3)
sheets=$(wc -l <"$project/work/terrafetcher.txt" | tr -d ' ')
if [ "$charts" -ne "$sheets" ]; then
  echo "demo.sh: $sheets sheets but $charts charts" >&2
  exit 1
fi

# A second run finds every chart newer than its image and template.
(cd "$project/run" && "$gridrun") >"$scratch/gridrun-again.out"
printf '\n== gridrun again\n'
cat "$scratch/gridrun-again.out"

# A chart's text header, up to the byte that ends it.
LC_ALL=C awk 'index($0, "\032") { exit } { sub(/\r$/, ""); print }' \
  "$project/charts/$first.kap" >"$scratch/$first.header"
excerpt "charts/$first.kap: the text header" "$scratch/$first.header" 16

# CLEAN=1 removed the chart folders.  One sheet again by hand, with
# CLEAN=0 and DEBUG=1, shows each step and keeps its chart folder.
(cd "$project/run" &&
  ./bin/mkchart.sh "$first" ../work ../charts 0 1 /opt/terrafetcher) \
  >"$scratch/mkchart-debug.out"
excerpt "./bin/mkchart.sh $first ../work ../charts 0 1 /opt/terrafetcher" \
  "$scratch/mkchart-debug.out" 20
excerpt "work/$first/tplfill.inf" "$project/work/$first/tplfill.inf" 4
excerpt "work/$first/new.hdr" "$project/work/$first/new.hdr" 40

printf '\nAll outputs are kept whole in %s\n' "$scratch"
