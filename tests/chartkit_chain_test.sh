#!/bin/sh
# A project of one's own from a box of longitudes and latitudes: chartkit
# new writes the settings, the region in the box's UTM zone and the link to
# the per-chart script; chartkit make runs the whole chain.  The charts are
# placed within a pixel (check_charts.py, through GDAL and cs2cs).  The
# imagery is named by a path relative to the folder chartkit new ran in,
# before it is there.  A second project whose imagery is missing stops at
# the fetch, names it, and makes no chart; a folder that holds a project is
# not written over.  A source that is no file path is written as given,
# but for the path of an archive after /vsizip/, made absolute too.  A
# box whose planned sheets would leave the UTM zone is refused, and its
# neighbour that fits is planned within the zone; so is a box whose
# sheets would reach across longitude 180, and the box ending where it
# names is planned with no sheet the chart maker refuses; so is a box whose
# sheets would share a name, and the two parts it names to make instead
# are taken and planned.  The command chartkit new prints next runs,
# whatever the folder's name.
# With stand-ins for the steps: chartkit make runs the programs installed
# beside it ahead of any on PATH, also when started with SIGCHLD ignored,
# and SIGTERM to chartkit alone stops the step, which chartkit waits for
# before it ends with that signal.
#
#   sh chartkit_chain_test.sh SOURCE_DIR CHARTKIT GRIDPLAN SHEETFETCH
#                             GRIDRUN TPLFILL KAPMAKE SHEETIMAGE
set -u
source_dir=$1 chartkit=$2 sheetimage=$8

. "$(dirname "$0")/shell_test_lib.sh"

tools_on_path "$3" "$4" "$5" "$6" "$7"

# A box on the shore of Presque Isle Bay (zone 17N), some 60 by 40 metres:
# the planner lays the fewest us sheets it can, four.
box=-80.0893,42.1320,-80.0885,42.1324
project=$tmp/bay
(cd "$tmp" && "$chartkit" new bay --box="$box" --type=us \
  --source=imagery/mosaic.vrt \
  --mkchart="$source_dir/kapmake/mkchart.sh") >"$tmp/new.out" 2>"$tmp/err" ||
  fail "chartkit new failed: $(cat "$tmp/err")"
grep -q '^New project in .*: chart type us, UTM zone 17N' "$tmp/new.out" ||
  fail "chartkit new said: $(cat "$tmp/new.out")"
grep -qx 'Hemisphere=N' "$project/skysheet.ini" ||
  fail "no Hemisphere=N in: $(cat "$project/skysheet.ini")"
# The source as seen from where chartkit new ran, not from the run folder
# the fetch runs in; not there yet, which a warning says.
imagery=$(cd "$tmp" && pwd -P)/imagery/mosaic.vrt
grep -qx "ImageSource=$imagery" "$project/skysheet.ini" ||
  fail "not ImageSource=$imagery in: $(cat "$project/skysheet.ini")"
grep -qx "chartkit: warning: the source $imagery does not exist (yet): .*" \
  "$tmp/err" || fail "no warning of the missing source: $(cat "$tmp/err")"
[ -L "$project/run/bin/mkchart.sh" ] || fail "no link run/bin/mkchart.sh"
# The project's own copy of the example template: the per-chart script of
# the source tree has no installed one to fall back on.
cp "$source_dir/examples/presque-isle/work/tplfill.hdr" "$project/work/"

# The imagery: sheetimage's pictures of the plan's sheets, as one VRT
# mosaic in zone 17N, the source the settings name.
(cd "$project/run" && gridplan) >/dev/null || fail "gridplan failed"
mkdir -p "$tmp/imagery"
n=0
while read -r image _ zone xs ye xe ys; do
  "$sheetimage" --sheet="$image = $zone $xs $ye $xe $ys" \
    "$tmp/imagery/block$n.jpg" || fail "sheetimage failed for $image"
  # A world file: 0.25 m pixels, the first one's centre a half pixel in
  # from the sheet's north-west corner.
  printf '0.25\n0\n0\n-0.25\n%s.125\n%s.875\n' "$xs" "$ye" \
    >"$tmp/imagery/block$n.wld"
  n=$((n + 1))
done <"$project/work/terrafetcher.txt"
gdalbuildvrt -q -a_srs EPSG:32617 "$tmp/imagery/mosaic.vrt" \
  "$tmp"/imagery/block*.jpg || fail "gdalbuildvrt failed"
rm -f "$project/work/terrafetcher.txt" "$project/runall.sh"

# The whole chain in one command, from outside the project.
"$chartkit" make "$project" --jobs=2 >"$tmp/make.out" 2>"$tmp/err" ||
  fail "chartkit make failed: $(cat "$tmp/make.out" "$tmp/err")"
for step in "1/4: gridplan" "2/4: sheetfetch --jobs=2" "3/4: gridrun --jobs=2" \
    "4/4: gridrun --status"; do
  grep -qx "chartkit: $step" "$tmp/make.out" || fail "no step '$step'"
done
sheets=$(wc -l <"$project/work/terrafetcher.txt" | tr -d ' ')
[ "$sheets" -eq "$n" ] || fail "$sheets sheets planned, $n before"
"$python" "$source_dir/tests/check_charts.py" "$project/work/terrafetcher.txt" \
  "$project/charts" 3000 2000 N || fail "the charts are not right"

# Imagery that is not there: the fetch fails, the chain stops there.
lost=$tmp/lost
"$chartkit" new "$lost" --box="$box" -t us -s "$tmp/nowhere.vrt" \
  --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>&1 ||
  fail "chartkit new of the second project failed"
"$chartkit" make "$lost" >"$tmp/make.out" 2>"$tmp/err"
status=$?
[ "$status" -eq 1 ] || fail "a missing source: status $status"
[ "$(cat "$tmp/err" | grep -c '^chartkit: error: ')" -eq 1 ] &&
  grep -qx 'chartkit: error: sheetfetch ended with status 1; the steps after it did not run' "$tmp/err" ||
  fail "a missing source: $(cat "$tmp/err")"
grep -q 'gridrun' "$tmp/make.out" && fail "gridrun ran after the failed fetch"
[ -z "$(ls "$lost/charts")" ] || fail "charts were made without imagery"

# A folder that holds a project already is left as it is.
cp "$project/skysheet.ini" "$tmp/settings.before"
"$chartkit" new "$project" --box=10,54,10.1,54.1 --type=ts \
  --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>"$tmp/err"
status=$?
[ "$status" -eq 1 ] && grep -q 'a project is there already' "$tmp/err" ||
  fail "an existing project: status $status, $(cat "$tmp/err")"
cmp -s "$tmp/settings.before" "$project/skysheet.ini" ||
  fail "the existing settings were written over"

# Sources that are no file path are written as they are given, with no
# warning; a relative file that is there is made absolute, and so is a
# relative archive after /vsizip/ and the like.
mkdir -p "$tmp/here"
: >"$tmp/here/ortho.tif"
n=0
while read -r given written; do
  n=$((n + 1))
  (cd "$tmp/here" && "$chartkit" new "source$n" --box="$box" --type=us \
    --source="$given" --mkchart="$source_dir/kapmake/mkchart.sh") \
    >/dev/null 2>"$tmp/err" || fail "source $given: $(cat "$tmp/err")"
  grep -qx "ImageSource=$written" "$tmp/here/source$n/skysheet.ini" ||
    fail "source $given: $(grep ImageSource "$tmp/here/source$n/skysheet.ini")"
  [ -s "$tmp/err" ] && fail "source $given: $(cat "$tmp/err")"
done <<EOF_SOURCES
ortho.tif $(cd "$tmp/here" && pwd -P)/ortho.tif
./ortho.tif $(cd "$tmp/here" && pwd -P)/ortho.tif
WMS:http://localhost/wms?layers=a WMS:http://localhost/wms?layers=a
MBTILES:coast.mbtiles MBTILES:coast.mbtiles
/vsicurl/http://localhost/ortho.tif /vsicurl/http://localhost/ortho.tif
/vsizip/data.zip/ortho.tif /vsizip/$(cd "$tmp/here" && pwd -P)/data.zip/ortho.tif
/vsizip/{data.zip}/ortho.tif /vsizip/{$(cd "$tmp/here" && pwd -P)/data.zip}/ortho.tif
/vsitar//data/maps.tar/ortho.tif /vsitar//data/maps.tar/ortho.tif
<GDAL_WMS><Service/></GDAL_WMS> <GDAL_WMS><Service/></GDAL_WMS>
EOF_SOURCES

# Boxes whose planned sheets would reach past easting 999999 or northing
# 9999999 (the planner adds a column east and a row north), which the
# fetch and the chart maker refuse: chartkit new refuses them, naming the
# edge, and writes nothing.  Their neighbours that fit are taken, and the
# planner's sheets for them lie within the zone.  Type, box, the edge
# named ("-": taken).
n=0
while read -r type near edge; do
  n=$((n + 1))
  folder=$tmp/edge$n
  "$chartkit" new "$folder" --box="$near" --type="$type" \
    --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>"$tmp/err"
  status=$?
  if [ "$edge" = - ]; then
    [ "$status" -eq 0 ] || fail "$type $near refused: $(cat "$tmp/err")"
    (cd "$folder/run" && gridplan) >/dev/null 2>&1 ||
      fail "$type $near: gridplan failed"
    outside=$(awk '$4 > 999999 || $6 > 999999 || $5 > 9999999' \
      "$folder/work/terrafetcher.txt" | wc -l)
    [ -s "$folder/work/terrafetcher.txt" ] && [ "$outside" -eq 0 ] ||
      fail "$type $near: $outside sheets outside the zone"
  else
    [ "$status" -eq 1 ] &&
      grep -q "^chartkit: error: the box's .* too close to $edge for $type" \
        "$tmp/err" ||
      fail "$type $near: status $status, $(cat "$tmp/err")"
    [ -e "$folder" ] && fail "$type $near: $folder was made"
  fi
done <<'EOF_EDGES'
tb 35.5,-5,36,-4 the zone's eastern edge
tb -79,40,-77.1,41 the zone's eastern edge
us 30,-0.003,30.001,-0.002 the equator
us 10,-0.1,10.1,0 the equator
tb -79,40,-78,41 -
us 30,-0.01,30.001,-0.005 -
EOF_EDGES

# Boxes of zone 60 ending a little west of 180, or of zone 1 starting a
# little east of -180, whose planned sheets (the added column east, or the
# snapped western column) would reach across 180 with their margin, which
# the chart maker refuses: chartkit new refuses them, naming that column's
# eastings and the longitude to end (or start) the box at, and writes
# nothing.  The box ending (starting) there is taken, and so is a box
# safely west of 180 ("-"); the planner plans them without a warning and
# kapmake --corners takes every sheet of their outer column, the eastern
# one in zone 60, the western one in zone 1.  Type, hemisphere, the outer
# column's side, box, the first easting of the column named ("-": taken).
n=0
while read -r type hemisphere side area easting; do
  n=$((n + 1))
  folder=$tmp/meridian$n
  "$chartkit" new "$folder" --box="$area" --type="$type" \
    --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>"$tmp/err"
  status=$?
  if [ "$easting" != - ]; then
    [ "$status" -eq 1 ] &&
      grep -q "^chartkit: error: the box's $type sheets .* would reach across longitude 180: .* the column of sheets at eastings $easting to .* charts across 180 cannot be made" \
        "$tmp/err" ||
      fail "$type $area: status $status, $(cat "$tmp/err")"
    [ -e "$folder" ] && fail "$type $area: $folder was made"
    word=$([ "$side" = east ] && echo end || echo start)
    lon=$(sed -n "s/.*: $word the box at longitude \([-0-9.]*\) or further .*/\1/p" "$tmp/err")
    if [ -z "$lon" ]; then
      fail "$type $area: no longitude named: $(cat "$tmp/err")"
      continue
    fi
    # The box ending (starting) there, moved whole when its other side lies
    # past there.
    area=$(echo "$area" | awk -F, -v lon="$lon" -v side="$side" '{
      width = $3 - $1
      if (side == "east") { $3 = lon; if ($1 >= lon) $1 = lon - width }
      else { $1 = lon; if ($3 <= lon) $3 = lon + width }
      print $1 "," $2 "," $3 "," $4 }')
    "$chartkit" new "$folder" --box="$area" --type="$type" \
      --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>"$tmp/err" ||
      fail "$type $area, as named, refused: $(cat "$tmp/err")"
  else
    [ "$status" -eq 0 ] || fail "$type $area refused: $(cat "$tmp/err")"
  fi
  (cd "$folder/run" && gridplan) >/dev/null 2>"$tmp/err" ||
    fail "$type $area: gridplan failed: $(cat "$tmp/err")"
  grep -q '^gridplan: warning: ' "$tmp/err" &&
    fail "$type $area: gridplan warned: $(cat "$tmp/err")"
  # The outer column: the greatest first easting in zone 60, the least in
  # zone 1.
  outer=$(awk '{ print $4 }' "$folder/work/terrafetcher.txt" | sort -n |
    sed -n "$([ "$side" = east ] && echo '$p' || echo 1p)")
  checked=0
  while IFS= read -r line; do
    set -- $line
    [ "$4" = "$outer" ] || continue
    (cd "$folder" && kapmake --corners --hemisphere="$hemisphere" \
      --sheet="$line") 2>"$tmp/err" ||
      fail "$type $area: kapmake refused $line: $(cat "$tmp/err")"
    checked=$((checked + 1))
  done <"$folder/work/terrafetcher.txt"
  [ "$checked" -gt 0 ] || fail "$type $area: no sheet of column $outer"
done <<'EOF_MERIDIAN'
us S east 179.95,-17.2,179.9999,-17.1 819000
tb S east 178.4,-18.2,179.3,-16.1 768000
us N east 179,51.5,179.99,52 705750
us N west -180,51,-179.5,52 289500
tb S east 177,-18.2,177.7,-16.1 -
us N east 179,51.5,179.95,52 -
EOF_MERIDIAN

# Boxes north of the equator whose planned sheets would share a name (a
# name keeps 4 or 5 digits of a northing of 4 to 7, so the rows at Y and
# 10 Y clash), which the planner refuses: chartkit new refuses them, naming
# the clash, writes nothing, and names the two boxes to make instead, which
# it takes and the planner plans.  Type, box, the name they would share
# ("-": taken).
n=0
while read -r type area name; do
  n=$((n + 1))
  folder=$tmp/names$n
  "$chartkit" new "$folder" --box="$area" --type="$type" \
    --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>"$tmp/err"
  status=$?
  if [ "$name" = - ]; then
    [ "$status" -eq 0 ] || fail "$type $area refused: $(cat "$tmp/err")"
    (cd "$folder/run" && gridplan) >/dev/null 2>&1 ||
      fail "$type $area: gridplan failed"
    continue
  fi
  [ "$status" -eq 1 ] &&
    grep -q "^chartkit: error: the box's $type sheets would not all get names of their own: the sheets with lower corners .* would both be named $name: .* split the box at latitude " \
      "$tmp/err" ||
    fail "$type $area: status $status, $(cat "$tmp/err")"
  [ -e "$folder" ] && fail "$type $area: $folder was made"
  parts=$(sed -n 's/.*make a project of each part, the box \(.*\) and the box \(.*\)$/\1 \2/p' "$tmp/err")
  [ -n "$parts" ] || fail "$type $area: no parts named: $(cat "$tmp/err")"
  for part in $parts; do
    "$chartkit" new "$folder.$part" --box="$part" --type="$type" \
      --mkchart="$source_dir/kapmake/mkchart.sh" >/dev/null 2>"$tmp/err" ||
      fail "$type $area, part $part refused: $(cat "$tmp/err")"
    (cd "$folder.$part/run" && gridplan) >/dev/null 2>&1 ||
      fail "$type $area, part $part: gridplan failed"
  done
done <<'EOF_NAMES'
us 9.0,0.08,9.005,0.92 us499510000
ps 10.0,0.02,10.1,0.4 ps6092000
tb -76,1.0,-74,12.0 tbr3841280
us 9.0,0.1,9.005,0.85 -
EOF_NAMES

# The programs installed beside chartkit (stand-ins saying so) come first:
# a stray gridplan first on PATH, or none on PATH at all, is not run.
inst=$tmp/inst/bin
mkdir -p "$inst" "$tmp/stray" "$tmp/stub/run"
cp "$chartkit" "$inst/"
for step in gridplan sheetfetch gridrun; do
  printf '#!/bin/sh\necho "beside: %s $*"\n' "$step" >"$inst/$step"
  printf '#!/bin/sh\necho stray; exit 3\n' >"$tmp/stray/$step"
  chmod +x "$inst/$step" "$tmp/stray/$step"
done
for path in "$tmp/stray:/usr/bin:/bin" /usr/bin:/bin; do
  PATH=$path "$inst/chartkit" make "$tmp/stub" >"$tmp/make.out" 2>"$tmp/err" ||
    fail "PATH=$path: chartkit make failed: $(cat "$tmp/make.out" "$tmp/err")"
  [ "$(grep -c '^beside: ' "$tmp/make.out")" -eq 4 ] &&
    grep -qx 'beside: gridrun --status' "$tmp/make.out" ||
    fail "PATH=$path: not the programs beside chartkit: $(cat "$tmp/make.out")"
done

# Started with SIGCHLD ignored (as a Python or daemon wrapper may pass on),
# chartkit still waits for each step and ends: within 20 s, with 0.
(exec timeout -s KILL 20 "$python" -c '
import os, signal, sys
signal.signal(signal.SIGCHLD, signal.SIG_IGN)
os.execv(sys.argv[1], sys.argv[1:])' "$inst/chartkit" make "$tmp/stub") \
  >"$tmp/make.out" 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] && [ "$(grep -c '^beside: ' "$tmp/make.out")" -eq 4 ] ||
  fail "SIGCHLD ignored: status $status: $(cat "$tmp/make.out" "$tmp/err")"

# The command chartkit new prints next, run as printed by a POSIX shell,
# reaches the project whatever its folder's name: one with a space, one
# starting with "-", one holding a quote.
for name in "my coast" "-dash" "it's"; do
  (cd "$tmp" && "$chartkit" new --box="$box" --type=us --source=WMS:x \
    --mkchart="$source_dir/kapmake/mkchart.sh" -- "$name") \
    >"$tmp/new.out" 2>"$tmp/err" || fail "new '$name': $(cat "$tmp/err")"
  next=$(sed -n 's/^Next: //p' "$tmp/new.out")
  (cd "$tmp" && PATH=$inst:/usr/bin:/bin sh -c "$next") >"$tmp/make.out" \
    2>"$tmp/err" && grep -qx 'beside: gridrun --status' "$tmp/make.out" ||
    fail "'$next' for '$name': $(cat "$tmp/make.out" "$tmp/err")"
done

# SIGTERM to chartkit alone: the step it runs is sent it too, and chartkit
# ends, stopped by SIGTERM, only once the step has stopped.
cat >"$inst/gridplan" <<EOF_STEP
#!/bin/sh
trap 'sleep 0.3; echo stopped >"$tmp/step.stopped"; exit 143' TERM
echo \$\$ >"$tmp/step.pid"
while :; do sleep 0.05; done
EOF_STEP
PATH=$inst:$PATH "$inst/chartkit" make "$tmp/stub" >/dev/null 2>&1 &
chain=$!
tries=0
while [ ! -s "$tmp/step.pid" ] && [ "$tries" -lt 200 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
step=$(cat "$tmp/step.pid" 2>/dev/null)
[ -n "$step" ] || fail "the slow step did not start"
kill -TERM "$chain"
wait "$chain"
status=$?
[ "$status" -eq 143 ] || fail "chartkit stopped with SIGTERM: status $status"
[ -f "$tmp/step.stopped" ] ||
  fail "chartkit ended before its step had stopped, or never stopped it"
if [ -n "$step" ] && kill -0 "$step" 2>/dev/null; then
  fail "the step was left running after chartkit ended"
  kill -KILL "$step"
fi

[ "$failures" -eq 0 ]
