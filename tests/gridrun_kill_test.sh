#!/bin/sh
# gridrun against kills and limits, with a stub per-chart script:
# 1. gridrun killed with SIGKILL mid-batch, then run again at once: the
#    sheets it left running keep the new run out (refused, naming them),
#    no sheet is made by two runs at once, and once they end a run makes
#    every chart.
# 2. SIGINT while the script is asked for its template (a 60 s query):
#    gridrun and the query end within a second and a half.
# 3. ulimit -n 64 with --jobs=256: fewer at once, with a warning, and every
#    one of 300 sheets made.
# 4. Started with SIGCHLD ignored (as a Python or daemon wrapper may pass
#    on): --status, a batch and a stopped batch end as they should, within
#    a time limit.
#
#   sh gridrun_kill_test.sh GRIDRUN
set -u
gridrun=$1

. "$(dirname "$0")/shell_test_lib.sh"

# make_project NAME SHEETS STUB: a project whose bin/mkchart.sh is STUB.
make_project() {
  project=$tmp/$1
  mkdir -p "$project/run/bin" "$project/work" "$project/charts"
  printf '%s\n' ChartType=us WorkPath=../work ChartPath=../charts \
    >"$project/skysheet.ini"
  i=0
  while [ "$i" -lt "$2" ]; do
    printf 'usk%04d.jpg = 17 573000 4664499 573749 4664000\n' "$i"
    : >"$project/work/usk$(printf %04d "$i").jpg"
    i=$((i + 1))
  done >"$project/work/terrafetcher.txt"
  printf '%s\n' "#!/bin/sh" "$3" >"$project/run/bin/mkchart.sh"
  chmod 755 "$project/run/bin/mkchart.sh"
}

# now_ms: milliseconds since the epoch.
now_ms() { date +%s%3N; }

# 1. Each sheet takes a second; a sheet made by two runs at once leaves a
# line in ../collisions.
make_project killed 6 '
if [ "$1" = --template ]; then exit 1; fi
mkdir "../charts/$1.busy" 2>/dev/null || echo "$1" >>../collisions
sleep 1
rmdir "../charts/$1.busy"
: >"$3/$1.kap"'
(cd "$project/run" && exec "$gridrun" --jobs=3 >"$tmp/killed.out" 2>&1) &
batch=$!
sleep 0.5
kill -KILL "$batch"
wait "$batch" 2>/dev/null
(cd "$project/run" && "$gridrun" --jobs=3) >"$tmp/again.out" 2>&1
status=$?
[ "$status" = 1 ] || fail "a run at once: exit status $status, not 1"
grep -q "the sheets of a gridrun that ended (process $batch) are still being made" \
  "$tmp/again.out" || fail "a run at once: $(cat "$tmp/again.out")"
# The orphans end within a second or so; then the lock is free.
tries=0
until (cd "$project/run" && "$gridrun" --jobs=3) >"$tmp/after.out" 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 50 ]; then
    fail "no run succeeded after the orphans: $(cat "$tmp/after.out")"
    break
  fi
  sleep 0.2
done
[ -e "$project/collisions" ] &&
  fail "sheets made twice at once: $(cat "$project/collisions")"
made=$(ls "$project/charts" | grep -c '\.kap$')
[ "$made" = 6 ] || fail "after the kill: $made charts, not 6"

# 2. The template query sleeps for a minute in a child of its own.
make_project query 2 '
if [ "$1" = --template ]; then echo $$ >../query.pid; sleep 60; exit 0; fi
: >"$3/$1.kap"'
# A background job of a shell starts with SIGINT ignored; env puts it back.
(cd "$project/run" &&
  exec env --default-signal=INT "$gridrun" >"$tmp/query.out" 2>&1) &
batch=$!
tries=0
until [ -s "$project/query.pid" ] || [ "$tries" -gt 100 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
sleep 0.2
start=$(now_ms)
kill -INT "$batch"
wait "$batch"
status=$?
took=$(($(now_ms) - start))
[ "$status" = 130 ] || fail "stopped during the query: exit status $status"
[ "$took" -lt 1500 ] || fail "stopped during the query: took $took ms"
query=$(cat "$project/query.pid" 2>/dev/null)
if [ -n "$query" ] && kill -0 "$query" 2>/dev/null; then
  fail "the template query (process $query) still runs"
fi
grep -q "Stopped by SIGINT" "$tmp/query.out" ||
  fail "stopped during the query: $(cat "$tmp/query.out")"
echo "SIGINT during the template query: gridrun ended in $took ms"

# 3. 300 quick sheets, 256 asked for at once, 64 descriptors.
make_project limited 300 '
if [ "$1" = --template ]; then exit 1; fi
sleep 0.2
: >"$3/$1.kap"'
(cd "$project/run" && ulimit -n 64 && exec "$gridrun" --jobs=256) \
  >"$tmp/limited.out" 2>&1
status=$?
[ "$status" = 0 ] || fail "ulimit -n 64: exit $status: $(tail -3 "$tmp/limited.out")"
grep -q "sheets at once fit in the open-file limit" "$tmp/limited.out" ||
  fail "ulimit -n 64: no warning: $(head -3 "$tmp/limited.out")"
made=$(ls "$project/charts" | grep -c '\.kap$')
[ "$made" = 300 ] || fail "ulimit -n 64: $made charts, not 300"
grep "at a time" "$tmp/limited.out"

# 4. The wrapper ignores SIGCHLD and starts gridrun in its place.
make_project ignored 3 '
if [ "$1" = --template ]; then exit 1; fi
if [ -e ../slow ]; then echo $$ >>../slow; sleep 60; fi
: >"$3/$1.kap"'
# ignoring ARGS: gridrun ARGS in the run folder in place of the caller,
# which is a subshell: killed at 20 s.
ignoring() {
  cd "$project/run" && exec timeout -s KILL 20 "$python" -c '
import os, signal, sys
signal.signal(signal.SIGCHLD, signal.SIG_IGN)
os.execv(sys.argv[1], sys.argv[1:])' "$gridrun" "$@"
}
for args in --status "" --status; do
  (ignoring $args) >"$tmp/ignored.out" 2>&1
  status=$?
  expected=0
  [ "$args" = --status ] && [ ! -e "$project/charts/usk0000.kap" ] && expected=1
  [ "$status" = "$expected" ] ||
    fail "SIGCHLD ignored, gridrun $args: exit $status: $(cat "$tmp/ignored.out")"
done
made=$(ls "$project/charts" | grep -c '\.kap$')
[ "$made" = 3 ] || fail "SIGCHLD ignored: $made charts, not 3"
# SIGTERM stops a batch whose sheets run for a minute.
: >"$project/slow"
(ignoring --force --jobs=3) >"$tmp/ignored.out" 2>&1 &
batch=$!
tries=0
until [ "$(wc -l <"$project/slow")" -ge 3 ] || [ "$tries" -gt 100 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
kill -TERM "$batch"
wait "$batch"
status=$?
[ "$status" = 143 ] ||
  fail "SIGCHLD ignored, SIGTERM: exit $status: $(cat "$tmp/ignored.out")"
grep -q "^Stopped by SIGTERM: .* which running gridrun --force again makes\.$" \
  "$tmp/ignored.out" || fail "SIGCHLD ignored, SIGTERM: $(cat "$tmp/ignored.out")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "gridrun under kills and limits: all checks passed"
