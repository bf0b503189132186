#!/bin/sh
# The cost of the exact up-to-date rule: over a plan of SHEETS (default
# 10^4) sheets whose charts are all up to date (stub images and charts, a
# stub per-chart script), the processor time (user + system) of
#   gridrun --status          (reads the records, stats image and chart)
#   gridrun, nothing to do    (the same, plus taking the lock)
# and, when OLD_GRIDRUN is given, of a do-nothing run of a gridrun that
# compares time stamps only; each total and per sheet.  Processor time, not
# wall time, so that other work on the machine does not count.
#
# usage: bench/status.sh GRIDRUN [OLD_GRIDRUN] [SHEETS]
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)

gridrun=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
old=${2:-}
[ -z "$old" ] || old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
sheets=${3:-10000}
if [ ! -x /usr/bin/time ]; then
  echo "status.sh: /usr/bin/time is missing (Debian package 'time')" >&2
  exit 2
fi

. "$repo/bench/lib.sh"
# SHEETS sheets of a 100-column grid, and an empty image for each.
make_stub_project status-bench "$sheets" 100

echo "making $sheets stub charts and their records..."
(cd "$root/run" && "$gridrun" --jobs=2 --quiet >/dev/null)

# cpu LABEL COMMAND...: prints LABEL, the processor time and its share per
# sheet, and the peak memory; the command's status does not count.
cpu() {
  label=$1
  shift
  (cd "$root/run" && /usr/bin/time -f '%U %S %M' -o "$root/time" "$@" \
    >/dev/null) || true
  awk -v label="$label" -v n="$sheets" '{
    t = $1 + $2
    printf "%-34s %7.3f s  %7.1f us/sheet  %7d KiB\n", label, t, t / n * 1e6, $3
  }' "$root/time"
}

echo "processor time (user + system) over $sheets up-to-date sheets:"
cpu "gridrun --status" "$gridrun" --status
cpu "gridrun (nothing to do)" "$gridrun"
if [ -n "$old" ]; then
  # The time-stamp rule wants charts newer than their images.
  find "$root/charts" -name '*.kap' -exec touch {} +
  cpu "time-stamp gridrun (nothing to do)" "$old"
fi
