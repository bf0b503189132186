"""What the Python chain tests share: one FAIL line per fault, the built
programs run in a folder, and a chart project laid out as the README lays
one out (skysheet.ini, run/bin/mkchart.sh, work/ with the region and the
header template), planned by the built gridplan.

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import chain_project
    from chain_project import fail, run

A test reports its faults with fail() and ends with
sys.exit(chain_project.exit_status()).
"""
import os
import re
import shutil
import subprocess
import sys

PYTHON = sys.executable
TESTS = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(TESTS)
# The per-chart script and the example's header template, which a project
# of its own copies.
MKCHART = os.path.join(SOURCE_DIR, "kapmake", "mkchart.sh")
TEMPLATE = os.path.join(SOURCE_DIR, "examples", "presque-isle", "work",
                        "tplfill.hdr")

# Every fault of this run of the test, in the order found.
faults = []


def fail(text):
    print("FAIL: " + text)
    faults.append(text)


def exit_status():
    return 1 if faults else 0


def run(args, cwd, env=None, timeout=None):
    """ARGS run in CWD, their output kept as text."""
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True,
                          env=env, timeout=timeout)


def expect_status(label, done, status):
    if done.returncode != status:
        fail("%s: exit status %d, not %d\n%s%s" % (
            label, done.returncode, status, done.stdout, done.stderr))


def programs_first(*programs, env=None):
    """The environment ENV (this one when None) with the folders of the
    built PROGRAMS first on PATH, as the per-chart script finds tplfill
    and kapmake."""
    env = dict(os.environ if env is None else env)
    env["PATH"] = os.pathsep.join(
        [os.path.dirname(p) for p in programs] + [env.get("PATH", "")])
    return env


def to_make(status_text):
    """{name: reason} of the sheets a --status lists as to make."""
    return dict(re.findall(r"^  (\S+): (.*)$", status_text, re.M))


def check_charts(label, tile_list, charts, hemisphere="N", size=(3000, 2000)):
    """check_charts.py on the charts of TILE_LIST in CHARTS: read by GDAL at
    SIZE pixels, framing their sheets, the marks within a pixel."""
    check = run([PYTHON, os.path.join(TESTS, "check_charts.py"), tile_list,
                 charts, str(size[0]), str(size[1]), hemisphere], TESTS)
    if check.returncode != 0:
        fail("%s: the charts are not right:\n%s%s" % (label, check.stdout,
                                                      check.stderr))


class Project:
    """ROOT/NAME: skysheet.ini for CHART_TYPE sheets (SETTINGS appended),
    run/bin/mkchart.sh (the real script, or the text STUB), work/ with
    REGION as TerraFetcherRegion.txt and the example's template; planned
    by GRIDPLAN in run/ unless PLAN is false (then plan() does it)."""

    def __init__(self, root, name, gridplan, chart_type, region, settings="",
                 chart_path="../charts", stub=None, plan=True):
        self.name = name
        self.root = os.path.join(root, name)
        self.run_dir = os.path.join(self.root, "run")
        self.work = os.path.join(self.root, "work")
        self.charts = os.path.normpath(os.path.join(self.run_dir, chart_path))
        self.script = os.path.join(self.run_dir, "bin", "mkchart.sh")
        os.makedirs(os.path.dirname(self.script))
        os.makedirs(self.work)
        if stub is None:
            shutil.copy(MKCHART, self.script)
        else:
            with open(self.script, "w") as f:
                f.write(stub)
            os.chmod(self.script, 0o755)
        self.settings = ("ChartType=%s\nWorkPath=../work\nChartPath=%s\n"
                         "CLEAN=1\nDEBUG=0\n%s" % (chart_type, chart_path,
                                                   settings))
        self.write_settings()
        with open(os.path.join(self.work, "TerraFetcherRegion.txt"), "w") as f:
            f.write(region)
        shutil.copy(TEMPLATE, self.work)
        self.gridplan = gridplan
        if plan:
            self.plan()

    def plan(self):
        done = run([self.gridplan], self.run_dir)
        if done.returncode != 0:
            fail("%s: gridplan: %s" % (self.name, done.stderr))

    def write_settings(self):
        with open(os.path.join(self.root, "skysheet.ini"), "w") as f:
            f.write(self.settings)

    def tile_list(self):
        return os.path.join(self.work, "terrafetcher.txt")

    def tile_lines(self):
        """The tile list's lines, stripped, in order."""
        with open(self.tile_list()) as f:
            return [line.strip() for line in f if line.strip()]

    def sheet_names(self):
        """The plan's sheet names, sorted."""
        return sorted(line.split(".jpg")[0] for line in self.tile_lines())

    def files(self):
        return sorted(os.listdir(self.work))

    def image(self, name):
        return os.path.join(self.work, name + ".jpg")

    def calls(self):
        """The sheets a stub logged in ../calls.log since the last look."""
        path = os.path.join(self.root, "calls.log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            names = f.read().split()
        os.remove(path)
        return sorted(names)
