"""The image fetcher on real sources: a plan of four sheets by gridplan,
the images fetched by sheetfetch, read back with GDAL (their size and
georeferencing by gdalinfo, and the source's marks, the UTM grid lines
drawn into the mosaic, within a pixel of their place in every image).
The GeoTIFF's images go on through the real chain: the charts made by the
batch script and the per-chart script (tplfill, kapmake) and checked by
check_charts.py, whose marks must land within a pixel of their place too.
(The images of the other sources are held to the same marks; charts of
sheetfetch's images through gridrun are checked by the example chain.)

    python3 sheetfetch_chain_test.py SOURCE_DIR GRIDPLAN SHEETFETCH TPLFILL
                                     KAPMAKE

Sources: a GeoTIFF mosaic in EPSG:3857, the same as XYZ tiles served by a
local http.server and read through a GDAL WMS XML file (with GDAL's disk
cache), and an MBTiles file; also a mosaic with a hole over one sheet, a
plan for the wrong hemisphere, a sheet whose tiles the server does not
have, and a stopped server.  Prints one FAIL line per fault; exit status 1 if any.
"""
import http.server
import json
import os
import shutil
import socketserver
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402  (the project set-up every chain test shares)
import sheetfetch_sources  # noqa: E402  (the sources and their WMS file)
from chain_project import (PYTHON, TESTS, expect_status, fail, run,  # noqa: E402
                           to_make)

from osgeo import gdal  # noqa: E402

gdal.UseExceptions()

SOURCE_DIR, GRIDPLAN, SHEETFETCH, TPLFILL, KAPMAKE = (
    os.path.abspath(a) for a in sys.argv[1:6])
ZONE = 17
# One sheet's region: the plan snaps it outward and adds a column and a
# row, four "ps" sheets of 3000 x 2000 m from 570000 E, 4662000 N.
REGION = "UTM zone 17\n570100 4663900\ndatum WGS84 hemisphere N\n572900 4662100\n"
SHEETS = ["psq5704662", "psq5704664", "psq5734662", "psq5734664"]
HOLED_SHEET = "psq5734664"
ZOOM = 17


class Project(chain_project.Project):
    """A project of the four sheets, with the real per-chart script."""

    def __init__(self, root, name, settings=""):
        super().__init__(root, name, GRIDPLAN, "ps", REGION, settings)

    def fetch(self, *args, env=None):
        return run([SHEETFETCH] + list(args), self.run_dir, env)

    def snapshot(self):
        return {name: os.stat(os.path.join(self.work, name)).st_mtime_ns
                for name in self.files()}

    def make_charts(self, label):
        done = run(["sh", "../runall.sh"], self.run_dir,
                   chain_project.programs_first(TPLFILL, KAPMAKE))
        if done.returncode != 0 or done.stdout or done.stderr:
            fail("%s: the batch script: %s%s" % (label, done.stdout,
                                                 done.stderr))
        chain_project.check_charts(label, self.tile_list(),
                                   os.path.join(self.root, "charts"))


# Pixels of 1 m fetched beyond each side of a sheet, for the overlap of
# neighbouring charts.
MARGIN = 8


def check_images(label, project, names, plain=()):
    """Each image is a JPEG whose sidecar puts it on its sheet in UTM zone
    17N, as gdalinfo reads it: 3016 x 2016 pixels, the sheet's 3000 x 2000
    and a margin of MARGIN on every side; or, for the sheets in PLAIN
    (whose margin the source holds no data for), the sheet alone."""
    for name in names:
        path = os.path.join(project.work, name + ".jpg")
        done = run(["gdalinfo", "-json", path], project.work)
        if done.returncode != 0:
            fail("%s: gdalinfo cannot read %s" % (label, path))
            continue
        info = json.loads(done.stdout)
        west, south = int(name[3:6]) * 1000, int(name[6:10]) * 1000
        margin = 0 if name in plain else MARGIN
        expected = [west - margin, 1.0, 0, south + 2000 + margin, 0, -1.0]
        if (info["driverShortName"] != "JPEG" or
                info["size"] != [3000 + 2 * margin, 2000 + 2 * margin]
                or len(info["bands"]) != 3 or
                any(abs(a - b) > 1e-9 for a, b in
                    zip(info["geoTransform"], expected)) or
                '"EPSG",32617]]' not in info["coordinateSystem"]["wkt"].replace(
                    "\n", "").replace(" ", "")[-20:]):
            fail("%s: %s is not the sheet's image: %s %s %s" % (
                label, path, info["driverShortName"], info["size"],
                info.get("geoTransform")))


# Half the window read across a mark, in pixels.
REACH = 5


def check_marks(label, project, names):
    """The source's marks, the lines of the UTM grid every 100 m, lie in
    each image within a pixel of where its georeferencing, as GDAL reads
    it, puts them: the first line inside the sheet each way, crossed
    halfway between two lines of the other way, is one narrow dark line
    with light pixels around it whose middle is at most a pixel away."""
    for name in names:
        path = project.image(name)
        image = gdal.Open(path)
        g = image.GetGeoTransform()
        west, south = int(name[3:6]) * 1000, int(name[6:10]) * 1000
        for x, y, across in ((west + 100, south + 150, True),
                             (west + 150, south + 100, False)):
            column = (x - g[0]) / g[1]
            row = (y - g[3]) / g[5]
            if across:
                start = int(column) - REACH
                window = (start, int(row), 2 * REACH + 1, 1)
                where = column
            else:
                start = int(row) - REACH
                window = (int(column), start, 1, 2 * REACH + 1)
                where = row
            values = sum(image.GetRasterBand(b + 1).ReadAsArray(
                *window).astype(int).ravel() for b in range(3))
            dark = [start + i for i, v in enumerate(values) if v < 300]
            if not dark or dark[-1] - dark[0] + 1 != len(dark) or \
                    dark[0] == start or dark[-1] == start + len(values) - 1:
                fail("%s: %s: no one grid line near the mark %d %d: %s" %
                     (label, path, x, y, list(values)))
            elif abs((dark[0] + dark[-1] + 1) / 2 - where) > 1:
                fail("%s: %s: the line at %d %d lies at %.2f, not %.2f" %
                     (label, path, x, y, (dark[0] + dark[-1] + 1) / 2,
                      where))


def no_temporaries(label, project):
    left = [n for n in project.files()
            if n.startswith(".") and n != ".sheetfetch.records"]
    if left:
        fail("%s: temporary files left: %s" % (label, left))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requests = []

    def log_message(self, *args):
        QuietHandler.requests.append(self.path)


def start_server(folder):
    handler = lambda *a, **k: QuietHandler(*a, directory=folder, **k)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def main():
    root = tempfile.mkdtemp()
    try:
        test(root)
    finally:
        shutil.rmtree(root)
    return chain_project.exit_status()


def test(root):
    sources = os.path.join(root, "sources")
    made = run([PYTHON, os.path.join(TESTS, "sheetfetch_sources.py"), sources,
                str(ZONE), "570000", "4662000", "576000", "4666000",
                str(ZOOM), "--hole", "573000", "4664000", "576000",
                "4666000"], root)
    if made.returncode != 0:
        fail("cannot make the sources: " + made.stderr)
        return

    # A GeoTIFF mosaic, named by ImageSource= relative to the run folder.
    tiff = Project(root, "tiff", "ImageSource=../../sources/mosaic.tif\n")
    done = tiff.fetch()
    expect_status("GeoTIFF", done, 0)
    if "Fetched 4, kept 0, failed 0 of 4 sheets in " not in done.stdout:
        fail("GeoTIFF: summary: " + done.stdout)
    lines = [l for l in done.stderr.splitlines() if l.startswith("[")]
    if len(lines) != 4 or not all(" fetched " in l for l in lines):
        fail("GeoTIFF: not one progress line per sheet: " + done.stderr)
    check_images("GeoTIFF", tiff, SHEETS)
    check_marks("GeoTIFF", tiff, SHEETS)
    no_temporaries("GeoTIFF", tiff)
    # A second run only checks; --force fetches again.
    before = tiff.snapshot()
    again = tiff.fetch()
    expect_status("GeoTIFF again", again, 0)
    if "Fetched 0, kept 4, failed 0 of 4 sheets" not in again.stdout or \
            tiff.snapshot() != before:
        fail("GeoTIFF: the second run did not keep every image: " +
             again.stdout)
    # One sheet is enough to show it (and a sheet named on the command
    # line).
    forced = tiff.fetch("--force", "--jobs=1", SHEETS[0])
    if "Fetched 1, kept 0, failed 0 of 1 sheets" not in forced.stdout:
        fail("GeoTIFF: --force did not fetch again: " + forced.stdout)
    tiff.make_charts("GeoTIFF")

    # XYZ tiles over HTTP, through GDAL's disk cache.
    cache = os.path.join(root, "wmscache")
    env = dict(os.environ, GDAL_DEFAULT_WMS_CACHE_PATH=cache)
    server = start_server(sources)
    xml = os.path.join(root, "xyz.xml")
    sheetfetch_sources.wms_xml(xml, server.server_address[1], ZOOM)
    xyz = Project(root, "xyz")
    done = xyz.fetch("--source=" + xml, "--jobs=2", env=env)
    expect_status("XYZ", done, 0)
    check_images("XYZ", xyz, SHEETS)
    check_marks("XYZ", xyz, SHEETS)
    fetched = len(QuietHandler.requests)
    if fetched == 0 or not os.path.isdir(cache):
        fail("XYZ: %d requests, cache %s" % (fetched, os.listdir(root)))
    # A second project reads every tile of a sheet from the cache; --force
    # asks the server again.
    cached = Project(root, "cached")
    done = cached.fetch("--source=" + xml, SHEETS[-1], env=env)
    expect_status("XYZ from the cache", done, 0)
    check_images("XYZ from the cache", cached, SHEETS[-1:])
    if len(QuietHandler.requests) != fetched:
        fail("XYZ: the cached run asked the server again for %d tiles" %
             (len(QuietHandler.requests) - fetched))
    forced = xyz.fetch("--source=" + xml, "--force", SHEETS[-1], env=env)
    expect_status("XYZ --force", forced, 0)
    if len(QuietHandler.requests) == fetched:
        fail("XYZ: --force read every tile from the cache")
    # A sheet beyond the tiles the server has: its tiles are answered 404,
    # which reads as no data, so the sheet has no imagery.
    with open(os.path.join(xyz.work, "terrafetcher.txt"), "a") as f:
        f.write("psq5824662.jpg = 17 582000 4663999 584999 4662000\n")
    missing = xyz.fetch("--source=" + xml, env=env)
    expect_status("XYZ missing tiles", missing, 0)
    if "Fetched 0, kept 4, no imagery 1, failed 0 of 5 sheets" not in \
            missing.stdout or "No imagery: psq5824662\n" not in missing.stdout:
        fail("XYZ: the sheet without tiles: %s%s" % (missing.stdout,
                                                     missing.stderr))

    # The WMS file is one of the source's files, though GDAL opens an
    # adjusted copy of it and lists none: an edit of it (another layer)
    # makes every image, and the marker, out of date.
    status = xyz.fetch("--status", "--source=" + xml, env=env)
    expect_status("XYZ --status", status, 0)
    with open(xml) as f:
        text = f.read()
    with open(xml, "w") as f:
        f.write(text.replace("/tiles/", "/other-layer/"))
    status = xyz.fetch("--status", "--source=" + xml, env=env)
    listed = to_make(status.stdout)
    if status.returncode != 1 or sorted(listed) != sorted(
            SHEETS + ["psq5824662"]) or any(
                "source-files" not in listed[n] for n in SHEETS):
        fail("XYZ: --status after the WMS file changed: %d\n%s" % (
            status.returncode, status.stdout))
    with open(xml, "w") as f:
        f.write(text)

    # The server stopped: every sheet fails with the connection's reason,
    # and nothing is written, not even a temporary file.
    server.shutdown()
    server.server_close()
    stopped = Project(root, "stopped")
    done = stopped.fetch("--source=" + xml,
                         env=dict(env, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(
                             root, "emptycache")))
    expect_status("stopped server", done, 1)
    for name in SHEETS:
        if "sheetfetch: error: %s: cannot read the image source: " % name \
                not in done.stderr:
            fail("stopped server: no error for %s" % name)
    if "Couldn't connect to server" not in done.stderr or "\\x0a" in done.stderr:
        fail("stopped server: no clear reason: " + done.stderr)
    if "Failed: " + " ".join(SHEETS) not in done.stdout:
        fail("stopped server: summary: " + done.stdout)
    if stopped.files() != [".sheetfetch.records", "TerraFetcherRegion.txt",
                           "terrafetcher.txt", "tplfill.hdr"]:
        fail("stopped server: files written: %s" % stopped.files())
    # Each failure is recorded, and --status says so.
    status = stopped.fetch("--status", "--source=" + xml,
                           env=dict(env, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(
                               root, "emptycache")))
    if status.returncode != 1 or status.stdout.count(": failed last time: ") \
            != 4:
        fail("stopped server: --status: %s%s" % (status.stdout,
                                                 status.stderr))

    # MBTiles.
    mbtiles = Project(root, "mbtiles")
    done = mbtiles.fetch("--source=" + os.path.join(sources, "mosaic.mbtiles"))
    expect_status("MBTiles", done, 0)
    check_images("MBTiles", mbtiles, SHEETS)
    check_marks("MBTiles", mbtiles, SHEETS)

    # A source that misses one sheet: that sheet has no imagery (a marker
    # in place of its image), the others their images, status 0.
    holed = Project(root, "holed")
    done = holed.fetch("--source=../../sources/holed.tif")
    expect_status("holed", done, 0)
    if "No imagery: %s\n" % HOLED_SHEET not in done.stdout or \
            "Fetched 3, kept 0, no imagery 1, failed 0 of 4 sheets" not in \
            done.stdout:
        fail("holed: %s%s" % (done.stdout, done.stderr))
    others = [n for n in SHEETS if n != HOLED_SHEET]
    # Each of them reaches into the hole with its margin, so each is the
    # sheet alone, which kapmake continues at its edges.
    check_images("holed", holed, others, plain=others)
    if HOLED_SHEET + ".jpg" in holed.files() or \
            HOLED_SHEET + ".jpg.noimagery" not in holed.files():
        fail("holed: files for the sheet without data: %s" % holed.files())
    no_temporaries("holed", holed)

    # The plan for the wrong hemisphere lies wholly outside the mosaic: no
    # sheet has data, which fails the run, and one message names the
    # likely cause and shows where the plan and the source lie.
    south = Project(root, "south", "Hemisphere=S\n")
    done = south.fetch("--source=" + os.path.join(sources, "mosaic.tif"))
    expect_status("southern plan", done, 1)
    if ("sheetfetch: error: 4 of 4 sheets lie outside the image source; the "
            "hemisphere (S), the UTM zone (17) or the region is likely wrong: "
            "the plan covers latitude -48.") not in done.stderr or \
            ", the source latitude 42." not in done.stderr:
        fail("southern plan: " + done.stderr)

    # No source at all is an error of the run.
    none = Project(root, "none")
    done = none.fetch()
    expect_status("no source", done, 1)
    if "ImageSource is not set" not in done.stderr:
        fail("no source: " + done.stderr)
    done = none.fetch("--source=" + os.path.join(root, "nothing.tif"))
    expect_status("no such source", done, 1)
    if not done.stderr.startswith("sheetfetch: error: image source " +
                                  os.path.join(root, "nothing.tif") +
                                  ": cannot open it: "):
        fail("no such source: " + done.stderr)


if __name__ == "__main__":
    sys.exit(main())
