#!/bin/sh
# Runs the demo chain on a scratch copy of the bundled example (the planner
# in run/, its preview, the batch script it wrote under /bin/sh with the stub
# per-chart script, the header filler in the first sheet's chart folder) and
# compares the outputs with the fixtures, byte for byte.  The preview's
# pictures are only checked to be there: their own tests look inside.
#
#   sh example_chain_test.sh SOURCE_DIR FIXTURES GRIDPLAN TPLFILL
set -u
source_dir=$1 fixtures=$2 gridplan=$3 tplfill=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A copy of the tracked example to prove afterwards that it was not touched.
cp -R "$source_dir/examples" "$tmp/before"

scratch=$tmp/scratch
if ! sh "$source_dir/examples/demo.sh" "$source_dir/examples" "$scratch" \
    "$gridplan" "$tplfill" >"$tmp/demo.out" 2>"$tmp/demo.err"; then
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
mkchart.out $scratch/mkchart.out
new.hdr $project/work/usq573046640/new.hdr
LIST

# Nothing else was written: no temporary files, no outputs in other places.
(cd "$project" && find . -type f | LC_ALL=C sort) >"$tmp/files.txt"
if ! cmp -s "$fixtures/files.txt" "$tmp/files.txt"; then
  fail "the scratch project holds other files than expected"
  diff "$fixtures/files.txt" "$tmp/files.txt"
fi

for quiet in "$scratch/tplfill.err" "$tmp/demo.err"; do
  if [ -s "$quiet" ]; then
    fail "$quiet is not empty:"
    cat "$quiet"
  fi
done

# The demo shows the report, the filled header and where the outputs are.
for line in "Configuration generated for 30 charts." \
    "REF/3,3000,2000,42.124633,-80.10775" \
    "mkchart.sh: 6 arguments: [usq573046640] [../work] [../charts] [1] [0] [/opt/terrafetcher]" \
    "All outputs are kept whole in $scratch"; do
  grep -qxF -- "$line" "$tmp/demo.out" || fail "the demo did not print: $line"
done

if ! diff -r "$tmp/before" "$source_dir/examples" >"$tmp/changes"; then
  fail "the tracked example changed:"
  cat "$tmp/changes"
fi

[ "$failures" -eq 0 ]
