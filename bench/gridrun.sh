#!/bin/sh
# Makes the charts of the bundled example's 30 sheets twice in the same
# run, on /dev/shm: once with the plain batch script (`sh ../runall.sh`, one
# sheet after another, each kapmake on every processor) and once with
# gridrun (one sheet per processor, each kapmake on its share).  Prints
# both wall times and their ratio (target on 2 processors: gridrun at most
# 0.6 of the serial time), and compares every chart of the two runs byte
# for byte (none may differ).
#
# usage: bench/gridrun.sh [BUILD_DIR]
#   BUILD_DIR holds the built programs; it defaults to build/demo (a
#   Release build: `cmake --workflow --preset demo` makes it).  RUNS (default
#   1) repeats the pair; the best time of each is reported.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/demo}
build=$(cd "$build" && pwd)
runs=${RUNS:-1}
for program in gridplan/gridplan tplfill/tplfill kapmake/kapmake \
    gridrun/gridrun examples/sheetimage/sheetimage; do
  if [ ! -x "$build/$program" ]; then
    echo "gridrun.sh: no $build/$program; build it or pass the build folder" >&2
    exit 2
  fi
done

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
root=$(mktemp -d "$base/gridrun-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir "$root/bin"
ln -s "$build/tplfill/tplfill" "$root/bin/tplfill"
ln -s "$build/kapmake/kapmake" "$root/bin/kapmake"
PATH=$root/bin:$PATH
export PATH

cp -R "$repo/examples/presque-isle" "$root/"
project=$root/presque-isle
mkdir -p "$project/run/bin"
cp "$repo/kapmake/mkchart.sh" "$project/run/bin/mkchart.sh"
(cd "$project/run" && "$build/gridplan/gridplan") >/dev/null
while read -r image rest; do
  "$build/examples/sheetimage/sheetimage" --sheet="$image $rest" \
    "$project/work/$image"
done <"$project/work/terrafetcher.txt"
sheets=$(wc -l <"$project/work/terrafetcher.txt" | tr -d ' ')

now() { date +%s%N; }

serial_best= gridrun_best=
i=0
while [ "$i" -lt "$runs" ]; do
  rm -rf "$project/charts" "$root/serial"
  start=$(now)
  (cd "$project/run" && sh ../runall.sh)
  elapsed=$(($(now) - start))
  if [ -z "$serial_best" ] || [ "$elapsed" -lt "$serial_best" ]; then
    serial_best=$elapsed
  fi
  mv "$project/charts" "$root/serial"

  start=$(now)
  (cd "$project/run" && "$build/gridrun/gridrun") >"$root/gridrun.out"
  elapsed=$(($(now) - start))
  if [ -z "$gridrun_best" ] || [ "$elapsed" -lt "$gridrun_best" ]; then
    gridrun_best=$elapsed
  fi
  i=$((i + 1))
done

# Every chart of the two runs, byte for byte.
differ=0 compared=0
for chart in "$root"/serial/*.kap; do
  compared=$((compared + 1))
  cmp -s "$chart" "$project/charts/$(basename "$chart")" ||
    differ=$((differ + 1))
done
[ "$(find "$project/charts" -name '*.kap' | wc -l)" -eq "$compared" ] ||
  differ=$((differ + 1))

cpus=$(nproc)
ratio=$(awk -v g="$gridrun_best" -v s="$serial_best" \
  'BEGIN { printf "%.2f", g / s }')
printf 'sheets:            %s (3000 x 2000 px each), %s processors\n' \
  "$sheets" "$cpus"
printf 'sh ../runall.sh:   %.2f s\n' \
  "$(awk -v n="$serial_best" 'BEGIN { print n / 1e9 }')"
printf 'gridrun:           %.2f s (%s)\n' \
  "$(awk -v n="$gridrun_best" 'BEGIN { print n / 1e9 }')" \
  "$(head -n 1 "$root/gridrun.out" | sed 's/\.$//')"
printf 'ratio:             %s (target on 2 processors: at most 0.6)\n' "$ratio"
printf 'charts compared:   %s, differing: %s\n' "$compared" "$differ"
[ "$differ" -eq 0 ]
