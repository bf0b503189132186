#!/bin/sh
# The per-chart script on a small project of four sheets: the chart made
# and its folder kept or cleaned, each way a sheet can fail (one error line
# naming the sheet and the step, status 1, no chart, the image kept), names
# that are not plain, and the batch script going on past failed sheets.
# Runs under the shell given as SHELL_PROGRAM (dash, the plainest POSIX sh).
#
#   sh mkchart_test.sh SOURCE_DIR SHELL_PROGRAM GRIDPLAN TPLFILL KAPMAKE
#                      SHEETIMAGE
set -u
source_dir=$1 shell=$2 gridplan=$3 tplfill=$4 kapmake=$5 sheetimage=$6

. "$(dirname "$0")/shell_test_lib.sh"

tools_on_path "$tplfill" "$kapmake"

# The project every case starts from: four us sheets with their images and
# the project's own header template, for charts of 300 x 200 pixels from
# images of that size, the least kapmake takes for a us sheet: the
# script's steps and files are the same at any size.
base=$tmp/base
mkdir -p "$base/run/bin" "$base/work"
cp "$source_dir/kapmake/mkchart.sh" "$base/run/bin/mkchart.sh"
sed 's/%c/300/g; s/%d/200/g' \
  "$source_dir/examples/presque-isle/work/tplfill.hdr" \
  >"$base/work/tplfill.hdr"
cat >"$base/skysheet.ini" <<EOF
ChartType=us
WorkPath=../work
ChartPath=../charts
TerraFetcherPath=/opt/terrafetcher
CLEAN=1
DEBUG=0
EOF
printf 'UTM zone 17\n573100 4664400\ndatum WGS84 hemisphere N\n573600 4664100\n' \
  >"$base/work/TerraFetcherRegion.txt"
(cd "$base/run" && "$gridplan") >/dev/null || fail "gridplan failed"
sheets=$(awk '{ sub(/\.jpg$/, "", $1); print $1 }' "$base/work/terrafetcher.txt")
set -- $sheets
if [ "$#" -ne 4 ]; then
  echo "FAIL: the fixture region gave $# sheets, not 4: $sheets"
  exit 1
fi
first=$1 second=$2 third=$3 fourth=$4
while read -r image rest; do
  "$sheetimage" --sheet="$image $rest" "$tmp/full.jpg" &&
    gdal_translate -q -of JPEG -outsize 300 200 "$tmp/full.jpg" \
      "$base/work/$image" ||
    fail "sheetimage or gdal_translate failed for $image"
done <"$base/work/terrafetcher.txt"

# new_case NAME: a fresh copy of the base project in $case; $out and $err
# are beside it for what the script prints.
new_case() {
  case=$tmp/$1
  out=$tmp/$1.out err=$tmp/$1.err
  cp -R "$base" "$case"
}

# call NAME CLEAN: runs the script from the run folder as the batch script
# would; its status is left in $status.
call() {
  (cd "$case/run" &&
    "$shell" ./bin/mkchart.sh "$1" ../work ../charts "$2" 0 /opt/terrafetcher \
      >"$out" 2>"$err")
  status=$?
}

# A failing sheet: status 1, nothing on standard output, one line on
# standard error naming the sheet and the step, no chart, the image
# untouched.
expect_failure() {
  label=$1 sheet=$2 step=$3
  [ "$status" -eq 1 ] || fail "$label: status $status, not 1"
  [ ! -s "$out" ] || fail "$label: printed on standard output"
  lines=$(wc -l <"$err" | tr -d ' ')
  [ "$lines" -eq 1 ] || fail "$label: $lines lines on standard error"
  case $(cat "$err") in
    "mkchart.sh: error: $sheet: $step: "*) ;;
    *) fail "$label: the message names no sheet $sheet and step $step:" \
      "$(cat "$err")" ;;
  esac
  [ ! -e "$case/charts/$sheet.kap" ] || fail "$label: a chart was written"
  if [ -f "$case/image.before" ]; then
    cmp -s "$case/image.before" "$case/work/$sheet.jpg" ||
      fail "$label: the image is gone or changed"
  fi
}

# Each way a sheet can fail: the case, what it breaks, the step named.
while IFS='|' read -r label step; do
  new_case "$label"
  sheet=$first
  case $label in
    missing-image) rm "$case/work/$first.jpg" ;;
    missing-line)
      grep -v "^$first\.jpg " "$base/work/terrafetcher.txt" \
        >"$case/work/terrafetcher.txt" ;;
    # A name that would match as a pattern but is no sheet of the list.
    pattern-name)
      sheet=usq5730.6640
      cp "$case/work/$first.jpg" "$case/work/$sheet.jpg" ;;
    missing-list) rm "$case/work/terrafetcher.txt" ;;
    bad-hemisphere) echo "Hemisphere=X" >>"$case/skysheet.ini" ;;
    lower-case-hemisphere) echo "Hemisphere=s" >>"$case/skysheet.ini" ;;
    no-settings) rm "$case/skysheet.ini" ;;
    no-template) rm "$case/work/tplfill.hdr" ;;
    bad-line)
      sed "s/^$first\.jpg = 17 573000 /$first.jpg = 17 573abc /" \
        "$base/work/terrafetcher.txt" >"$case/work/terrafetcher.txt" ;;
    failing-tplfill)
      mkdir "$case/fake"
      printf '#!/bin/sh\necho "tplfill: error: made to fail" >&2\nexit 1\n' \
        >"$case/fake/tplfill"
      chmod +x "$case/fake/tplfill" ;;
    bad-image) echo "not a picture" >"$case/work/$first.jpg" ;;
    chart-folder-is-file) echo "in the way" >"$case/work/$first" ;;
    charts-is-file) echo "in the way" >"$case/charts" ;;
    gridplan-ini-disk-full)
      mkdir "$case/work/$first"
      ln -s /dev/full "$case/work/$first/gridplan.ini" ;;
  esac
  if [ -f "$case/work/$sheet.jpg" ]; then
    cp "$case/work/$sheet.jpg" "$case/image.before"
  fi
  saved_path=$PATH
  [ ! -d "$case/fake" ] || PATH=$case/fake:$PATH
  call "$sheet" 1
  PATH=$saved_path
  expect_failure "$label" "$sheet" "$step"
  [ -d "$case/work" ] || fail "$label: the work folder is gone"
done <<'CASES'
missing-image|image
missing-line|tile list
pattern-name|tile list
missing-list|tile list
bad-hemisphere|settings
lower-case-hemisphere|settings
no-settings|settings
no-template|template
bad-line|corners
failing-tplfill|tplfill
bad-image|kapmake
chart-folder-is-file|chart folder
charts-is-file|chart path
gridplan-ini-disk-full|gridplan.ini
CASES

# Without a template the error says where the script looked.
grep -qF "mkchart.sh: error: $first: template: no header template: looked for ../work/tplfill.hdr, ./bin/tplfill.hdr" \
  "$tmp/no-template.err" || fail "no-template: $(cat "$tmp/no-template.err")"
(cd "$tmp/no-template/run" && "$shell" ./bin/mkchart.sh --template ../work \
  >"$tmp/query.out" 2>"$tmp/query.err")
[ "$?" -eq 1 ] && [ ! -s "$tmp/query.out" ] &&
  grep -qxF "mkchart.sh: error: template: no header template: looked for ../work/tplfill.hdr, ./bin/tplfill.hdr" \
    "$tmp/query.err" || fail "no-template: --template: $(cat "$tmp/query.err")"

# Without a settings file the message names the folder it was looked for
# from, rather than taking the northern hemisphere.
grep -qF "../skysheet.ini: cannot open: No such file or directory; kapmake runs in the folder below the settings file; the current folder is $(cd "$tmp/no-settings/run" && pwd -P)" \
  "$tmp/no-settings.err" ||
  fail "no-settings: the message names no folder: $(cat "$tmp/no-settings.err")"

# The reason of a failed write is kept.
grep -q "gridplan.ini: .*No space left on device" "$tmp/gridplan-ini-disk-full.err" ||
  fail "gridplan-ini-disk-full: no reason: $(cat "$tmp/gridplan-ini-disk-full.err")"

# Under ulimit -f (40 blocks, less than the 300 x 200 chart): the chart's
# write fails with its reason, no temporary file is left, and the previous
# chart is kept.
new_case ulimit
mkdir -p "$case/charts"
echo "previous chart" >"$case/charts/$first.kap"
(cd "$case/run" && ulimit -f 40 &&
  "$shell" ./bin/mkchart.sh "$first" ../work ../charts 1 0 /opt/terrafetcher \
    >"$out" 2>"$err")
status=$?
[ "$status" -eq 1 ] || fail "ulimit: status $status, not 1: $(cat "$err")"
grep -q "^mkchart.sh: error: $first: kapmake: .*File too large" "$err" ||
  fail "ulimit: $(cat "$err")"
[ "$(ls -A "$case/charts")" = "$first.kap" ] ||
  fail "ulimit: left in charts/: $(ls -A "$case/charts")"
[ "$(cat "$case/charts/$first.kap")" = "previous chart" ] ||
  fail "ulimit: the previous chart is gone"

# The script's own failure keeps the chart folder even with CLEAN=1, so the
# step's inputs can be looked at.
[ -f "$tmp/bad-image/work/$first/new.hdr" ] ||
  fail "bad-image: the chart folder was not kept"

# Names that are not plain: a usage error before anything is touched, even
# with CLEAN=1 (".." would otherwise name the work folder's parent).
new_case bad-names
(cd "$case" && find . | LC_ALL=C sort) >"$tmp/before"
for name in "" . .. -x ../work "$first/x" "/$first"; do
  call "$name" 1
  [ "$status" -eq 2 ] || fail "name '$name': status $status, not 2"
  grep -qF -- "'$name' is not a plain sheet name" "$err" ||
    fail "name '$name': $(cat "$err")"
done
(cd "$case" && find . | LC_ALL=C sort) >"$tmp/after"
cmp -s "$tmp/before" "$tmp/after" || fail "a bad name changed the project"

# Help on standard output with status 0; a wrong number of arguments is a
# usage error that points at it.
for option in --help -h; do
  "$shell" "$source_dir/kapmake/mkchart.sh" "$option" >"$out" 2>"$err"
  status=$?
  [ "$status" -eq 0 ] && [ ! -s "$err" ] &&
    grep -q '^usage: mkchart.sh NAME CPATH KPATH \[CLEAN \[DEBUG \[IPATH\]\]\]$' "$out" ||
    fail "$option: status $status: $(cat "$out" "$err")"
done
"$shell" "$source_dir/kapmake/mkchart.sh" one two >"$out" 2>"$err"
status=$?
[ "$status" -eq 2 ] && [ ! -s "$out" ] &&
  grep -qx "mkchart.sh: usage error: expected 3 to 6 arguments, got 2" "$err" &&
  grep -qx "Try 'mkchart.sh --help' for more information." "$err" ||
  fail "two arguments: status $status: $(cat "$out" "$err")"

# A chart made with CLEAN=1: the chart written, quietly, its folder gone,
# the image kept.
new_case clean
call "$first" 1
[ "$status" -eq 0 ] || fail "clean: status $status: $(cat "$err")"
[ ! -s "$out" ] && [ ! -s "$err" ] ||
  fail "clean: printed: $(cat "$out" "$err")"
[ -s "$case/charts/$first.kap" ] || fail "clean: no chart"
[ ! -e "$case/work/$first" ] || fail "clean: the chart folder is still there"
cmp -s "$base/work/$first.jpg" "$case/work/$first.jpg" ||
  fail "clean: the image is gone or changed"

# The chart settings reach kapmake: the place name in the title, the scale
# and the edition the user set (a value with a glob character stays one
# word; a place name this long makes a title that would push RA= out of
# GDAL's reach were RA= not first in BSB/); a value kapmake refuses stops
# the sheet at its step.
new_case chart-settings
printf 'PlaceName=Presque_Isle_Bay_*_North_Shore ChartScale=25000 ChartEdition=2020-05-01\n' \
  >>"$case/skysheet.ini"
call "$first" 1
[ "$status" -eq 0 ] || fail "chart settings: status $status: $(cat "$err")"
header=$(head -c 4000 "$case/charts/$first.kap" | tr -d '\r')
for want in "BSB/RA=300,200,NA=Presque Isle Bay * North Shore $first - Color Photo - not for navigational use,NU=$first," \
    "KNP/SC=25000," "CED/SE=2020,RE=12,ED=05/01/2020"; do
  case $header in
    *"$want"*) ;;
    *) fail "chart settings: the header holds no '$want'" ;;
  esac
done
new_case bad-scale
printf 'ChartScale=1:25000\n' >>"$case/skysheet.ini"
cp "$case/work/$first.jpg" "$case/image.before"
call "$first" 1
expect_failure "bad scale" "$first" kapmake
grep -qF -- "--scale='1:25000' is neither a whole number" "$err" ||
  fail "bad scale: $(cat "$err")"

# CLEAN=0 keeps the chart folder with what each step wrote.  Southern
# sheets: the hemisphere reaches the corners.  Without a project template
# the one beside the script is used, beside the linked one for a link.
while IFS='|' read -r label settings template; do
  new_case "$label"
  echo "$settings" >>"$case/skysheet.ini"
  case $template in
    script)
      mv "$case/work/tplfill.hdr" "$case/run/bin/tplfill.hdr"
      template=run/bin/tplfill.hdr ;;
    # The script installed elsewhere with its template, and linked in.
    linked-script)
      mkdir -p "$case/share/chartkit"
      mv "$case/run/bin/mkchart.sh" "$case/work/tplfill.hdr" \
        "$case/share/chartkit/"
      ln -s ../../share/chartkit/mkchart.sh "$case/run/bin/mkchart.sh"
      template=share/chartkit/tplfill.hdr ;;
  esac
  call "$second" 0
  [ "$status" -eq 0 ] || fail "$label: status $status: $(cat "$err")"
  folder=$case/work/$second
  [ -s "$case/charts/$second.kap" ] || fail "$label: no chart"
  [ "$(cat "$folder/gridplan.ini")" = us ] || fail "$label: gridplan.ini"
  cmp -s "$case/$template" "$folder/tplfill.hdr" ||
    fail "$label: tplfill.hdr is not $template"
  # --template names the same file.
  named=$(cd "$case/run" && "$shell" ./bin/mkchart.sh --template ../work) &&
    (cd "$case/run" && cmp -s "$named" "$case/$template") ||
    fail "$label: --template names '$named', not $template"
  [ -s "$folder/new.hdr" ] || fail "$label: no new.hdr"
  hemisphere=${settings#Hemisphere=}
  [ -n "$hemisphere" ] || hemisphere=N
  letters=$(awk '{ print substr($1, length($1)), substr($2, length($2)) }' \
    "$folder/tplfill.inf" | tr '\n' ' ')
  [ "$letters" = "$hemisphere W $hemisphere W " ] ||
    fail "$label: tplfill.inf hemisphere letters are $letters"
done <<'CASES'
north||work/tplfill.hdr
south|Hemisphere=S|work/tplfill.hdr
template-beside-script||script
template-beside-linked-script||linked-script
CASES

# The batch script goes on past failed sheets: the second has no image, the
# third a broken one.
new_case batch
rm "$case/work/$second.jpg"
echo "not a picture" >"$case/work/$third.jpg"
(cd "$case/run" && "$shell" ../runall.sh >"$out" 2>"$err")
for sheet in "$first" "$fourth"; do
  [ -s "$case/charts/$sheet.kap" ] || fail "batch: no chart for $sheet"
  [ ! -e "$case/work/$sheet" ] || fail "batch: $sheet's folder is left"
  [ -f "$case/work/$sheet.jpg" ] || fail "batch: $sheet.jpg is gone"
done
for sheet in "$second" "$third"; do
  [ ! -e "$case/charts/$sheet.kap" ] || fail "batch: a chart for $sheet"
done
[ -f "$case/work/$third.jpg" ] || fail "batch: $third.jpg is gone"
grep -q "^mkchart.sh: error: $second: image: " "$err" &&
  grep -q "^mkchart.sh: error: $third: kapmake: " "$err" &&
  [ "$(wc -l <"$err" | tr -d ' ')" -eq 2 ] ||
  fail "batch: standard error is not the two failures: $(cat "$err")"

[ "$failures" -eq 0 ]
