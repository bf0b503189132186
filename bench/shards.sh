#!/bin/sh
# A plan of SHEETS (default 10^5) stub sheets run as 16 shards, one after
# another, with a stub per-chart script: for each shard its processor time
# (user + system, gridrun and its scripts), the same number of stub calls
# made by a plain shell loop, and the difference per sheet, which is
# gridrun's own overhead (scheduling, the up-to-date check, the record);
# its peak memory; then the processor time of `gridrun --status` over the
# whole plan, with every shard's records.  Processor time, not wall time,
# so that other work on the machine does not count.
#
# usage: bench/shards.sh GRIDRUN [SHEETS]
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)

gridrun=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sheets=${2:-100000}
shards=16
if [ ! -x /usr/bin/time ]; then
  echo "shards.sh: /usr/bin/time is missing (Debian package 'time')" >&2
  exit 2
fi

. "$repo/bench/lib.sh"
make_stub_project shards-bench "$sheets" 300

# user + system seconds and peak KiB of "$@" in the run folder.
measure() {
  (cd "$root/run" && /usr/bin/time -f '%U %S %M' -o "$root/time" "$@" \
    >/dev/null 2>&1) || true
}

per_shard=$((sheets / shards))
# The stub alone, PER_SHARD times, as a shell loop calls it.
mkdir -p "$root/loop"
measure sh -c 'i=0; while [ $i -lt '"$per_shard"' ]; do
  ./bin/mkchart.sh s$i ../work ../loop; i=$((i + 1)); done'
loop=$(awk '{ print $1 + $2 }' "$root/time")
echo "stub script alone, $per_shard calls: $loop s"
echo "shard  sheets  cpu s  overhead us/sheet  peak KiB"
k=1
while [ "$k" -le "$shards" ]; do
  measure "$gridrun" --jobs=2 --shard=$k/$shards
  awk -v k="$k" -v n="$per_shard" -v loop="$loop" '{
    t = $1 + $2
    printf "%5d  %6d  %5.2f  %17.1f  %8d\n", k, n, t, (t - loop) / n * 1e6, $3
  }' "$root/time"
  k=$((k + 1))
done
measure "$gridrun" --status
awk -v n="$sheets" '{
  printf "gridrun --status over %d sheets: %.2f s processor time, %d KiB\n",
    n, $1 + $2, $3 }' "$root/time"
