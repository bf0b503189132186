#!/bin/sh
# gridrun with the real per-chart script, tplfill and kapmake, on a project
# one of whose sheet images is missing: the other charts made and placed
# within a pixel, status 1 and the missing sheet named, one counted line
# per sheet; a second run that skips every made chart; a second gridrun
# refused while one runs; SIGINT in the middle, leaving no temporary file,
# and a run after it that completes.
#
#   sh gridrun_chain_test.sh SOURCE_DIR GRIDPLAN TPLFILL KAPMAKE SHEETIMAGE
#                            GRIDRUN
set -u
source_dir=$1 gridplan=$2 tplfill=$3 kapmake=$4 sheetimage=$5 gridrun=$6

. "$(dirname "$0")/shell_test_lib.sh"

tools_on_path "$tplfill" "$kapmake"

project=$tmp/project
mkdir -p "$project/run/bin" "$project/work"
cp "$source_dir/kapmake/mkchart.sh" "$project/run/bin/mkchart.sh"
cp "$source_dir/examples/presque-isle/work/tplfill.hdr" "$project/work/"
printf '%s\n' ChartType=us WorkPath=../work ChartPath=../charts \
  TerraFetcherPath=/opt/terrafetcher CLEAN=1 DEBUG=0 >"$project/skysheet.ini"
printf 'UTM zone 17\n573100 4664400\ndatum WGS84 hemisphere N\n573600 4664100\n' \
  >"$project/work/TerraFetcherRegion.txt"
(cd "$project/run" && "$gridplan") >/dev/null || fail "gridplan failed"
while read -r image rest; do
  "$sheetimage" --sheet="$image $rest" "$project/work/$image" ||
    fail "sheetimage failed for $image"
done <"$project/work/terrafetcher.txt"
sheets=$(wc -l <"$project/work/terrafetcher.txt" | tr -d ' ')
if [ "$sheets" -lt 4 ]; then
  echo "FAIL: the fixture region gave $sheets sheets, fewer than 4"
  exit 1
fi
made=$((sheets - 1))
missing=$(sed -n 2p "$project/work/terrafetcher.txt" | cut -d' ' -f1)
missing=${missing%.jpg}
rm "$project/work/$missing.jpg"
grep -v "^$missing\.jpg " "$project/work/terrafetcher.txt" >"$tmp/made.txt"

now() { date +%s%N; }

# run LABEL [ARGS...]: gridrun in run/, its output in $tmp/LABEL.out and
# .err, its status in $status, its wall time in nanoseconds in $took.
run() {
  label=$1
  shift
  start=$(now)
  (cd "$project/run" && "$gridrun" "$@") >"$tmp/$label.out" 2>"$tmp/$label.err"
  status=$?
  took=$(($(now) - start))
}

# No temporary file of any program, anywhere in the project.
check_no_temporaries() {
  left=$(find "$project" -name '.*.tmp*')
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

run first --jobs=2
[ "$status" -eq 1 ] || fail "first: status $status, not 1"
# The sheets' lines on standard error, the plan and the summary on
# standard output.
grep -q "^\[" "$tmp/first.out" && fail "first: sheet lines on standard output"
counted=$(grep -c "^\[[0-9]*/$sheets\] " "$tmp/first.err")
[ "$counted" -eq "$sheets" ] ||
  fail "first: $counted counted lines for $sheets sheets"
i=1
while [ "$i" -le "$sheets" ]; do
  grep -q "^\[$i/$sheets\] " "$tmp/first.err" || fail "first: no line [$i/$sheets]"
  i=$((i + 1))
done
while read -r image rest; do
  grep -q "^\[[0-9]*/$sheets\] ${image%.jpg} ok [0-9.]* s$" "$tmp/first.err" ||
    fail "first: no ok line for ${image%.jpg}"
done <"$tmp/made.txt"
grep -qx "\[[0-9]*/$sheets\] $missing failed: mkchart.sh: error: $missing: image: ../work/$missing.jpg is missing" \
  "$tmp/first.err" || fail "first: no failure line for $missing"
grep -q "^$made made, 0 up to date, 1 failed ($sheets sheets) in " \
  "$tmp/first.out" || fail "first: no summary line"
grep -qx "Failed: $missing" "$tmp/first.out" ||
  fail "first: the summary names no $missing"
"$python" "$source_dir/tests/check_charts.py" "$tmp/made.txt" \
  "$project/charts" 3000 2000 N || fail "first: the charts are not right"
[ ! -e "$project/charts/$missing.kap" ] || fail "first: a chart for $missing"
check_no_temporaries first
[ ! -e "$project/charts/.gridrun.lock" ] || fail "first: the lock file stays"
first_took=$took
cat "$tmp/first.out"

# The second run remakes nothing: only the missing sheet is tried again.
mkdir "$tmp/charts-before"
cp -p "$project"/charts/*.kap "$tmp/charts-before/"
run second
[ "$status" -eq 1 ] || fail "second: status $status, not 1"
grep -qx "$sheets sheets: $made up to date, 1 to make, 1 at a time\." \
  "$tmp/second.out" || fail "second: $(head -n 1 "$tmp/second.out")"
for chart in "$tmp"/charts-before/*.kap; do
  name=$(basename "$chart")
  [ -z "$(find "$project/charts" -name "$name" -newer "$chart")" ] &&
    cmp -s "$chart" "$project/charts/$name" ||
    fail "second: $name was made again"
done
echo "first run $((first_took / 1000000)) ms, second $((took / 1000000)) ms"
[ $((took * 5)) -lt "$first_took" ] ||
  fail "second: $took ns is not a fraction of the first run's $first_took ns"

# A batch in the middle: a second gridrun is refused, naming its process;
# then SIGINT stops it.  A background job of a script ignores SIGINT, so
# gridrun is started with the signal's default action put back.
rm -r "$project/charts"
(cd "$project/run" &&
  exec "$python" -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$gridrun" --jobs=1) \
  >"$tmp/stopped.out" 2>"$tmp/stopped.err" &
pid=$!
# Until its first sheet is done: gridrun stores a sheet's record before
# it prints the sheet's line.  A chart file on its own is not enough, as
# kapmake writes it before the per-chart script ends.
tries=0
until grep -q "^\[1/$sheets\] [a-z0-9]* ok " "$tmp/stopped.err"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ]; then
    fail "interrupted: no sheet done after 60 s"
    break
  fi
  sleep 0.1
done
run refused
[ "$status" -eq 1 ] || fail "refused: status $status, not 1"
[ "$(cat "$tmp/refused.err")" = "gridrun: error: ../charts: another gridrun (process $pid) is making charts in this folder; wait for it to end or stop it" ] ||
  fail "refused: $(cat "$tmp/refused.err")"
[ ! -s "$tmp/refused.out" ] || fail "refused: printed $(cat "$tmp/refused.out")"
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "interrupted: status $status, not 130 (SIGINT)"
grep -q "^Stopped by SIGINT: cut short [a-z0-9]*; [0-9]* sheets left, which running gridrun again makes\.$" \
  "$tmp/stopped.out" || fail "interrupted: no stop summary: $(cat "$tmp/stopped.out")"
check_no_temporaries interrupted
[ ! -e "$project/charts/.gridrun.lock" ] || fail "interrupted: the lock file stays"
# The sheets done before the signal are up to date for the next run.  A
# sheet cut short may have left its chart, which has no record and is
# made again.
kept=$(grep -c "^\[[0-9]*/$sheets\] [a-z0-9]* ok " "$tmp/stopped.err")
files=$(find "$project/charts" -name '*.kap' | wc -l | tr -d ' ')
[ "$kept" -ge 1 ] && [ "$kept" -lt "$made" ] && [ "$files" -ge "$kept" ] ||
  fail "interrupted: $kept sheets done, $files charts kept"

# The next run makes the rest.
run after
[ "$status" -eq 1 ] || fail "after: status $status, not 1"
grep -qx "$sheets sheets: $kept up to date, $((sheets - kept)) to make, [0-9]* at a time\." \
  "$tmp/after.out" || fail "after: $(head -n 1 "$tmp/after.out")"
grep -q "^$((made - kept)) made, $kept up to date, 1 failed ($sheets sheets) in " \
  "$tmp/after.out" || fail "after: $(tail -n 2 "$tmp/after.out")"
"$python" "$source_dir/tests/check_charts.py" "$tmp/made.txt" \
  "$project/charts" 3000 2000 N || fail "after: the charts are not right"
check_no_temporaries after

[ "$failures" -eq 0 ]
