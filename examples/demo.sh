#!/bin/sh
# Runs the whole chain on a scratch copy of the Presque Isle Bay example and
# prints what each step made:
#
#   sh demo.sh EXAMPLES SCRATCH GRIDPLAN TPLFILL
#
# EXAMPLES is this folder, SCRATCH a folder that is emptied and refilled
# (the tracked example is never written to), GRIDPLAN and TPLFILL the two
# programs.  Besides the excerpts printed here, SCRATCH keeps every output
# whole: presque-isle/ with the planner's files and the filled header, and
# gridplan.out, gridplan-preview.out, mkchart.out and tplfill.err with what
# the steps printed.
set -eu

if [ "$#" -ne 4 ]; then
  echo "usage: sh demo.sh EXAMPLES SCRATCH GRIDPLAN TPLFILL" >&2
  exit 2
fi
examples=$1
scratch=$2
gridplan=$3
tplfill=$4

project=$scratch/presque-isle
chart=$project/work/usq573046640

rm -rf "$scratch"
mkdir -p "$scratch"
cp -R "$examples/presque-isle" "$scratch/"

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
(cd "$project/run" && "$gridplan") >"$scratch/gridplan.out"
excerpt "gridplan, started in run/" "$scratch/gridplan.out" 20
excerpt "work/terrafetcher.txt" "$project/work/terrafetcher.txt" 6
excerpt "runall.sh" "$project/runall.sh" 14

# The preview draws the same grid into work/ and leaves the plan alone.
(cd "$project/run" && "$gridplan" --preview) >"$scratch/gridplan-preview.out"
printf '\n== gridplan --preview, started in run/ (last line)\n'
tail -n 1 "$scratch/gridplan-preview.out"

# The batch script calls ./bin/mkchart.sh, so the shell runs it from run/,
# where the relative WorkPath and ChartPath mean the same as for the planner.
(cd "$project/run" && sh ../runall.sh) >"$scratch/mkchart.out"
excerpt "sh ../runall.sh, started in run/: the stub mkchart.sh" \
  "$scratch/mkchart.out" 4

# The header filler works in the chart folder of the first sheet.
# Its standard error is kept too, to show that the run warned of nothing.
status=0
(cd "$chart" && "$tplfill") 2>"$scratch/tplfill.err" || status=$?
cat "$scratch/tplfill.err" >&2
[ "$status" -eq 0 ] || exit "$status"
excerpt "tplfill, started in work/usq573046640/: new.hdr" "$chart/new.hdr" 40

printf '\nAll outputs are kept whole in %s\n' "$scratch"
