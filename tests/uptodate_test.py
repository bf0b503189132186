"""What "up to date" means for gridrun and sheetfetch, end to end with the
built programs: one row per input a chart or image is made from.  After
each change, --status names exactly the affected sheets with the reason and
exits 1, the next run remakes exactly those (a stub per-chart script logs
its calls), and --status then exits 0.  Then: two projects in UTM zones 32
and 33 sharing one chart folder; gridrun killed with SIGKILL while charts
are written; and one real chain (a VRT mosaic's member replaced, the images
fetched again by sheetfetch, the charts made by the real per-chart script)
whose charts check_charts.py places within a pixel.

    python3 uptodate_test.py SOURCE_DIR GRIDPLAN SHEETFETCH GRIDRUN TPLFILL
                             KAPMAKE

Prints one FAIL line per fault; exit status 1 if any.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402  (the project set-up every chain test shares)
from chain_project import PYTHON, TESTS, fail, run, to_make  # noqa: E402

SOURCE_DIR, GRIDPLAN, SHEETFETCH, GRIDRUN, TPLFILL, KAPMAKE = (
    os.path.abspath(a) for a in sys.argv[1:7])
# Four "ps" sheets of 3000 x 2000 m from 570000 E, 4662000 N.
REGION = ("UTM zone %d\n570100 4663900\ndatum WGS84 hemisphere N\n"
          "572900 4662100\n")
SHEETS = ["psq5704662", "psq5704664", "psq5734662", "psq5734664"]

# The per-chart script's stand-in: like the real one it names the project's
# template, or the one beside itself; it logs each sheet it is called for
# and writes a chart that ends in "END" once complete (slowly, in place,
# when ../slow exists, so that a kill catches it half written).
STUB = r"""#!/bin/sh
if [ "$1" = --template ]; then
  for t in "$2/tplfill.hdr" "$(dirname "$0")/tplfill.hdr"; do
    [ -f "$t" ] && { echo "$t"; exit 0; }
  done
  exit 1
fi
echo "$1" >>../calls.log
printf 'chart of %s\n' "$1" >"$3/$1.kap"
if [ -f ../slow ]; then sleep 0.4; fi
echo END >>"$3/$1.kap"
"""

class Project(chain_project.Project):
    """The four sheets in UTM zone ZONE, the stub per-chart script with a
    template beside it, a template of one line in work/, and stand-in
    images."""

    def __init__(self, root, name, zone=17, chart_path="../charts",
                 settings=""):
        super().__init__(root, name, GRIDPLAN, "ps", REGION % zone, settings,
                         chart_path, stub=STUB, plan=False)
        with open(os.path.join(self.work, "tplfill.hdr"), "w") as f:
            f.write("template one\n")
        with open(os.path.join(self.run_dir, "bin", "tplfill.hdr"), "w") as f:
            f.write("the script's template\n")
        self.plan()
        for sheet in self.sheets():
            with open(os.path.join(self.work, sheet + ".jpg"), "w") as f:
                f.write("image of " + sheet)

    def sheets(self):
        return self.sheet_names()

    def gridrun(self, *args):
        return run([GRIDRUN] + list(args), self.run_dir)

    def edit(self, path, old, new):
        with open(path) as f:
            text = f.read()
        if old not in text:
            fail("%s holds no %r" % (path, old))
        with open(path, "w") as f:
            f.write(text.replace(old, new, 1))


def check_row(label, project, change, expected, reason):
    """Applies CHANGE, then checks --status, the run and --status again."""
    change(project)
    status = project.gridrun("--status")
    listed = to_make(status.stdout)
    if expected:
        if status.returncode != 1:
            fail("%s: --status exit %d, not 1" % (label, status.returncode))
    elif status.returncode != 0:
        fail("%s: --status exit %d, not 0:\n%s%s" % (
            label, status.returncode, status.stdout, status.stderr))
    if sorted(listed) != sorted(expected):
        fail("%s: --status lists %s, not %s:\n%s%s" % (
            label, sorted(listed), sorted(expected), status.stdout,
            status.stderr))
    for name, why in listed.items():
        if reason not in why:
            fail("%s: %s: reason %r, not %r" % (label, name, why, reason))
    if project.calls():
        fail("%s: --status ran the script" % label)
    done = project.gridrun("--jobs=2")
    if done.returncode != 0:
        fail("%s: gridrun exit %d:\n%s%s" % (label, done.returncode,
                                            done.stdout, done.stderr))
    made = project.calls()
    if made != sorted(expected):
        fail("%s: gridrun made %s, not %s" % (label, made, sorted(expected)))
    after = project.gridrun("--status")
    if after.returncode != 0:
        fail("%s: --status after the run exit %d:\n%s" % (
            label, after.returncode, after.stdout))


def set_hemisphere_s(p):
    p.settings += "Hemisphere=S\n"
    p.write_settings()


def tile_list(p):
    return p.tile_list()


def change_zone(p):
    p.edit(tile_list(p), "psq5734662.jpg = 17 ", "psq5734662.jpg = 18 ")


def change_line(p):
    # A metre wider: a metre narrower is refused, "ps" sheets being no
    # finer than a metre a pixel.
    p.edit(tile_list(p), "psq5704664.jpg = 17 570000 ",
           "psq5704664.jpg = 17 569999 ")


def edit_template(p):
    p.edit(os.path.join(p.work, "tplfill.hdr"), "one", "two")


def delete_template(p):
    os.remove(os.path.join(p.work, "tplfill.hdr"))


def change_work_path(p):
    # The same files, time stamps and all, in another folder.
    shutil.copytree(p.work, os.path.join(p.root, "work2"))
    p.settings = p.settings.replace("WorkPath=../work", "WorkPath=../work2")
    p.write_settings()
    p.work = os.path.join(p.root, "work2")


def set_place_name(p):
    # A key the per-chart script writes into each chart's header.
    p.settings += "PlaceName=Presque_Isle\n"
    p.write_settings()


def older_image(p):
    path = os.path.join(p.work, "psq5704662.jpg")
    with open(path, "w") as f:
        f.write("another image, older")
    os.utime(path, (978307200, 978307200))


def older_program(p):
    path = os.path.join(p.charts, ".gridrun.records")
    with open(path) as f:
        lines = f.read().split("\n")
    lines = [re.sub(r"\tversion=[^\t]*$", "\tversion=0.0.1", line)
             if line.startswith("psq5734664\t") else line for line in lines]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def nothing(p):
    pass


def gridrun_rows(root):
    p = Project(root, "rows")
    first = p.gridrun("--status")
    if first.returncode != 1 or sorted(to_make(first.stdout)) != SHEETS or \
            any(r != "no chart" for r in to_make(first.stdout).values()):
        fail("first --status: %d\n%s" % (first.returncode, first.stdout))
    p.gridrun()
    p.calls()
    rows = [
        ("nothing changed", nothing, [], ""),
        ("hemisphere", set_hemisphere_s, SHEETS, "hemisphere"),
        ("zone", change_zone, ["psq5734662"], "line, zone"),
        ("tile-list line", change_line, ["psq5704664"], "inputs changed: line"),
        ("template content", edit_template, SHEETS, "template"),
        ("deleted template", delete_template, SHEETS, "template"),
        ("settings key", change_work_path, SHEETS, "settings"),
        ("header key of the settings", set_place_name, SHEETS, "settings"),
        ("image replaced with an older time stamp", older_image,
         ["psq5704662"], "image"),
        ("program version", older_program, ["psq5734664"], "version"),
        ("nothing changed at the end", nothing, [], ""),
    ]
    for label, change, expected, reason in rows:
        check_row(label, p, change, expected, reason)
    # Named sheets: only those; a name not in the plan is a usage error.
    os.remove(os.path.join(p.charts, "psq5704662.kap"))
    os.remove(os.path.join(p.charts, "psq5734662.kap"))
    done = p.gridrun("psq5734662")
    if p.calls() != ["psq5734662"] or done.returncode != 0:
        fail("named sheet: %s" % done.stdout)
    bad = p.gridrun("psq9999999")
    if bad.returncode != 2 or "'psq9999999' is not a sheet of the plan" \
            not in bad.stderr:
        fail("unknown name: %d %s" % (bad.returncode, bad.stderr))


def shared_folder(root):
    a = Project(root, "zone32", zone=32, chart_path="../../shared")
    b = Project(root, "zone33", zone=33, chart_path="../../shared")
    names = a.sheets()
    if names != b.sheets() or len(names) != 4:
        fail("the zone 32 and 33 plans do not share their names: %s %s" % (
            names, b.sheets()))
    a.gridrun()
    made_b = b.gridrun()
    for sheet in names:
        if "%s: made for another plan (%s" % (
                sheet, os.path.join(a.root, "skysheet.ini")) \
                not in made_b.stdout:
            fail("zone 33 run does not name %s as zone 32's:\n%s" % (
                sheet, made_b.stdout))
    if "../../shared is shared with another plan: this plan's charts " \
            "replace that plan's of the same names: %s\n" % " ".join(names) \
            not in made_b.stdout:
        fail("zone 33's summary does not name the shared names:\n" +
             made_b.stdout)
    if b.calls() != names:
        fail("zone 33 did not make its charts")
    status_a = a.gridrun("--status")
    if status_a.returncode != 1 or \
            any(not to_make(status_a.stdout).get(s, "").startswith(
                "made for another plan") for s in names):
        fail("zone 32 --status after zone 33: %d\n%s" % (
            status_a.returncode, status_a.stdout))
    shared = "../../shared is shared with another plan, %s; the charts it " \
        "made here: %s\n" % (os.path.join(b.root, "skysheet.ini"),
                             " ".join(names))
    if shared not in status_a.stdout:
        fail("zone 32 --status does not name the shared charts:\n" +
             status_a.stdout)


def killed_batch(root):
    p = Project(root, "killed")
    with open(os.path.join(p.root, "slow"), "w"):
        pass
    batch = subprocess.Popen([GRIDRUN, "--jobs=1"], cwd=p.run_dir,
                             stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    # Two charts made and the third half written.
    time.sleep(1.0)
    children = "/proc/%d/task/%d/children" % (batch.pid, batch.pid)
    with open(children) as f:
        scripts = [int(pid) for pid in f.read().split()]
    batch.send_signal(signal.SIGKILL)
    batch.wait()
    # A crash takes the running script with it: each is the leader of its
    # own process group.
    for pid in scripts:
        try:
            os.killpg(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    time.sleep(0.5)
    os.remove(os.path.join(p.root, "slow"))
    status = p.gridrun("--status")
    listed = to_make(status.stdout)
    for sheet in SHEETS:
        path = os.path.join(p.charts, sheet + ".kap")
        complete = os.path.exists(path) and open(path).read().endswith(
            "END\n")
        if sheet not in listed and not complete:
            fail("after SIGKILL, %s is up to date but not complete" % sheet)
    if not listed:
        fail("after SIGKILL, nothing is left to make:\n" + status.stdout)
    p.calls()
    p.gridrun()
    if sorted(p.calls()) != sorted(listed):
        fail("after SIGKILL, the rerun did not make just what --status named")
    after = p.gridrun("--status")
    if after.returncode != 0:
        fail("after SIGKILL and a rerun: --status exit %d\n%s" % (
            after.returncode, after.stdout))
    for sheet in SHEETS:
        if not open(os.path.join(p.charts, sheet + ".kap")).read().endswith(
                "END\n"):
            fail("after the rerun %s is not complete" % sheet)


def vrt_member_chain(root):
    sources = os.path.join(root, "sources")
    made = run([PYTHON, os.path.join(TESTS, "sheetfetch_sources.py"), sources,
                "17", "570000", "4662000", "576000", "4666000", "17",
                "--no-tiles", "--no-mbtiles"], root)
    if made.returncode != 0:
        fail("cannot make the sources: " + made.stderr)
        return
    mosaic = os.path.join(sources, "mosaic.tif")
    info = run(["gdalinfo", mosaic], root).stdout
    width, height = (int(v) for v in re.search(
        r"Size is (\d+), (\d+)", info).groups())
    west = os.path.join(sources, "west.tif")
    east = os.path.join(sources, "east.tif")
    half = width // 2
    for path, left, w in ((west, 0, half), (east, half, width - half)):
        run(["gdal_translate", "-q", "-srcwin", str(left), "0", str(w),
             str(height), mosaic, path], root)
    run(["gdalbuildvrt", "-q", os.path.join(sources, "mosaic.vrt"), west,
         east], root)
    p = Project(root, "chain", settings="ImageSource=../../sources/"
                "mosaic.vrt\n")
    shutil.copy(chain_project.MKCHART, p.script)
    shutil.copy(chain_project.TEMPLATE, p.work)
    for sheet in SHEETS:
        os.remove(os.path.join(p.work, sheet + ".jpg"))
    fetched = run([SHEETFETCH], p.run_dir)
    if fetched.returncode != 0:
        fail("sheetfetch: " + fetched.stdout + fetched.stderr)
    again = run([SHEETFETCH, "--status"], p.run_dir)
    if again.returncode != 0 or "4 up to date, 0 to fetch" not in again.stdout:
        fail("sheetfetch --status after fetching: %s" % again.stdout)
    # A member replaced in place: the same pixels, written again.
    run(["gdal_translate", "-q", "-srcwin", str(half), "0",
         str(width - half), str(height), mosaic, east + ".new.tif"], root)
    os.replace(east + ".new.tif", east)
    stale = run([SHEETFETCH, "--status"], p.run_dir)
    listed = to_make(stale.stdout)
    if stale.returncode != 1 or sorted(listed) != SHEETS or any(
            "source-files" not in r for r in listed.values()):
        fail("sheetfetch --status after a member changed: %d\n%s" % (
            stale.returncode, stale.stdout))
    refetched = run([SHEETFETCH], p.run_dir)
    if "Fetched 4, kept 0" not in refetched.stdout:
        fail("sheetfetch after a member changed: " + refetched.stdout)
    env = chain_project.programs_first(TPLFILL, KAPMAKE)
    charts = run([GRIDRUN], p.run_dir, env)
    if charts.returncode != 0:
        fail("gridrun, real chain: " + charts.stdout + charts.stderr)
    chain_project.check_charts("real chain", tile_list(p), p.charts)
    # The fetcher's record of each image is an input of its chart.
    fetched_again = run([SHEETFETCH, "--force", "psq5704662"], p.run_dir)
    if fetched_again.returncode != 0:
        fail("sheetfetch NAME: " + fetched_again.stdout)
    status = run([GRIDRUN, "--status"], p.run_dir, env)
    if sorted(to_make(status.stdout)) != ["psq5704662"]:
        fail("gridrun --status after one image was fetched again:\n" +
             status.stdout)


def main():
    root = tempfile.mkdtemp()
    try:
        for part in (gridrun_rows, shared_folder, killed_batch,
                     vrt_member_chain):
            part(root)
    finally:
        shutil.rmtree(root)
    return chain_project.exit_status()


if __name__ == "__main__":
    sys.exit(main())
