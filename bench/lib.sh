# Shared by the planner's benchmarks (bench/gridplan.sh, bench/preview.sh),
# which source it: finding the program, the scratch project of the large
# benchmark grid on /dev/shm, and best-of-N wall times.  POSIX sh.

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
