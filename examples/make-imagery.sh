#!/bin/sh
# Draws stand-in imagery for a planned project: one picture per sheet of
# its tile list (a light texture, the UTM grid every 100 m, labelled, and
# the sheet's name), put together as the GDAL VRT mosaic
# PROJECT/imagery/mosaic.vrt in the sheets' UTM zone, which the example's
# settings name as ImageSource.  Run it after gridplan, in place of real
# imagery; awk writes the mosaic, so no GDAL tool is needed.
#
#   sh make-imagery.sh [PROJECT]      (default: the current folder)
#
# The pictures are drawn by sheetimage: $SHEETIMAGE when set, else the one
# on PATH, else the one installed beside chartkit, in PREFIX/lib/chartkit.
set -eu

project=${1:-.}
if [ "$#" -gt 1 ]; then
  echo "usage: sh make-imagery.sh [PROJECT]" >&2
  exit 2
fi
tiles=$project/work/terrafetcher.txt
if [ ! -f "$tiles" ]; then
  echo "make-imagery.sh: error: $tiles: no tile list; run gridplan in" \
    "$project/run first" >&2
  exit 1
fi

sheetimage=${SHEETIMAGE:-}
if [ -z "$sheetimage" ]; then
  if command -v sheetimage >/dev/null 2>&1; then
    sheetimage=sheetimage
  elif chartkit=$(command -v chartkit 2>/dev/null) &&
    [ -x "$(dirname "$chartkit")/../lib/chartkit/sheetimage" ]; then
    sheetimage=$(dirname "$chartkit")/../lib/chartkit/sheetimage
  else
    echo "make-imagery.sh: error: no sheetimage on PATH nor beside" \
      "chartkit (PREFIX/lib/chartkit/sheetimage); set SHEETIMAGE" >&2
    exit 1
  fi
fi

# The southern hemisphere's UTM codes are 327ZZ, the northern 326ZZ.
epsg_base=32600
if grep -q '\(^\|[[:space:]]\)Hemisphere=S\([[:space:]]\|$\)' \
  "$project/skysheet.ini" 2>/dev/null; then
  epsg_base=32700
fi

imagery=$project/imagery
mkdir -p "$imagery"
blocks=0
while read -r image _ zone xs ye xe ys; do
  "$sheetimage" --sheet="$image = $zone $xs $ye $xe $ys" \
    "$imagery/block$blocks.jpg"
  echo "block$blocks.jpg $zone $xs $ye $xe $ys"
  blocks=$((blocks + 1))
done <"$tiles" >"$imagery/blocks.txt"

# Every picture is 3000 x 2000 pixels over its sheet, whose far edges are
# the tile list's high x + 1 and low y; the mosaic's pixel is the sheets'.
awk -v base="$epsg_base" '
  {
    name[NR] = $1; zone = $2; x[NR] = $3; y[NR] = $4 + 1
    size = ($5 + 1 - $3) / 3000
    if (NR == 1 || $3 < west) west = $3
    if (NR == 1 || $4 + 1 > north) north = $4 + 1
    if (NR == 1 || $5 + 1 > east) east = $5 + 1
    if (NR == 1 || $6 < south) south = $6
  }
  END {
    printf "<VRTDataset rasterXSize=\"%d\" rasterYSize=\"%d\">\n",
      (east - west) / size, (north - south) / size
    printf "  <SRS>EPSG:%d</SRS>\n", base + zone
    printf "  <GeoTransform>%d, %.10g, 0, %d, 0, %.10g</GeoTransform>\n",
      west, size, north, -size
    split("Red Green Blue", colour, " ")
    for (band = 1; band <= 3; band++) {
      printf "  <VRTRasterBand dataType=\"Byte\" band=\"%d\">\n", band
      printf "    <ColorInterp>%s</ColorInterp>\n", colour[band]
      for (i = 1; i <= NR; i++) {
        printf "    <SimpleSource><SourceFilename relativeToVRT=\"1\">%s", name[i]
        printf "</SourceFilename><SourceBand>%d</SourceBand>", band
        printf "<SrcRect xOff=\"0\" yOff=\"0\" xSize=\"3000\" ySize=\"2000\"/>"
        printf "<DstRect xOff=\"%d\" yOff=\"%d\" xSize=\"3000\" ", \
          (x[i] - west) / size, (north - y[i]) / size
        printf "ySize=\"2000\"/></SimpleSource>\n"
      }
      printf "  </VRTRasterBand>\n"
    }
    printf "</VRTDataset>\n"
  }' "$imagery/blocks.txt" >"$imagery/mosaic.vrt"
rm "$imagery/blocks.txt"
echo "$imagery/mosaic.vrt: $blocks pictures"
