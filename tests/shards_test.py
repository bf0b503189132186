"""A plan run in shards by gridrun, end to end with the built programs and
a stub per-chart script: the recipes of the manual (a plain loop, GNU
parallel) make every chart once; a shard that fails a sheet and a shard
killed half way leave --status naming the failed sheet and the sheets not
yet made, with exit status 1, and rerunning those two shards completes the
batch; two runs of one shard refuse each other while two shards do not
block; time stamps rounded to the second (as a network file system shows
them) keep the charts up to date.  With the real per-chart script, GNU
parallel's charts are byte-identical to one unsharded gridrun's.

    python3 shards_test.py SOURCE_DIR GRIDPLAN GRIDRUN TPLFILL KAPMAKE
                           SHEETIMAGE

GNU parallel must be installed (Debian's "parallel"): without it the test
fails, naming it.  Prints one FAIL line per fault; exit status 1 if any.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402  (the project set-up every chain test shares)
from chain_project import fail, run, to_make  # noqa: E402

SOURCE_DIR, GRIDPLAN, GRIDRUN, TPLFILL, KAPMAKE, SHEETIMAGE = (
    os.path.abspath(a) for a in sys.argv[1:7])
# Fifteen "us" sheets (750 x 500 m), five columns of three rows; four for
# the real chain.
REGION = ("UTM zone 17\n573100 4664900\ndatum WGS84 hemisphere N\n"
          "575800 4664100\n")
SMALL_REGION = ("UTM zone 17\n573100 4664400\ndatum WGS84 hemisphere N\n"
                "573600 4664100\n")

# Logs each sheet; fails the sheets listed in ../fail; with SLOW set in its
# environment, waits while ../slow exists, its chart half written.
STUB = r"""#!/bin/sh
if [ "$1" = --template ]; then echo ../work/tplfill.hdr; exit 0; fi
echo "$1" >>../calls.log
if grep -qx "$1" ../fail 2>/dev/null; then
  echo "mkchart.sh: error: $1: image: made to fail" >&2; exit 1
fi
printf 'chart of %s\n' "$1" >"$3/$1.kap"
while [ -n "${SLOW-}" ] && [ -f ../slow ]; do sleep 0.1; done
echo END >>"$3/$1.kap"
"""

class Project(chain_project.Project):
    """A project of us sheets over REGION, with the stub per-chart script
    and stand-in images, or (REAL) the real script and sheetimage's
    pictures."""

    def __init__(self, root, name, real=False, region=REGION):
        super().__init__(root, name, GRIDPLAN, "us", region,
                         stub=None if real else STUB)
        self.charts = os.path.join(self.root, "charts")
        self.lines = self.tile_lines()
        self.sheets = self.sheet_names()
        for line in self.lines:
            image = line.split()[0]
            if not real:
                with open(os.path.join(self.work, image), "w") as f:
                    f.write("image " + image)
            else:
                run([SHEETIMAGE, "--sheet=" + line,
                     os.path.join(self.work, image)], self.run_dir)

    def gridrun(self, *args, env=None):
        return run([GRIDRUN] + list(args), self.run_dir, env)

    def complete(self, sheet):
        path = os.path.join(self.charts, sheet + ".kap")
        return os.path.exists(path) and open(path).read().endswith("END\n")


def plain_loop(root):
    """The manual's loop: for k in 1 2 3; do gridrun --shard=$k/3; done."""
    p = Project(root, "loop")
    if len(p.sheets) != 15:
        fail("the fixture plan has %d sheets, not 15" % len(p.sheets))
    done = run(["sh", "-c", "for k in 1 2 3; do gridrun --shard=$k/3 || "
                "exit 1; done"], p.run_dir,
               dict(os.environ, PATH=os.path.dirname(GRIDRUN) + os.pathsep +
                    os.environ["PATH"]))
    if done.returncode != 0:
        fail("plain loop: %s%s" % (done.stdout, done.stderr))
    if p.calls() != p.sheets:
        fail("plain loop: each sheet not made exactly once")
    status = p.gridrun("--status")
    if status.returncode != 0 or "15 up to date, 0 to make" not in \
            status.stdout:
        fail("plain loop: --status %d\n%s" % (status.returncode,
                                              status.stdout))
    records = sorted(n for n in os.listdir(p.charts) if n.endswith(
        ".records") or n.endswith(".results"))
    if records != [".gridrun.%d-of-3.%s" % (k, kind) for k in (1, 2, 3)
                   for kind in ("records", "results")]:
        fail("plain loop: record and result files %s" % records)
    # Time stamps rounded to the second, as a network file system shows
    # them: still up to date; a chart replaced within its second by one
    # of another size is not.
    for folder in (p.work, p.charts):
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            ns = os.stat(path).st_mtime_ns
            os.utime(path, ns=(ns, ns // 10**9 * 10**9))
    coarse = p.gridrun("--status")
    if coarse.returncode != 0:
        fail("time stamps rounded to the second: --status %d\n%s" % (
            coarse.returncode, coarse.stdout))
    victim = os.path.join(p.charts, p.sheets[0] + ".kap")
    ns = os.stat(victim).st_mtime_ns
    with open(victim, "a") as f:
        f.write("more")
    os.utime(victim, ns=(ns, ns))
    changed = to_make(p.gridrun("--status").stdout)
    if list(changed) != [p.sheets[0]]:
        fail("a chart of another size in the same second: %s" % changed)
    return p


def failed_and_killed(root):
    p = Project(root, "broken")
    slices = {}
    for k in (1, 2, 3):
        # Which sheets each shard takes, as --status --shard shows them.
        status = p.gridrun("--status", "--shard=%d/3" % k)
        slices[k] = sorted(to_make(status.stdout))
    if sorted(sum(slices.values(), [])) != p.sheets:
        fail("the three shards do not cover the plan once: %s" % slices)
    bad = slices[1][0]
    with open(os.path.join(p.root, "fail"), "w") as f:
        f.write(bad + "\n")
    one = p.gridrun("--shard=1/3")
    if one.returncode != 1:
        fail("shard 1 with a failing sheet: exit %d" % one.returncode)
    with open(os.path.join(p.charts, ".gridrun.1-of-3.results")) as f:
        results = f.read().splitlines()
    expected = ["%s\t%s" % (n, "failed\tmkchart.sh: error: %s: image: made "
                              "to fail" % n if n == bad else "made")
                for n in slices[1]] + ["end %d" % len(slices[1])]
    if sorted(results) != sorted(expected):
        fail("shard 1's results file: %s, not %s" % (results, expected))
    # Shard 2 killed with its first chart half written.
    open(os.path.join(p.root, "slow"), "w").close()
    two = subprocess.Popen([GRIDRUN, "--shard=2/3", "--jobs=1"],
                           cwd=p.run_dir, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL,
                           env=dict(os.environ, SLOW="1"))
    # Once its first chart is half written (and so its lock taken, however
    # slowly a loaded machine started it), another shard runs beside it
    # and a second run of shard 2 is refused.
    half = [os.path.join(p.charts, s + ".kap") for s in slices[2]]
    deadline = time.monotonic() + 60
    while not any(os.path.exists(c) for c in half):
        if two.poll() is not None or time.monotonic() > deadline:
            fail("shard 2 wrote no chart: exit %s" % two.poll())
            break
        time.sleep(0.05)
    again = p.gridrun("--shard=2/3")
    if again.returncode != 1 or "for shard 2-of-3" not in again.stderr:
        fail("a second run of shard 2 was not refused: %d %s" % (
            again.returncode, again.stderr))
    three = p.gridrun("--shard=3/3")
    if three.returncode != 0:
        fail("shard 3 beside shard 2: %s%s" % (three.stdout, three.stderr))
    children = "/proc/%d/task/%d/children" % (two.pid, two.pid)
    with open(children) as f:
        scripts = [int(pid) for pid in f.read().split()]
    two.send_signal(signal.SIGKILL)
    two.wait()
    for pid in scripts:
        try:
            os.killpg(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    os.remove(os.path.join(p.root, "slow"))
    status = p.gridrun("--status")
    listed = to_make(status.stdout)
    if status.returncode != 1:
        fail("--status after a failure and a kill: exit %d" %
             status.returncode)
    if not listed.get(bad, "").startswith(
            "failed last time: mkchart.sh: error: %s: image: made to fail" %
            bad):
        fail("--status does not name the failed sheet %s:\n%s" % (
            bad, status.stdout))
    for sheet in p.sheets:
        if sheet not in listed and not p.complete(sheet):
            fail("%s is up to date but not complete" % sheet)
    missing = [s for s in slices[2] if not p.complete(s)]
    if not missing or any(s not in listed for s in missing):
        fail("--status does not name shard 2's sheets not made: %s\n%s" % (
            missing, status.stdout))
    if any(s in listed for s in slices[3]):
        fail("--status names sheets of the finished shard 3")
    os.remove(os.path.join(p.root, "fail"))
    p.calls()
    for k in (1, 2):
        done = p.gridrun("--shard=%d/3" % k)
        if done.returncode != 0:
            fail("rerun of shard %d: %s" % (k, done.stdout))
    if any(s in slices[3] for s in p.calls()):
        fail("the reruns made sheets of shard 3")
    final = p.gridrun("--status")
    if final.returncode != 0:
        fail("--status after the reruns: %d\n%s" % (final.returncode,
                                                   final.stdout))


def gnu_parallel(root):
    """The manual's GNU parallel recipe with the real per-chart script:
    the charts byte-identical to those of one unsharded gridrun."""
    if shutil.which("parallel") is None:
        fail("GNU parallel is not installed (Debian package 'parallel')")
        return
    env = chain_project.programs_first(GRIDRUN, TPLFILL, KAPMAKE)
    whole = Project(root, "whole", True, SMALL_REGION)
    pieces = Project(root, "pieces", True, SMALL_REGION)
    if len(whole.sheets) != 4:
        fail("the real chain's plan has %d sheets, not 4" % len(whole.sheets))
    done = whole.gridrun("--jobs=2", env=env)
    if done.returncode != 0:
        fail("unsharded gridrun: " + done.stdout + done.stderr)
    done = run(["parallel", "--will-cite", "--jobs", "2", "gridrun",
                "--jobs=1", "--shard={}/4", ":::", "1", "2", "3", "4"],
               pieces.run_dir, env)
    if done.returncode != 0:
        fail("GNU parallel: " + done.stdout + done.stderr)
    status = pieces.gridrun("--status", env=env)
    if status.returncode != 0:
        fail("--status after GNU parallel: " + status.stdout)
    for sheet in whole.sheets:
        a = os.path.join(whole.charts, sheet + ".kap")
        b = os.path.join(pieces.charts, sheet + ".kap")
        if not os.path.exists(b) or open(a, "rb").read() != \
                open(b, "rb").read():
            fail("%s: the sharded chart differs from the unsharded one" %
                 sheet)


def main():
    root = tempfile.mkdtemp()
    try:
        plain_loop(root)
        failed_and_killed(root)
        gnu_parallel(root)
    finally:
        shutil.rmtree(root)
    return chain_project.exit_status()


if __name__ == "__main__":
    sys.exit(main())
