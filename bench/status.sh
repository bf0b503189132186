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

gridrun=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
old=${2:-}
[ -z "$old" ] || old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
sheets=${3:-10000}
if [ ! -x /usr/bin/time ]; then
  echo "status.sh: /usr/bin/time is missing (Debian package 'time')" >&2
  exit 2
fi

base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
root=$(mktemp -d "$base/status-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/run/bin" "$root/work" "$root/charts"
printf '%s\n' ChartType=us WorkPath=../work ChartPath=../charts CLEAN=1 \
  DEBUG=0 >"$root/skysheet.ini"
cat >"$root/run/bin/mkchart.sh" <<'EOF'
#!/bin/sh
if [ "$1" = --template ]; then echo ../work/tplfill.hdr; exit 0; fi
: >"$3/$1.kap"
EOF
chmod +x "$root/run/bin/mkchart.sh"
echo template >"$root/work/tplfill.hdr"
# SHEETS sheets of a 100-column grid, and an empty image for each.
awk -v n="$sheets" 'BEGIN {
  for (i = 0; i < n; i++) {
    x = 100000 + (i % 100) * 750; y = 1000000 + int(i / 100) * 500
    printf "us%06d%07d.jpg = 17 %d %d %d %d\n", x, y, x, y + 499, x + 749, y
  }
}' >"$root/work/terrafetcher.txt"
(cd "$root/work" && awk '{ print $1 }' terrafetcher.txt | xargs touch)

echo "making $sheets stub charts and their records..."
(cd "$root/run" && "$gridrun" --jobs=2 >/dev/null)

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
