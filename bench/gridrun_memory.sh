#!/bin/sh
# gridrun's peak memory with many sheets and a large environment: 10,000
# sheets (SHEETS) whose stub script only touches its chart, run with a
# 100 KB (KB) environment variable.  Prints the peak resident size of
# gridrun itself (GNU time's maximum RSS; target: under 100 MB), and the
# same with an empty variable, so that the environment's share shows.
#
# usage: bench/gridrun_memory.sh [BUILD_DIR]
#   BUILD_DIR holds the built gridrun; it defaults to build/demo.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/demo}
gridrun=$(cd "$build" && pwd)/gridrun/gridrun
sheets=${SHEETS:-10000}
kb=${KB:-100}
[ -x "$gridrun" ] || { echo "gridrun_memory.sh: no $gridrun" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "gridrun_memory.sh: needs GNU time" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/run/bin" "$tmp/work" "$tmp/charts"
printf '%s\n' ChartType=us WorkPath=../work ChartPath=../charts \
  >"$tmp/skysheet.ini"
awk -v n="$sheets" 'BEGIN {
  for (i = 0; i < n; i++)
    printf "usk%05d.jpg = 17 573000 4664499 573749 4664000\n", i }' \
  >"$tmp/work/terrafetcher.txt"
printf '%s\n' '#!/bin/sh' 'if [ "$1" = --template ]; then exit 1; fi' \
  ': >"$3/$1.kap"' >"$tmp/run/bin/mkchart.sh"
chmod 755 "$tmp/run/bin/mkchart.sh"
# The images: the charts are compared with them.
(cd "$tmp/work" && awk '{ print $1 }' terrafetcher.txt | xargs touch)

big=$(head -c $((kb * 1024)) /dev/zero | tr '\0' x)
for variable in "" "$big"; do
  rm -f "$tmp/charts/"*.kap
  (cd "$tmp/run" && BENCH_VARIABLE=$variable /usr/bin/time -f '%M %U %S' \
    -o "$tmp/time" "$gridrun" --force >/dev/null 2>&1) || true
  read -r rss user sys <"$tmp/time"
  made=$(ls "$tmp/charts" | grep -c '\.kap$' || true)
  printf '%d sheets, a %d-byte variable: %d made, peak RSS %d KB, ' \
    "$sheets" "${#variable}" "$made" "$rss"
  printf 'gridrun processor time %s s user, %s s system\n' "$user" "$sys"
done
