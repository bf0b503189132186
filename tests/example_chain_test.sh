#!/bin/sh
# Runs the demo chain on a scratch copy of the bundled example (the planner
# in run/, its preview, the sheet images, gridrun with the real per-chart
# script, gridrun again, then the first sheet again with DEBUG=1 and
# CLEAN=0) and compares the text outputs with the fixtures, byte for byte.
# Every chart is checked through GDAL (check_charts.py); the
# preview's pictures and the sheet images are only checked to be there:
# their own tests look inside.
#
#   sh example_chain_test.sh SOURCE_DIR FIXTURES GRIDPLAN TPLFILL KAPMAKE
#                            SHEETIMAGE KAP_RULES_CHECK GRIDRUN SHEETFETCH
set -u
source_dir=$1 fixtures=$2 gridplan=$3 tplfill=$4 kapmake=$5 sheetimage=$6
kap_rules_check=$7 gridrun=$8 sheetfetch=$9

. "$(dirname "$0")/shell_test_lib.sh"

# A copy of the tracked example to prove afterwards that it was not touched.
cp -R "$source_dir/examples" "$tmp/before"

scratch=$tmp/scratch
if ! sh "$source_dir/examples/demo.sh" "$source_dir/examples" "$scratch" \
    "$gridplan" "$tplfill" "$kapmake" "$sheetimage" \
    "$source_dir/kapmake/mkchart.sh" "$gridrun" "$sheetfetch" \
    >"$tmp/demo.out" 2>"$tmp/demo.err"; then
  cat "$tmp/demo.out" "$tmp/demo.err"
  echo "FAIL: demo.sh failed"
  exit 1
fi

project=$scratch/presque-isle
# fixture name, then the file the chain wrote
while read -r fixture written; do
  if ! cmp -s "$fixtures/$fixture" "$written"; then
    fail "$written differs from $fixture"
    diff "$fixtures/$fixture" "$written" | head -n 20
  fi
done <<LIST
gridplan.out $scratch/gridplan.out
gridplan-preview.out $scratch/gridplan-preview.out
terrafetcher.txt $project/work/terrafetcher.txt
runall.sh $project/runall.sh
mkchart-debug.out $scratch/mkchart-debug.out
tplfill.inf $project/work/usq573046640/tplfill.inf
new.hdr $project/work/usq573046640/new.hdr
LIST

# Every sheet became a chart that GDAL reads, framing its sheet.
"$python" "$source_dir/tests/check_charts.py" "$project/work/terrafetcher.txt" \
  "$project/charts" 3000 2000 N || fail "the charts are not right"
# ... and that a chart plotter reads as meant.
"$kap_rules_check" "$project"/charts/*.kap ||
  fail "the charts break a chart plotter's rules"

# Nothing else was written: no temporary files, no outputs in other places.
(cd "$project" && find . -type f | LC_ALL=C sort) >"$tmp/files.txt"
if ! cmp -s "$fixtures/files.txt" "$tmp/files.txt"; then
  fail "the scratch project holds other files than expected"
  diff "$fixtures/files.txt" "$tmp/files.txt"
fi

# Nothing on standard error; gridrun's plan, a counted line for each
# sheet (the per-chart script said nothing more) and its summary; then
# every chart up to date.
if [ -s "$tmp/demo.err" ]; then
  fail "the demo printed on standard error:"
  cat "$tmp/demo.err"
fi
sed -e 's/ ok [0-9.]* s$/ ok/' -e 's/ in [0-9.]* s\.$/ in T./' \
  -e 's/ in [0-9]* min [0-9]* s\.$/ in T./' -e 's/[0-9]* at a time/J at a time/' \
  "$scratch/gridrun.out" >"$tmp/gridrun.out"
{
  echo "30 sheets: 0 up to date, 30 to make, J at a time."
  i=0
  while read -r image rest; do
    i=$((i + 1))
    echo "[$i/30] ${image%.jpg} ok"
  done <"$project/work/terrafetcher.txt"
  echo "30 made, 0 up to date, 0 failed (30 sheets) in T."
} >"$tmp/gridrun.expected"
# The sheets end in any order; their lines are counted in order.
sed 's/^\[[0-9]*\/30\] //' "$tmp/gridrun.out" | LC_ALL=C sort >"$tmp/a"
sed 's/^\[[0-9]*\/30\] //' "$tmp/gridrun.expected" | LC_ALL=C sort >"$tmp/b"
grep -o '^\[[0-9]*/30\]' "$tmp/gridrun.out" >"$tmp/counts"
grep -o '^\[[0-9]*/30\]' "$tmp/gridrun.expected" >"$tmp/counts.expected"
if ! cmp -s "$tmp/a" "$tmp/b" || ! cmp -s "$tmp/counts" "$tmp/counts.expected"
then
  fail "gridrun printed other lines than expected:"
  cat "$scratch/gridrun.out"
fi
sed 's/ in [0-9.]* s\.$/ in T./' "$scratch/gridrun-again.out" \
  >"$tmp/again.out"
printf '%s\n' "30 sheets: 30 up to date, 0 to make." \
  "0 made, 30 up to date, 0 failed (30 sheets) in T." >"$tmp/again.expected"
cmp -s "$tmp/again.out" "$tmp/again.expected" ||
  fail "the second gridrun was not all up to date: $(cat "$scratch/gridrun-again.out")"

# The demo shows the report, the count of images and charts, the filled
# header and where the outputs are.
for line in "Configuration generated for 30 charts." \
    "== imagery/mosaic.vrt: 30 pictures of 750 x 500 m, 0.25 m a pixel" \
    "mkchart.sh: usq573046640: done: ../charts/usq573046640.kap" \
    "$(grep '^REF/3,' "$fixtures/new.hdr")" \
    "All outputs are kept whole in $scratch"; do
  grep -qxF -- "$line" "$tmp/demo.out" || fail "the demo did not print: $line"
done
grep -q '^Fetched 30, kept 0, failed 0 of 30 sheets in .*\.$' \
  "$tmp/demo.out" || fail "the demo did not fetch 30 sheet images"
grep -q '^== gridrun, started in run/: 30 charts in charts/, [0-9]* bytes$' \
  "$tmp/demo.out" || fail "the demo did not count 30 charts"

if ! diff -r "$tmp/before" "$source_dir/examples" >"$tmp/changes"; then
  fail "the tracked example changed:"
  cat "$tmp/changes"
fi

[ "$failures" -eq 0 ]
