#!/bin/sh
# Makes the charts of the bundled example's 30 sheets twice in the same
# run, on /dev/shm: once with the plain batch script (`sh ../runall.sh`, one
# sheet after another, each kapmake on every processor) and once with
# gridrun (one sheet per processor, each kapmake on its share).  Prints
# both wall times and their ratio (target on 2 processors: gridrun at most
# 0.6 of the serial time), and compares every chart of the two runs byte
# for byte (none may differ).  Also prints each run's processor time (user
# and system, of all its processes) and the processors it kept busy on
# average: on a machine shared with other work the wall times stretch, and
# these show how much of the gain the busy processors took.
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
# Sets cpu to the processor time so far of this shell's finished children,
# in hundredths of a second.  `times` runs in this shell, not in a
# subshell, whose counts would start at nothing.
cpu_so_far() {
  times >"$root/times"
  cpu=$(awk 'NR == 2 {
    split($1, u, "m"); split($2, s, "m")
    printf "%d\n", (u[1] * 60 + u[2]) * 100 + (s[1] * 60 + s[2]) * 100 }' \
    "$root/times")
}

serial_best= gridrun_best=
i=0
while [ "$i" -lt "$runs" ]; do
  rm -rf "$project/charts" "$root/serial"
  cpu_so_far
  before=$cpu
  start=$(now)
  (cd "$project/run" && sh ../runall.sh)
  elapsed=$(($(now) - start))
  cpu_so_far
  if [ -z "$serial_best" ] || [ "$elapsed" -lt "$serial_best" ]; then
    serial_best=$elapsed serial_cpu=$((cpu - before))
  fi
  mv "$project/charts" "$root/serial"

  cpu_so_far
  before=$cpu
  start=$(now)
  (cd "$project/run" && "$build/gridrun/gridrun") >"$root/gridrun.out" \
    2>"$root/gridrun.err"
  elapsed=$(($(now) - start))
  cpu_so_far
  if [ -z "$gridrun_best" ] || [ "$elapsed" -lt "$gridrun_best" ]; then
    gridrun_best=$elapsed gridrun_cpu=$((cpu - before))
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
# LABEL WALL_NS CPU_CENTISECONDS
report() {
  awk -v label="$1" -v wall="$2" -v cpu="$3" 'BEGIN {
    printf "%-18s %.2f s, processor time %.2f s, %.2f processors busy\n",
      label, wall / 1e9, cpu / 100, cpu / 100 / (wall / 1e9) }'
}
report "sh ../runall.sh:" "$serial_best" "$serial_cpu"
report "gridrun:" "$gridrun_best" "$gridrun_cpu"
printf '                   (%s)\n' \
  "$(head -n 1 "$root/gridrun.out" | sed 's/\.$//')"
printf 'load average:      %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'ratio:             %s (target on 2 processors: at most 0.6)\n' "$ratio"
printf 'charts compared:   %s, differing: %s\n' "$compared" "$differ"
[ "$differ" -eq 0 ]
