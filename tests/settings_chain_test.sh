#!/bin/sh
# Every step of the chain reads the hemisphere and the zone texts alike:
# a table of texts, each written with and without a UTF-8 byte-order mark,
# through gridplan (its layout preview), kapmake (--hemisphere and
# --setting=Hemisphere, and the zone of --sheet) and mkchart.sh, all held
# to the table's verdict.  Then a southern project whose settings file
# starts with a byte-order mark, through the batch script gridplan writes
# and the real mkchart.sh: its charts are placed within a pixel; run from a
# folder without ../skysheet.ini, every sheet fails naming that folder and
# no chart is written.
#
#   sh settings_chain_test.sh SOURCE_DIR SHELL_PROGRAM GRIDPLAN TPLFILL
#                             KAPMAKE SHEETIMAGE
set -u
source_dir=$1 shell=$2 gridplan=$3 tplfill=$4 kapmake=$5 sheetimage=$6

. "$(dirname "$0")/shell_test_lib.sh"

tools_on_path "$tplfill" "$kapmake"

bom=$(printf '\357\273\277')

# new_project FOLDER HEMISPHERE-LINE ZONE MARK: a project of us sheets in
# FOLDER whose settings file holds HEMISPHERE-LINE first (none when empty)
# and whose region lies in ZONE; both files start with MARK.
new_project() {
  project=$1
  mkdir -p "$project/run/bin" "$project/work"
  cp "$source_dir/kapmake/mkchart.sh" "$project/run/bin/mkchart.sh"
  # The project's own template, for charts of 300 x 200 pixels: made fast,
  # they show the hemisphere as well as full-size ones.
  sed 's/%c/300/g; s/%d/200/g' \
    "$source_dir/examples/presque-isle/work/tplfill.hdr" \
    >"$project/work/tplfill.hdr"
  {
    printf '%s' "$4"
    [ -z "$2" ] || printf '%s\n' "$2"
    printf 'ChartType=us\nWorkPath=../work\nChartPath=../charts\n'
    printf 'CLEAN=0\nDEBUG=0\n'
  } >"$project/skysheet.ini"
  printf '%sUTM zone %s\n573100 4664400\ndatum WGS84 hemisphere N\n573600 4664100\n' \
    "$4" "$3" >"$project/work/TerraFetcherRegion.txt"
}

# One sheet image for every case: the images are only read as pictures,
# so they are made at the least size kapmake takes for a us sheet (a tenth
# of its 3000 x 2000 pixels each way), the size of the charts.
"$sheetimage" --sheet='usq573046640.jpg = 17 573000 4664499 573749 4664000' \
  "$tmp/full.jpg" || fail "sheetimage failed"
gdal_translate -q -of JPEG -outsize 300 200 "$tmp/full.jpg" "$tmp/sheet.jpg" ||
  fail "gdal_translate could not make the small image"

# The hemisphere gridplan's preview put the region in: N or S from the sign
# of its GeoJSON's latitudes, or "refused" when gridplan stopped.
gridplan_hemisphere() {
  if ! (cd "$project/run" && "$gridplan" --preview) >/dev/null 2>"$tmp/err"; then
    echo refused
    return
  fi
  "$python" -c '
import json, sys
feature = json.load(open(sys.argv[1]))["features"][0]
ring = feature["geometry"]["coordinates"][0]
print("S" if ring[0][1] < 0 else "N")' "$project/work/gridplan-preview.geojson"
}

# The hemisphere letter of the first latitude of a corner file, or
# "refused" when there is none.
corner_letter() {
  if [ -s "$1" ]; then
    awk 'NR == 1 { print substr($1, length($1)) }' "$1"
  else
    echo refused
  fi
}

# The verdict of kapmake --corners on --hemisphere=TEXT (no option for the
# key absent, "-").
kapmake_hemisphere() {
  folder=$tmp/corners
  rm -rf "$folder" && mkdir "$folder"
  if [ "$1" = - ]; then
    (cd "$folder" && kapmake --corners --sheet="$line") 2>/dev/null
  else
    (cd "$folder" && kapmake --corners --hemisphere="$1" --sheet="$line") \
      2>/dev/null
  fi
  corner_letter "$folder/tplfill.inf"
}

# The settings as mkchart.sh gets them: kapmake --setting=Hemisphere in the
# run folder.
setting_hemisphere() {
  (cd "$project/run" && kapmake --setting=Hemisphere 2>/dev/null) || echo refused
}

# The verdict of mkchart.sh on the project's first sheet: the hemisphere of
# the corners it wrote when it made the chart, "refused" when it stopped at
# STEP, or what else happened.
mkchart_verdict() {
  step=$1
  (cd "$project/run" &&
    "$shell" ./bin/mkchart.sh "$sheet" ../work ../charts 0 0) \
    >/dev/null 2>"$tmp/err"
  status=$?
  if [ "$status" -eq 0 ] && [ -s "$project/charts/$sheet.kap" ]; then
    corner_letter "$project/work/$sheet/tplfill.inf"
  elif [ "$status" -eq 1 ] &&
      grep -q "^mkchart.sh: error: $sheet: $step: " "$tmp/err" &&
      [ ! -e "$project/charts/$sheet.kap" ]; then
    echo refused
  else
    echo "status $status: $(cat "$tmp/err")"
  fi
}

# plan_sheet: plans the project and gives its first sheet an image; sets
# $line and $sheet.
plan_sheet() {
  (cd "$project/run" && "$gridplan") >/dev/null 2>&1 ||
    fail "$label: gridplan did not plan"
  line=$(head -n 1 "$project/work/terrafetcher.txt")
  sheet=${line%%.jpg*}
  cp "$tmp/sheet.jpg" "$project/work/$sheet.jpg"
}

# check WHAT GOT WANTED
check() {
  [ "$2" = "$3" ] || fail "$label: $1 says '$2', not '$3'"
}

# Hemisphere texts: the text of Hemisphere= ("-" for no such key) and the
# verdict every step must reach.
while read -r text verdict; do
  for mark in "" "$bom"; do
    label="Hemisphere=$text${mark:+ after a byte-order mark}"
    setting=Hemisphere=$text
    [ "$text" != - ] || setting=
    case_folder=$tmp/hemisphere-$(printf '%s' "$text$mark" | od -An -tx1 | tr -d ' \n')
    new_project "$case_folder" "$setting" 17 "$mark"
    check "gridplan --preview" "$(gridplan_hemisphere)" "$verdict"
    # gridplan refuses to plan as well; the tile line is the one it writes
    # for the same region under a good setting.
    line='usq573046640.jpg = 17 573000 4664499 573749 4664000'
    check "kapmake --hemisphere" "$(kapmake_hemisphere "$text")" "$verdict"
    check "kapmake --setting" "$(setting_hemisphere)" "$verdict"
    if [ "$verdict" = refused ]; then
      # The plan as a good setting gives it, then the settings spoilt.
      cp "$case_folder/skysheet.ini" "$tmp/spoilt.ini"
      printf 'ChartType=us\nWorkPath=../work\nChartPath=../charts\n%s\n' \
        'CLEAN=0 DEBUG=0' >"$case_folder/skysheet.ini"
      plan_sheet
      cp "$tmp/spoilt.ini" "$case_folder/skysheet.ini"
    else
      plan_sheet
    fi
    check "mkchart.sh" "$(mkchart_verdict settings)" "$verdict"
  done
done <<'TEXTS'
- N
N N
S S
s refused
n refused
North refused
SS refused
TEXTS

# Zone texts: the region number, written into the tile list as it is, and
# the verdict every step must reach.  The mark goes before the region file,
# which only gridplan reads; kapmake and mkchart.sh get the tile list's line.
while read -r text verdict; do
  for mark in "$bom" ""; do
    label="zone $text${mark:+ after a byte-order mark}"
    case_folder=$tmp/zone-$text-${#mark}
    new_project "$case_folder" "" "$text" "$mark"
    if (cd "$project/run" && "$gridplan" --preview) >/dev/null 2>"$tmp/err" &&
        ! grep -q "is no UTM zone" "$tmp/err"; then
      got=accepted
    else
      got=refused
    fi
    check "gridplan --preview" "$got" "$verdict"
  done
  plan_sheet
  case $(kapmake_hemisphere N) in
    N) got=accepted ;;
    *) got=refused ;;
  esac
  check "kapmake --sheet" "$got" "$verdict"
  got=$(mkchart_verdict corners)
  [ "$got" != N ] || got=accepted
  check "mkchart.sh" "$got" "$verdict"
done <<'TEXTS'
17 accepted
1 accepted
60 accepted
017 refused
0 refused
61 refused
+17 refused
17a refused
TEXTS

# A southern project in zone 56 (Sydney), its settings file saved with a
# byte-order mark before Hemisphere=S, its folders given as absolute paths.
south=$tmp/south
mkdir -p "$south/run/bin" "$south/work"
cp "$source_dir/kapmake/mkchart.sh" "$south/run/bin/mkchart.sh"
cp "$source_dir/examples/presque-isle/work/tplfill.hdr" "$south/work/"
printf '%sHemisphere=S\nChartType=us\nWorkPath=%s\nChartPath=%s\nCLEAN=1\nDEBUG=0\n' \
  "$bom" "$south/work" "$south/charts" >"$south/skysheet.ini"
printf 'UTM zone 56\n334100 6252400\ndatum WGS84 hemisphere S\n334600 6252100\n' \
  >"$south/work/TerraFetcherRegion.txt"
(cd "$south/run" && "$gridplan") >/dev/null || fail "south: gridplan failed"
while read -r image rest; do
  "$sheetimage" --sheet="$image $rest" "$south/work/$image" ||
    fail "south: sheetimage failed for $image"
done <"$south/work/terrafetcher.txt"
sheets=$(wc -l <"$south/work/terrafetcher.txt" | tr -d ' ')

# The same project run from a folder without ../skysheet.ini: each sheet
# fails at the settings step naming that folder, and no chart is written.
elsewhere=$tmp/elsewhere
mkdir -p "$elsewhere/run"
cp -R "$south/run/bin" "$elsewhere/run/"
cp "$south/runall.sh" "$elsewhere/"
(cd "$elsewhere/run" && "$shell" ../runall.sh >"$tmp/out" 2>"$tmp/err")
folder=$(cd "$elsewhere/run" && pwd -P)
failed=$(grep -c "^mkchart.sh: error: [a-z0-9]*: settings: exit status 1: kapmake: error: ../skysheet.ini: cannot open: .*the current folder is $folder\$" "$tmp/err")
[ "$failed" -eq "$sheets" ] && [ "$(wc -l <"$tmp/err" | tr -d ' ')" -eq "$sheets" ] ||
  fail "no settings: $failed of $sheets sheets failed naming $folder: $(cat "$tmp/err")"
[ ! -e "$south/charts" ] || fail "no settings: charts were written"

# From the run folder: every chart placed within a pixel on the southern
# zone, quietly.
(cd "$south/run" && "$shell" ../runall.sh >"$tmp/out" 2>"$tmp/err")
[ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] ||
  fail "south: the batch script printed: $(cat "$tmp/out" "$tmp/err")"
"$python" "$source_dir/tests/check_charts.py" "$south/work/terrafetcher.txt" \
  "$south/charts" 3000 2000 S || fail "south: the charts are not right"
[ "$(ls "$south/charts" | wc -l | tr -d ' ')" -eq "$sheets" ] ||
  fail "south: not $sheets charts"

[ "$failures" -eq 0 ]
