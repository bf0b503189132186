"""The image fetcher at many jobs at once and killed at random moments.

    python3 sheetfetch_kill_test.py SHEETFETCH [SHEETS JOBS KILLS]

1. SHEETS sheets (64 by default) fetched with --jobs=JOBS (32) and with
   --jobs=1: every sheet made, exit 0, and the two folders byte for byte
   the same.
2. KILLS runs (20 by default) killed with SIGKILL and as many with SIGTERM
   at random moments, each fetching every sheet again (--force) from the
   other of two sources, one red and one blue, with every rename slowed
   down by strace so that kills land between the renames of a pair.  After
   each: every image that has a sidecar is the image of the source its
   sidecar names, no sidecar is without its image, and a SIGTERM left no
   temporary file.  Then a run without --force from the same source must
   fetch at least every sheet that lacks a complete pair of that source
   (one whose pair was whole but not yet recorded may be fetched again),
   leave no temporary file and every pair right, and a run after it
   fetch nothing.

Prints one FAIL line per fault; exit status 1 if any.
"""
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()

SHEETFETCH = os.path.abspath(sys.argv[1])
SHEETS, JOBS, KILLS = (int(a) for a in (sys.argv[2:5] or (64, 32, 20)))
ZONE = 17
WEST, SOUTH = 500000, 4600000
SHEET_W, SHEET_H = 750, 500  # chart type "us"
PIXEL = 5.0  # metres, of the sources
RED, BLUE = (200, 40, 40), (40, 40, 200)

faults = []


def fail(text):
    print("FAIL: " + text)
    faults.append(text)


def write_source(path, columns, rows, colour=None, seed=0):
    width = int((columns * SHEET_W + 2000) / PIXEL)
    height = int((rows * SHEET_H + 2000) / PIXEL)
    driver = gdal.GetDriverByName("GTiff")
    dataset = driver.Create(path, width, height, 3, gdal.GDT_Byte)
    dataset.SetGeoTransform((WEST - 1000, PIXEL, 0,
                             SOUTH + rows * SHEET_H + 1000, 0, -PIXEL))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32600 + ZONE)
    dataset.SetProjection(srs.ExportToWkt())
    generator = numpy.random.default_rng(seed)
    for band in range(3):
        if colour is None:
            data = generator.integers(0, 256, (height, width), numpy.uint8)
        else:
            data = numpy.full((height, width), colour[band], numpy.uint8)
        dataset.GetRasterBand(band + 1).WriteArray(data)
    dataset = None


def make_project(root, columns, rows, source):
    os.makedirs(os.path.join(root, "run"))
    os.makedirs(os.path.join(root, "work"))
    with open(os.path.join(root, "skysheet.ini"), "w") as f:
        f.write("ChartType=us\nWorkPath=../work\nChartPath=../charts\n"
                "ImageSource=%s\n" % source)
    names = []
    with open(os.path.join(root, "work", "terrafetcher.txt"), "w") as f:
        for row in range(rows):
            for column in range(columns):
                name = "usk%02d%02d" % (column, row)
                xs = WEST + column * SHEET_W
                ys = SOUTH + row * SHEET_H
                f.write("%s.jpg = %d %d %d %d %d\n" % (
                    name, ZONE, xs, ys + SHEET_H - 1, xs + SHEET_W - 1, ys))
                names.append(name)
    return names


def fetch(root, *args):
    return subprocess.run([SHEETFETCH] + list(args),
                          cwd=os.path.join(root, "run"),
                          capture_output=True, text=True, timeout=600)


def work_files(root):
    return sorted(os.listdir(os.path.join(root, "work")))


def temporaries(root):
    """Hidden temporary files (".NAME.PID-N.tmp..."), not the records."""
    return [n for n in work_files(root)
            if n.startswith(".") and ".tmp" in n]


def same_jobs_same_bytes(scratch):
    source = os.path.join(scratch, "noise.tif")
    columns = 8
    rows = SHEETS // columns
    write_source(source, columns, rows, seed=25)
    folders = {}
    for jobs in (1, JOBS):
        root = os.path.join(scratch, "jobs%d" % jobs)
        names = make_project(root, columns, rows, source)
        started = time.time()
        done = fetch(root, "--jobs=%d" % jobs)
        print("--jobs=%d: %d sheets in %.1f s" % (jobs, len(names),
                                                  time.time() - started))
        if done.returncode != 0 or \
                "failed 0 of %d" % len(names) not in done.stdout:
            fail("--jobs=%d: exit %d: %s%s" % (jobs, done.returncode,
                                               done.stdout, done.stderr[-2000:]))
        folders[jobs] = os.path.join(root, "work")
    made = [n for n in os.listdir(folders[JOBS]) if n.endswith(".jpg")]
    if len(made) != len(names):
        fail("--jobs=%d made %d images of %d" % (JOBS, len(made), len(names)))
    if sorted(os.listdir(folders[1])) != sorted(os.listdir(folders[JOBS])):
        fail("--jobs=1 and --jobs=%d made other files" % JOBS)
    # The images and sidecars; the record files name their own project.
    for name in sorted(n for n in os.listdir(folders[1])
                       if not n.startswith(".")):
        with open(os.path.join(folders[1], name), "rb") as a, \
                open(os.path.join(folders[JOBS], name), "rb") as b:
            if a.read() != b.read():
                fail("%s differs between --jobs=1 and --jobs=%d" % (name, JOBS))


def sidecar_source(path):
    with open(path) as f:
        found = re.search(r'key="SHEETFETCH_SOURCE">([^<]*)<', f.read())
    return os.path.basename(found.group(1)) if found else None


def image_source(path):
    """Which source the pixels of PATH come from, by their colour."""
    gdal.SetConfigOption("GDAL_PAM_ENABLED", "NO")
    try:
        dataset = gdal.Open(path)
        red = dataset.GetRasterBand(1).ReadAsArray(0, 0, 64, 64).mean()
        blue = dataset.GetRasterBand(3).ReadAsArray(0, 0, 64, 64).mean()
    except RuntimeError:
        return None  # cut short
    finally:
        gdal.SetConfigOption("GDAL_PAM_ENABLED", None)
    return "red.tif" if red > blue else "blue.tif"


def check_pairs(root, names, when):
    """Returns the sheets that hold a complete pair, with its source."""
    pairs = {}
    work = os.path.join(root, "work")
    for name in names:
        image = os.path.join(work, name + ".jpg")
        sidecar = image + ".aux.xml"
        if not os.path.exists(sidecar):
            continue
        if not os.path.exists(image):
            fail("%s: %s has a sidecar but no image" % (when, name))
            continue
        said = sidecar_source(sidecar)
        seen = image_source(image)
        if said != seen:
            fail("%s: %s: the sidecar names %s, the pixels are of %s" %
                 (when, name, said, seen))
        pairs[name] = said
    return pairs


def child_of(pid):
    """The first child process of PID, or None."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = f.read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


def killed_runs(scratch):
    sources = {}
    for name, colour in (("red.tif", RED), ("blue.tif", BLUE)):
        sources[name] = os.path.join(scratch, name)
        write_source(sources[name], 2, 2, colour=colour)
    root = os.path.join(scratch, "killed")
    # Four sheets at two jobs: the pairs of one job are renamed while the
    # other's are, and the second two sheets are fetched after the first
    # two, so a kill can land between them.
    names = make_project(root, 2, 2, sources["red.tif"])
    if fetch(root).returncode != 0:
        fail("the first fetch failed")
    randomness = random.Random(25)
    kinds = [signal.SIGKILL] * KILLS + [signal.SIGTERM] * KILLS
    randomness.shuffle(kinds)
    landed_between = 0
    for turn, kind in enumerate(kinds):
        source = "blue.tif" if turn % 2 == 0 else "red.tif"
        when = "run %d (%s, %s)" % (turn, kind.name, source)
        # Every rename takes 0.3 s longer, so that a kill often falls
        # between the image's rename and the sidecar's.
        tracer = subprocess.Popen(
            ["strace", "-f", "-o", "/dev/null", "-e",
             "trace=rename,renameat,renameat2", "-e",
             "inject=rename,renameat,renameat2:delay_exit=300000",
             SHEETFETCH, "--force", "--jobs=2", "--source=" + sources[source]],
            cwd=os.path.join(root, "run"), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # A traced run of the four sheets takes about 3 s.
        time.sleep(randomness.uniform(0.2, 3.0))
        fetcher = child_of(tracer.pid)
        if fetcher is not None:
            try:
                os.kill(fetcher, kind)
            except ProcessLookupError:
                pass
        try:
            tracer.wait(timeout=60)
        except subprocess.TimeoutExpired:
            tracer.kill()
            tracer.wait()
            fail("%s: sheetfetch did not end" % when)
        pairs = check_pairs(root, names, when)
        if kind == signal.SIGTERM and temporaries(root):
            fail("%s: left %s" % (when, temporaries(root)))
        if any(s == source for s in pairs.values()) and \
                any(s != source for s in pairs.values()):
            landed_between += 1
        missing = [n for n in names if pairs.get(n) != source]
        done = fetch(root, "--source=" + sources[source])
        counts = re.search(r"Fetched (\d+), kept (\d+), failed (\d+) of", done.stdout)
        # Every sheet without a whole pair of this source is fetched; one
        # whose pair was whole but not yet recorded may be fetched too.
        if done.returncode != 0 or counts is None or \
                int(counts.group(1)) < len(missing) or counts.group(3) != "0":
            fail("%s: the next run: exit %d, %r, %d to fetch at least; %s" % (
                when, done.returncode, done.stdout, len(missing), done.stderr))
        if temporaries(root):
            fail("%s: the next run left %s" % (when, temporaries(root)))
        after = check_pairs(root, names, when + ", the next run")
        if after != {n: source for n in names}:
            fail("%s: after the next run: %s" % (when, after))
        # Then nothing is left to make.
        again = fetch(root, "--source=" + sources[source])
        if "Fetched 0, kept %d, failed 0" % len(names) not in again.stdout:
            fail("%s: a third run: %r" % (when, again.stdout))
    print("%d killed runs, %d of them stopped with both sources' pairs "
          "present" % (len(kinds), landed_between))


def main():
    with tempfile.TemporaryDirectory() as scratch:
        same_jobs_same_bytes(scratch)
        killed_runs(scratch)
    if faults:
        print("%d fault(s)" % len(faults))
        return 1
    print("sheetfetch at many jobs and under kills: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
