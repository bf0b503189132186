#!/usr/bin/env bash
# Expands a 64 MiB header template with tplfill on /dev/shm and prints its
# time beside the time `tr -d` takes to drop the separators of the same file,
# their ratio (target: at most 2) and tplfill's peak memory (target: under
# 8 MB).  Each program runs three times; the best time counts.
#
# usage: bench/tplfill.sh [PATH-TO-TPLFILL] [SIZE-IN-MIB]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-}"
size_mib="${2:-64}"
if [[ -z "$program" ]]; then
  for candidate in "$root"/build/demo/tplfill/tplfill \
                   "$root"/build/test/tplfill/tplfill; do
    if [[ -x "$candidate" ]]; then program="$candidate"; break; fi
  done
fi
if [[ -z "$program" || ! -x "$program" ]]; then
  echo "tplfill.sh: no tplfill binary; build one or pass its path" >&2
  exit 2
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"

# Peak memory comes from GNU time (the bench group of packages.txt);
# install it where that is possible.
if [[ ! -x /usr/bin/time ]]; then
  "$root/quickstart" install bench >/dev/null || true
fi

base=/dev/shm
[[ -d $base && -w $base ]] || base="${TMPDIR:-/tmp}"
work="$(mktemp -d "$base/tplfill-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# One realistic header, indented and spread over lines, full of
# placeholders; repeated until the template reaches its size.
cat > block <<'TEMPLATE'
! Chart header, generated for the benchmark
%z
VER/3.0 %z
BSB/NA=%a,
    NU=000,RA=%c,%d,DU=254 %z
    KNP/SC=%e,GD=WGS84,PR=MERCATOR,PP=%i, %z
%4PI=0.0,SP=,SK=0.0,TA=90.0,UN=METERS,SD=LAT,DX=1.0,DY=1.0 %z
%4PC=%j %z
	CED/SE=%g,RE=01,ED=%h %z
	NTM/NE=%f,ND=%h,BF=UNKNOWN,BD=%h %z
OST/1 %z
IFM/4 %z
RGB/1,255,255,255 %z   RGB/2,0,0,0 %z   RGB/3,127,127,127 %z
REF/1,0,0,%i,%j %z
REF/2,%c,0,%i,%k %z
REF/3,%c,%d,%l,%k %z
REF/4,0,%d,%l,%j %z
PLY/1,%i,%j %z
PLY/2,%i,%k %z
PLY/3,%l,%k %z
PLY/4,%l,%j %z
DTM/0.0,0.0 %z
TEMPLATE
target=$((size_mib * 1024 * 1024))
cp block tplfill.hdr
while (($(stat -c %s tplfill.hdr) < target)); do
  cat tplfill.hdr tplfill.hdr > double && mv double tplfill.hdr
done
truncate -s "$target" tplfill.hdr
rm block
printf '41.30.25N 071.15.5W\n41.20.0N 071.05.75W\n' > tplfill.inf
printf 'us\n' > gridplan.ini

now() { date +%s.%N; }

best_of_three() {  # best wall time of "$@", in seconds
  local best="" start end took
  for _ in 1 2 3; do
    start=$(now)
    "$@"
    end=$(now)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [[ -z "$best" ]] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then
      best=$took
    fi
  done
  echo "$best"
}

run_tr() { tr -d ' \t\n\r\v\f' < tplfill.hdr > tr.out; }

tplfill_time=$(best_of_three "$program")
tr_time=$(best_of_three run_tr)
ratio=$(awk -v a="$tplfill_time" -v b="$tr_time" 'BEGIN { printf "%.2f", a / b }')

if [[ -x /usr/bin/time ]]; then
  /usr/bin/time -v "$program" 2> time.log
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.log)
  peak="$peak_kb KiB ($(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB)"
else
  peak="unknown (install Debian's time package for /usr/bin/time -v)"
fi

echo "template:        $(stat -c %s tplfill.hdr) bytes in $work"
echo "header written:  $(stat -c %s new.hdr) bytes"
echo "tplfill:         ${tplfill_time} s"
echo "tr -d:           ${tr_time} s"
echo "ratio:           ${ratio} (target: at most 2)"
echo "peak memory:     ${peak} (target: under 8 MB)"
