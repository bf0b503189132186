#!/bin/sh
# Runs the demo chain on a scratch copy of the bundled example (the planner
# in run/, its preview, the sheet images, the batch script it wrote under
# /bin/sh with the real per-chart script, then the first sheet again with
# DEBUG=1 and CLEAN=0) and compares the text outputs with the fixtures, byte
# for byte.  Every chart is checked through GDAL (check_charts.py); the
# preview's pictures and the sheet images are only checked to be there:
# their own tests look inside.
#
#   sh example_chain_test.sh SOURCE_DIR FIXTURES GRIDPLAN TPLFILL KAPMAKE
#                            SHEETIMAGE SHEETFETCH
set -u
source_dir=$1 fixtures=$2 gridplan=$3 tplfill=$4 kapmake=$5 sheetimage=$6
sheetfetch=$7

. "$(dirname "$0")/shell_test_lib.sh"

# A copy of the tracked example to prove afterwards that it was not touched.
cp -R "$source_dir/examples" "$tmp/before"

scratch=$tmp/scratch
if ! sh "$source_dir/examples/demo.sh" "$source_dir/examples" "$scratch" \
    "$gridplan" "$tplfill" "$kapmake" "$sheetimage" \
    "$source_dir/kapmake/mkchart.sh" "$sheetfetch" >"$tmp/demo.out" \
    2>"$tmp/demo.err"; then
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
python3 "$source_dir/tests/check_charts.py" "$project/work/terrafetcher.txt" \
  "$project/charts" 3000 2000 N || fail "the charts are not right"

# Nothing else was written: no temporary files, no outputs in other places.
(cd "$project" && find . -type f | LC_ALL=C sort) >"$tmp/files.txt"
if ! cmp -s "$fixtures/files.txt" "$tmp/files.txt"; then
  fail "the scratch project holds other files than expected"
  diff "$fixtures/files.txt" "$tmp/files.txt"
fi

# The per-chart script prints nothing when all goes well.
for quiet in "$scratch/runall.out" "$tmp/demo.err"; do
  if [ -s "$quiet" ]; then
    fail "$quiet is not empty:"
    cat "$quiet"
  fi
done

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
grep -q '^== sh \.\./runall\.sh, started in run/: 30 charts in charts/, [0-9]* bytes$' \
  "$tmp/demo.out" || fail "the demo did not count 30 charts"

if ! diff -r "$tmp/before" "$source_dir/examples" >"$tmp/changes"; then
  fail "the tracked example changed:"
  cat "$tmp/changes"
fi

[ "$failures" -eq 0 ]
