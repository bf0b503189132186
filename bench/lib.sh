# Shared by the benchmarks, which source it: finding the program, the
# scratch project of the large benchmark grid on /dev/shm (the planner's
# benchmarks), a project of stub sheets (gridrun's), and best-of-N wall
# times.  POSIX sh.

# Sets binary to the absolute path of the planner: $2 when given, else the
# demo preset's Release build.  Exits with status 2, naming the script $1,
# when it or /usr/bin/time (for peak memory) is missing.
find_planner() {
  script=$1
  binary=${2:-$repo/build/demo/gridplan/gridplan}
  if [ ! -x "$binary" ]; then
    echo "$script: no planner at $binary; build it or pass its path" >&2
    exit 2
  fi
  # The planner runs inside the scratch folder, so a relative path must be
  # made absolute first.
  binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
  if [ ! -x /usr/bin/time ]; then
    echo "$script: /usr/bin/time is missing (Debian package 'time')" >&2
    exit 2
  fi
}

# Sets root to a fresh folder /dev/shm/$1.XXXXXX, removed when the script
# exits, holding skysheet.ini, the folder run to start the planner in, and
# work with the region file of the benchmark grid.
make_bench_project() {
  root=$(mktemp -d "/dev/shm/$1.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  mkdir "$root/run" "$root/work"
  cat >"$root/skysheet.ini" <<INI
ChartType=us
WorkPath=$root/work
ChartPath=$root/charts
TerraFetcherPath=$root/images
DEBUG=0
CLEAN=1
INI
  # Left 150000, Bottom 1999999, Right 899999, Top 1000000: 1001 columns of
  # 2001 rows, 2,003,001 sheets.  The x texts all have six digits and the
  # y texts seven, so every sheet keeps a name of its own (a grid from 0
  # would give x = 1500 and x = 15000 the same name, which is an error).
  echo "bench region 17 150000 1999999 x x x x 899999 1000000" \
    >"$root/work/TerraFetcherRegion.txt"
}

now() { date +%s%N; }

# Best wall time in nanoseconds of $runs runs of "$@", its output dropped.
best_time() {
  best=
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    "$@" >/dev/null
    elapsed=$(($(now) - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
    i=$((i + 1))
  done
  echo "$best"
}

# Sets root to a fresh folder on /dev/shm (or $TMPDIR) named after $1,
# removed when the script exits, holding a project of $2 stub sheets of
# type us in a grid $3 sheets wide: settings, the tile list, an empty
# image of each sheet, a header template and a per-chart script that
# writes an empty chart.  For gridrun's benchmarks: what they measure is
# gridrun's own work, not the charts'.
make_stub_project() {
  base=/dev/shm
  [ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
  root=$(mktemp -d "$base/$1.XXXXXX")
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
  awk -v n="$2" -v w="$3" 'BEGIN {
    for (i = 0; i < n; i++) {
      x = 100000 + (i % w) * 750; y = 1000000 + int(i / w) * 500
      printf "us%06d%07d.jpg = 17 %d %d %d %d\n", x, y, x, y + 499, x + 749, y
    }
  }' >"$root/work/terrafetcher.txt"
  (cd "$root/work" && awk '{ print $1 }' terrafetcher.txt | xargs touch)
}
