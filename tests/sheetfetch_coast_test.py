"""The image fetcher on a coast: land west of a UTM easting, sea east of
it, and tile servers that answer the sea and their failures in the ways
real ones do.

    python3 sheetfetch_coast_test.py PART SOURCE_DIR GRIDPLAN SHEETFETCH
                                     TPLFILL KAPMAKE GRIDRUN

PART "coast": a GeoTIFF mosaic with NODATA over the sea and the same as
XYZ tiles, read through the README's WMS file as written (BandsCount 3),
whose sea tiles are answered 204, 404 and as a transparent PNG; the
charts made by gridrun and read back with GDAL (the sea is the fill
colour, the marks within a pixel); --strict.

PART "servers": tile servers that never answer, fail a fifth of the
requests with 503 or a reset (a tile that came seldom asked again), send a PNG cut short or an HTML page with
status 200, break off the transfer of a JPEG tile once or send it cut
short every time, and one that served bad tiles and then mended (--force);
and a world-wide service read across longitude 180.

Every server listens on 127.0.0.1 only and stops by itself.  Prints one
FAIL line per fault; exit status 1 if any.
"""
import hashlib
import http.server
import os
import shutil
import socket
import socketserver
import struct
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402  (the project set-up every chain test shares)
import picture_server  # noqa: E402  (a picture of UTM cells and its server)
import sheetfetch_sources  # noqa: E402
from chain_project import PYTHON, TESTS, expect_status, fail  # noqa: E402

from osgeo import gdal  # noqa: E402

gdal.UseExceptions()

PART = sys.argv[1]
SOURCE_DIR, GRIDPLAN, SHEETFETCH, TPLFILL, KAPMAKE, GRIDRUN = (
    os.path.abspath(a) for a in sys.argv[2:8])
ZOOM = 17
# Four "ps" sheets of 3000 x 2000 m from 570000 E, 4662000 N; the coast
# runs north-south through the western two, the eastern two lie wholly
# over the sea.
REGION = "UTM zone 17\n570100 4663900\ndatum WGS84 hemisphere N\n572900 4662100\n"
COAST = 571500
LAND_SHEETS = ["psq5704662", "psq5704664"]
SEA_SHEETS = ["psq5734662", "psq5734664"]
SHEETS = LAND_SHEETS + SEA_SHEETS
# Longest a server lives, and most requests it answers.
SERVER_LIFE = 120
SERVER_REQUESTS = 20000

def run(args, cwd, env=None, timeout=300):
    return chain_project.run(args, cwd, env, timeout)


class Project(chain_project.Project):
    """A project of the four sheets, with the real per-chart script."""

    def __init__(self, root, name, settings=""):
        super().__init__(root, name, GRIDPLAN, "ps", REGION, settings)

    def keep_sheets(self, names):
        """Cuts the tile list down to the sheets NAMES."""
        path = os.path.join(self.work, "terrafetcher.txt")
        with open(path) as f:
            lines = [l for l in f if l.split(".")[0] in names]
        with open(path, "w") as f:
            f.writelines(lines)

    def fetch(self, *args, env=None):
        return run([SHEETFETCH] + list(args), self.run_dir, env)

    def gridrun(self, *args):
        return run([GRIDRUN, "--jobs=2"] + list(args), self.run_dir,
                   chain_project.programs_first(TPLFILL, KAPMAKE))


def pixel(path, x, y):
    """The colour of pixel (X, Y) of the image at PATH, as GDAL reads it:
    the palette's entry for a chart."""
    dataset = gdal.Open(path)
    band = dataset.GetRasterBand(1)
    values = [int(dataset.GetRasterBand(b + 1).ReadAsArray(x, y, 1, 1)[0][0])
              for b in range(dataset.RasterCount)]
    table = band.GetColorTable()
    if table is not None:
        return tuple(table.GetColorEntry(values[0])[:3])
    return tuple(values[:3])


def near(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def check_sea_filled(label, path, fill, tolerance, chart=False):
    """The image or chart at PATH: its eastern part, over the sea, is FILL;
    its western part, on land, is not.  (A chart's corners lie outside
    the sheet: only points well inside it are looked at.)"""
    dataset = gdal.Open(path)
    width, height = dataset.RasterXSize, dataset.RasterYSize
    dataset = None
    inside = 60 if chart else 5
    for x, y in ((width - inside, inside), (width - inside, height - inside),
                 (width * 3 // 4, height // 2)):
        colour = pixel(path, x, y)
        if not near(colour, fill, tolerance):
            fail("%s: %s at (%d, %d) is %s over the sea, not the fill %s" %
                 (label, path, x, y, colour, fill))
    land = pixel(path, 40, height // 2)
    if near(land, fill, tolerance) or near(land, (0, 0, 0), 30):
        fail("%s: %s at (40, %d) is %s on land" % (label, path, height // 2,
                                                    land))


def check_charts(label, project):
    """gridrun: the land sheets charted, the sea sheets reported as having
    no imagery, exit 0; the charts read back by check_charts.py."""
    done = project.gridrun()
    expect_status(label + " gridrun", done, 0)
    if "4 sheets: 0 up to date, 2 to make, 2 without imagery" not in \
            done.stdout or "No imagery: %s\n" % " ".join(SEA_SHEETS) not in \
            done.stdout or "2 made, 0 up to date, 0 failed, 2 without " \
            "imagery (4 sheets)" not in done.stdout:
        fail("%s gridrun: %s%s" % (label, done.stdout, done.stderr))
    # Both views of the batch: nothing left to do, the sea sheets named
    # as having no imagery rather than as to make.
    for program, status in (("sheetfetch", project.fetch("--status")),
                            ("gridrun", project.gridrun("--status"))):
        expect_status("%s %s --status" % (label, program), status, 0)
        if "4 sheets: 2 up to date, 2 without imagery, 0 to " not in \
                status.stdout or "Without imagery (the source has none " \
                "there): %s\n" % " ".join(SEA_SHEETS) not in status.stdout:
            fail("%s %s --status: %s" % (label, program, status.stdout))
    land_list = os.path.join(project.root, "land.txt")
    with open(os.path.join(project.work, "terrafetcher.txt")) as f, \
            open(land_list, "w") as out:
        out.writelines(l for l in f if l.split(".")[0] in LAND_SHEETS)
    chain_project.check_charts(label, land_list,
                               os.path.join(project.root, "charts"))
    # Beside the charts, gridrun's record of what each was made from and
    # its results.
    charts = sorted(os.listdir(os.path.join(project.root, "charts")))
    if charts != [".gridrun.records", ".gridrun.results"] + \
            [n + ".kap" for n in LAND_SHEETS]:
        fail("%s: charts made: %s" % (label, charts))


def check_coast_run(label, project, done, fill):
    expect_status(label, done, 0)
    lines = done.stdout.splitlines()
    if not lines or not lines[0].startswith(
            "Fetched 2, kept 0, no imagery 2, failed 0 of 4 sheets in "):
        fail("%s: summary: %s%s" % (label, done.stdout, done.stderr))
    # The coast halves each land sheet.
    partly = [l for l in lines if l.startswith("Partly covered: ")]
    covered = partly[0][len("Partly covered: "):].split(", ") if partly else []
    if [c.split()[0] for c in covered] != LAND_SHEETS or \
            not all(45 <= float(c.split()[1]) <= 55 for c in covered):
        fail("%s: coverage: %s" % (label, done.stdout))
    if "No imagery: %s" % " ".join(SEA_SHEETS) not in lines:
        fail("%s: no imagery: %s" % (label, done.stdout))
    progress = [l for l in done.stderr.splitlines() if l.startswith("[")]
    if len([l for l in progress if " no imagery " in l]) != 2 or \
            len([l for l in progress if " fetched, " in l and " %" in l]) != 2:
        fail("%s: progress: %s" % (label, done.stderr))
    files = project.files()
    for name in SEA_SHEETS:
        if name + ".jpg" in files or name + ".jpg.noimagery" not in files:
            fail("%s: %s: files %s" % (label, name, files))
    for name in LAND_SHEETS:
        if name + ".jpg" not in files:
            fail("%s: no image for %s" % (label, name))
        else:
            check_sea_filled(label, project.image(name), fill, 6)
    if [n for n in files if n.startswith(".") and n != ".sheetfetch.records"]:
        fail("%s: temporary files left: %s" % (label, files))


# -- Tile servers ----------------------------------------------------------

def png_bytes(bands_data):
    memory = gdal.GetDriverByName("MEM").Create(
        "", 256, 256, len(bands_data), gdal.GDT_Byte)
    for i, value in enumerate(bands_data):
        memory.GetRasterBand(i + 1).Fill(value)
    return sheetfetch_sources.png_bytes_of(memory)


TRANSPARENT = png_bytes([0, 0, 0, 0])
WRONG = png_bytes([255, 0, 255])


def digest(text):
    return int(hashlib.md5(text.encode()).hexdigest(), 16)


class TileServer:
    """Serves OUT/tiles on 127.0.0.1: a tile that is not there lies over
    the sea and is answered 204, 404 or as a transparent PNG, by its name.
    ANSWER(handler, path, count) may answer first: count is how often the
    path was asked for before.  Stops after SERVER_LIFE seconds or
    SERVER_REQUESTS requests."""

    def __init__(self, folder, answer=None, port=0):
        self.folder = folder
        self.answer = answer
        self.kinds = {}
        self.asked = {}
        self.failed = {}  # by path, for an ANSWER that fails requests
        self.lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                server.handle(self)

        class Server(socketserver.ThreadingTCPServer):
            allow_reuse_address = True

        self.httpd = Server(("127.0.0.1", port), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.timer = threading.Timer(SERVER_LIFE, self.stop)
        self.timer.daemon = True
        self.timer.start()

    def count(self, kind):
        with self.lock:
            self.kinds[kind] = self.kinds.get(kind, 0) + 1
            total = sum(self.kinds.values())
        if total > SERVER_REQUESTS:
            threading.Thread(target=self.stop, daemon=True).start()

    def handle(self, handler):
        path = handler.path
        with self.lock:
            count = self.asked.get(path, 0)
            self.asked[path] = count + 1
        if self.answer and self.answer(handler, path, count, self):
            return
        file = os.path.join(self.folder, path.lstrip("/"))
        if os.path.isfile(file):
            with open(file, "rb") as f:
                self.send(handler, 200, f.read(), "image/png")
            self.count("tile")
            return
        kind = ("204", "404", "transparent")[digest(path) % 3]
        self.count(kind)
        if kind == "204":
            handler.send_response(204)
            handler.end_headers()
        elif kind == "404":
            self.send(handler, 404, b"<html><body>no such tile</body></html>",
                      "text/html")
        else:
            self.send(handler, 200, TRANSPARENT, "image/png")

    send = staticmethod(sheetfetch_sources.send_answer)

    def xml(self, path):
        sheetfetch_sources.wms_xml(path, self.port, ZOOM)
        return path

    def stop(self):
        self.timer.cancel()
        self.httpd.shutdown()
        self.httpd.server_close()


def reset(handler):
    """Closes the connection with a reset, before any answer."""
    handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                  struct.pack("ii", 1, 0))
    handler.close_connection = True
    handler.connection.close()


class SilentServer:
    """Accepts connections on 127.0.0.1 and never answers; stops by
    itself after SERVER_LIFE seconds."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.done = time.time() + SERVER_LIFE
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        self.sock.settimeout(0.5)
        while time.time() < self.done:
            try:
                connection, _ = self.sock.accept()
                self.held.append(connection)
            except (socket.timeout, OSError):
                continue

    def stop(self):
        self.done = 0
        for connection in self.held:
            connection.close()
        self.sock.close()


def make_sources(root):
    sources = os.path.join(root, "sources")
    made = run([PYTHON, os.path.join(TESTS, "sheetfetch_sources.py"), sources,
                "17", "570000", "4662000", "572500", "4666000", str(ZOOM),
                "--sea", str(COAST), "--no-mbtiles"], root)
    if made.returncode != 0:
        fail("cannot make the sources: " + made.stderr)
        return None
    return sources


# -- The parts -------------------------------------------------------------

def coast(root, sources):
    # The GeoTIFF mosaic, with the default fill (white).
    tiff = Project(root, "tiff", "ImageSource=../../sources/mosaic.tif\n")
    done = tiff.fetch("--jobs=2")
    check_coast_run("GeoTIFF", tiff, done, (255, 255, 255))
    again = tiff.fetch("--jobs=2")
    if not again.stdout.startswith(
            "Fetched 0, kept 2, no imagery 2, failed 0 of 4 sheets"):
        fail("GeoTIFF again: not kept: " + again.stdout)
    check_charts("GeoTIFF", tiff)
    for name in LAND_SHEETS:
        check_sea_filled("GeoTIFF chart", os.path.join(
            tiff.root, "charts", name + ".kap"), (255, 255, 255), 12, True)

    # --strict (and StrictCoverage=1): every sheet not wholly covered fails.
    for label, args, settings in (("--strict", ["--strict"], ""),
                                  ("StrictCoverage=1", [],
                                   "StrictCoverage=1\n")):
        strict = Project(root, "strict" + str(len(settings)),
                         "ImageSource=../../sources/mosaic.tif\n" + settings)
        done = strict.fetch("--jobs=2", *args)
        expect_status(label, done, 1)
        for name in LAND_SHEETS:
            if not any(l.startswith("sheetfetch: error: %s: the image source "
                                    "covers 4" % name) or
                       l.startswith("sheetfetch: error: %s: the image source "
                                    "covers 5" % name)
                       for l in done.stderr.splitlines()):
                fail("%s: no error naming %s's coverage: %s" % (
                    label, name, done.stderr))
        if "Failed: " + " ".join(SHEETS) not in done.stdout or \
                [n for n in strict.files() if n.endswith(".jpg")]:
            fail("%s: %s %s" % (label, done.stdout, strict.files()))

    # The same coast as XYZ tiles through the README's WMS file as written
    # (BandsCount 3, <Cache/>), a fill colour from the settings.
    server = TileServer(sources)
    try:
        xml = server.xml(os.path.join(root, "xyz.xml"))
        with open(xml) as f:
            if "<BandsCount>3</BandsCount>" not in f.read():
                fail("the WMS file is not the README's")
        env = dict(os.environ, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(
            root, "cache"))
        xyz = Project(root, "xyz", "ImageSource=%s\nFillColour=#3060C0\n" % xml)
        done = xyz.fetch("--jobs=2", env=env)
        check_coast_run("XYZ", xyz, done, (0x30, 0x60, 0xC0))
        for kind in ("tile", "204", "404", "transparent"):
            if server.kinds.get(kind, 0) == 0:
                fail("XYZ: no %s tile was asked for: %s" % (kind, server.kinds))
        check_charts("XYZ", xyz)
        for name in LAND_SHEETS:
            check_sea_filled("XYZ chart", os.path.join(
                xyz.root, "charts", name + ".kap"), (0x30, 0x60, 0xC0), 12,
                True)
        wrong_address(root, server, xyz, xml, env)
    finally:
        server.stop()


def wrong_address(root, server, xyz, xml, env):
    """Empty tiles from a tile service tell the sea from a wrong address
    only by the whole plan: the sea sheets fetched alone beside land sheets
    with images from the service get their markers; fetched alone in a
    project without such images, they fail and nothing is written; and a
    wrong address (every tile empty) fails the whole plan and leaves its
    images as they were."""
    sea = xyz.fetch("--jobs=2", "--force", *SEA_SHEETS, env=env)
    expect_status("XYZ, the sea sheets alone", sea, 0)
    fresh = Project(root, "xyz-sea", "ImageSource=%s\n" % xml)
    alone = fresh.fetch("--jobs=2", *SEA_SHEETS, env=env)
    expect_status("XYZ, the sea sheets of a new project", alone, 1)
    if "the tile service gave no data for any of the 2 sheets of this run" \
            not in alone.stderr or \
            [n for n in fresh.files() if n.endswith((".jpg", ".noimagery"))]:
        fail("XYZ, the sea sheets of a new project: %s %s" % (
            alone.stderr, fresh.files()))
    before = {n: open(os.path.join(xyz.work, n), "rb").read()
              for n in xyz.files() if ".jpg" in n}
    wrong = os.path.join(root, "wrong.xml")
    with open(xml) as f:
        text = f.read()
    with open(wrong, "w") as f:
        f.write(text.replace("/${z}/", "/moved/${z}/"))
    done = xyz.fetch("--jobs=2", "--source=" + wrong, env=env)
    expect_status("XYZ, a wrong address", done, 1)
    after = {n: open(os.path.join(xyz.work, n), "rb").read()
             for n in xyz.files() if ".jpg" in n}
    if "holds no data for any sheet of the plan" not in done.stderr or \
            after != before or len(before) != 2 * len(LAND_SHEETS) + \
            len(SEA_SHEETS):
        fail("XYZ, a wrong address: %s; images and markers before %s, "
             "after %s" % (done.stderr, sorted(before), sorted(after)))


def servers(root, sources):
    env = dict(os.environ)

    # A healthy server: the images every other run is compared with.
    healthy = TileServer(sources)
    good = Project(root, "healthy")
    good.keep_sheets(LAND_SHEETS)
    xml = healthy.xml(os.path.join(root, "healthy.xml"))
    done = good.fetch("--source=" + xml, "--jobs=2", env=dict(
        env, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(root, "cache-healthy")))
    healthy.stop()
    expect_status("healthy", done, 0)
    reference = {}
    for name in LAND_SHEETS:
        with open(good.image(name), "rb") as f:
            reference[name] = f.read()

    def same_images(label, project):
        for name in LAND_SHEETS:
            path = project.image(name)
            if not os.path.exists(path):
                fail("%s: no image for %s" % (label, name))
                continue
            with open(path, "rb") as f:
                if f.read() != reference[name]:
                    fail("%s: %s differs from the healthy run's" %
                         (label, name))

    # A fifth of the requests fail, with 503 or a reset, each tile at most
    # twice: every sheet is made after retries, the same as above.
    def flaky(handler, path, count, server):
        roll = digest("%s/%d" % (path, count)) % 10
        if count < 2 and roll < 2:
            server.count("fault")
            with server.lock:
                server.failed[path] = server.failed.get(path, 0) + 1
            if roll == 0:
                TileServer.send(handler, 503, b"<html><body><h1>Busy</h1>"
                                b"</body></html>", "text/html")
            else:
                reset(handler)
            return True
        return False

    server = TileServer(sources, flaky)
    try:
        project = Project(root, "flaky")
        project.keep_sheets(LAND_SHEETS)
        done = project.fetch("--source=" + server.xml(
            os.path.join(root, "flaky.xml")), "--jobs=2", env=dict(
                env, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(root, "c-fl")))
        expect_status("flaky server", done, 0)
        share = server.kinds.get("fault", 0) / max(1, sum(server.kinds.values()))
        print("flaky server: %d of %d requests failed" % (
            server.kinds.get("fault", 0), sum(server.kinds.values())))
        if share < 0.1:
            fail("flaky server: only %.2f of the requests failed" % share)
        # A tile that came is seldom asked for again: beyond its first
        # request, a tile is asked once for each time it failed, but for
        # those GDAL drops with the first failed tile of a warp, and those
        # under the margins that two neighbouring sheets share.  (With the
        # whole sheet warped again after each failure, most tiles were.)
        again = sum(max(0, asked - 1 - server.failed.get(path, 0))
                    for path, asked in server.asked.items())
        print("flaky server: %d tiles, %d asked for again after they came" %
              (len(server.asked), again))
        if again > len(server.asked) // 4:
            fail("flaky server: %d of %d tiles asked for again after they "
                 "came" % (again, len(server.asked)))
        same_images("flaky server", project)
    finally:
        server.stop()

    # A PNG cut short, and an HTML page, with status 200: that sheet fails,
    # naming the tile's URL; the other is made.
    # Two land tiles well inside the sheets, one in each.
    tiles = sorted(os.listdir(os.path.join(sources, "tiles", str(ZOOM))))
    x = tiles[3]
    rows = sorted(os.listdir(os.path.join(sources, "tiles", str(ZOOM), x)))
    bad = {"/tiles/%s/%s/%s" % (ZOOM, x, rows[len(rows) // 4]): "cut",
           "/tiles/%s/%s/%s" % (ZOOM, x, rows[3 * len(rows) // 4]): "html"}

    def broken(handler, path, count, server):
        kind = bad.get(path)
        if kind == "cut":
            with open(os.path.join(sources, path.lstrip("/")), "rb") as f:
                data = f.read()
            TileServer.send(handler, 200, data[:len(data) // 2], "image/png")
        elif kind == "html":
            TileServer.send(handler, 200, b"<html><body>Please log in"
                            b"</body></html>", "text/html")
        return kind is not None

    server = TileServer(sources, broken)
    try:
        project = Project(root, "broken")
        project.keep_sheets(LAND_SHEETS)
        done = project.fetch("--source=" + server.xml(
            os.path.join(root, "broken.xml")), "--jobs=2", env=dict(
                env, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(root, "c-br")))
        expect_status("broken tiles", done, 1)
        for path, kind in bad.items():
            url = "http://127.0.0.1:%d%s" % (server.port, path)
            if ("tile %s: HTTP status 200" % url) not in done.stderr:
                fail("broken tiles: the %s tile's URL is not named: %s" %
                     (kind, done.stderr))
        if done.stderr.count("http://") != len(
                [l for l in done.stderr.splitlines() if "error" in l]):
            fail("broken tiles: a URL named more than once: " + done.stderr)
    finally:
        server.stop()

    jpeg_tiles(root, sources, env)
    across_180(root, env)

    # A server that never answers: each sheet fails within the timeout
    # (GDAL_HTTP_TIMEOUT, here 2 s), naming the URL; no image, no
    # temporary file.
    silent = SilentServer()
    try:
        project = Project(root, "silent")
        project.keep_sheets(LAND_SHEETS[:1])
        xml = os.path.join(root, "silent.xml")
        sheetfetch_sources.wms_xml(xml, silent.port, ZOOM)
        start = time.time()
        done = project.fetch("--source=" + xml, env=dict(
            env, GDAL_HTTP_TIMEOUT="2",
            GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(root, "c-si")))
        seconds = time.time() - start
        expect_status("silent server", done, 1)
        print("silent server: sheetfetch ended after %.1f s" % seconds)
        if seconds > 30:
            fail("silent server: %.1f s" % seconds)
        if ("sheetfetch: error: %s: cannot read the image source: tile "
                "http://127.0.0.1:%d/" % (LAND_SHEETS[0], silent.port)) not in \
                done.stderr or "timed out" not in done.stderr:
            fail("silent server: " + done.stderr)
        # The record of the failed sheets, and no image.
        if project.files() != [".sheetfetch.records", "TerraFetcherRegion.txt",
                               "terrafetcher.txt", "tplfill.hdr"]:
            fail("silent server: files written: %s" % project.files())
    finally:
        silent.stop()

    # Bad tiles served and cached, then the server mended: --force fetches
    # them again and makes the images of an empty cache.
    cache = os.path.join(root, "c-mend")
    mend_env = dict(env, GDAL_DEFAULT_WMS_CACHE_PATH=cache)
    wrong = TileServer(sources, lambda h, p, c, s: os.path.isfile(
        os.path.join(sources, p.lstrip("/"))) and
        (TileServer.send(h, 200, WRONG, "image/png") or True))
    project = Project(root, "mended")
    project.keep_sheets(LAND_SHEETS)
    xml = os.path.join(root, "mended.xml")
    wrong.xml(xml)
    done = project.fetch("--source=" + xml, "--jobs=2", env=mend_env)
    port = wrong.port
    wrong.stop()
    expect_status("bad tiles", done, 0)
    # The same port, so that the WMS file and its cache stay the same.
    mended = None
    for _ in range(50):
        try:
            mended = TileServer(sources, port=port)
            break
        except OSError:
            time.sleep(0.1)
    if mended is None:
        fail("mended: cannot listen on port %d again" % port)
        return
    try:
        done = project.fetch("--source=" + xml, env=mend_env)
        if not done.stdout.startswith("Fetched 0, kept 2"):
            fail("mended: not kept without --force: " + done.stdout)
        done = project.fetch("--source=" + xml, "--force", "--jobs=2",
                             env=mend_env)
        expect_status("mended --force", done, 0)
        same_images("mended --force", project)
        asked = mended.kinds.get("tile", 0)
        # The cache now holds the good tiles.
        again = Project(root, "mended-again")
        again.keep_sheets(LAND_SHEETS[:1])
        done = again.fetch("--source=" + xml, env=mend_env)
        expect_status("from the refreshed cache", done, 0)
        with open(again.image(LAND_SHEETS[0]), "rb") as f:
            if f.read() != reference[LAND_SHEETS[0]]:
                fail("from the refreshed cache: %s differs" % LAND_SHEETS[0])
        if mended.kinds.get("tile", 0) != asked:
            fail("refreshed cache: the server was asked again")
    finally:
        if mended:
            mended.stop()


def jpeg_tiles(root, sources, env):
    """A server of JPEG tiles, made from the PNG ones as they are asked
    for, and one land sheet: a healthy server's image; the same image
    after a retry from a server whose transfer of one tile breaks off
    once (it promises the whole tile and closes early), not one with the
    grey rows GDAL puts in place of what did not come; and from a server
    that sends that tile cut short every time (whole as far as its answer
    goes), the sheet failed, naming the tile, and no image."""
    sheet = LAND_SHEETS[0]
    tiles = sorted(os.listdir(os.path.join(sources, "tiles", str(ZOOM))))
    rows = sorted(os.listdir(os.path.join(sources, "tiles", str(ZOOM),
                                          tiles[3])))
    # A land tile well inside the sheet.
    victim = "/tiles/%s/%s/%s.jpg" % (ZOOM, tiles[3],
                                      rows[3 * len(rows) // 4][:-4])

    def whole(handler, data, count):
        TileServer.send(handler, 200, data, "image/jpeg")

    def broken_once(handler, data, count):
        if count > 0:
            return whole(handler, data, count)
        handler.send_response(200)
        handler.send_header("Content-Type", "image/jpeg")
        handler.send_header("Content-Length", str(len(data)))
        handler.end_headers()
        handler.wfile.write(data[:len(data) // 3])
        handler.close_connection = True

    def cut_short(handler, data, count):
        TileServer.send(handler, 200, data[:len(data) // 3], "image/jpeg")

    def serve_jpeg(answer_victim):
        def answer(handler, path, count, server):
            png = os.path.join(sources, path.lstrip("/"))[:-len(".jpg")] + \
                ".png"
            if not path.endswith(".jpg") or not os.path.isfile(png):
                return False  # the sea, answered as any server answers it
            data = sheetfetch_sources.encoded_bytes_of(gdal.Translate(
                "", png, format="MEM", bandList=[1, 2, 3]), "JPEG")
            (answer_victim if path == victim else whole)(handler, data, count)
            return True
        return answer

    reference = None
    for label, answer_victim, status in (
            ("JPEG tiles", whole, 0),
            ("JPEG transfer broken once", broken_once, 0),
            ("JPEG tile cut short", cut_short, 1)):
        server = TileServer(sources, serve_jpeg(answer_victim))
        try:
            name = label.replace(" ", "-")
            project = Project(root, name)
            project.keep_sheets([sheet])
            xml = server.xml(os.path.join(root, name + ".xml"))
            with open(xml) as f:
                text = f.read().replace(".png</ServerUrl>", ".jpg</ServerUrl>")
            with open(xml, "w") as f:
                f.write(text)
            done = project.fetch("--source=" + xml, env=dict(
                env, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(root, name)))
        finally:
            server.stop()
        expect_status(label, done, status)
        asked = server.asked.get(victim, 0)
        image = project.image(sheet)
        if status == 0:
            # The tile lies under the sheet; one broken off is asked for
            # again.
            if asked < (1 if answer_victim is whole else 2):
                fail("%s: the tile %s was asked for %d times" % (
                    label, victim, asked))
            if not os.path.exists(image):
                fail("%s: no image for %s" % (label, sheet))
                continue
            with open(image, "rb") as f:
                if reference is None:
                    reference = f.read()
                elif f.read() != reference:
                    fail("%s: %s differs from the healthy server's" % (
                        label, sheet))
            continue
        url = "http://127.0.0.1:%d%s" % (server.port, victim)
        if asked == 0 or ("sheetfetch: error: %s: cannot read the image "
                          "source: tile %s: HTTP status 200" % (sheet, url)) \
                not in done.stderr or "Failed: " + sheet not in done.stdout:
            fail("%s: the sheet and the tile are not named: %s%s" % (
                label, done.stdout, done.stderr))
        if os.path.exists(image):
            fail("%s: an image was written for %s" % (label, sheet))


def check_cells(label, path):
    """The sheet image at PATH shows the picture's UTM cells: the middle
    of every cell on it is the cell's colour."""
    image = gdal.Open(path)
    g = image.GetGeoTransform()
    bands = [image.GetRasterBand(b + 1).ReadAsArray().astype(int)
             for b in range(3)]
    cell = picture_server.CELL
    west, north = g[0], g[3]
    east = west + g[1] * image.RasterXSize
    south = north + g[5] * image.RasterYSize
    wrong = []
    for ix in range(int(west // cell), int(east // cell) + 1):
        for iy in range(int(south // cell), int(north // cell) + 1):
            x, y = (ix + 0.5) * cell, (iy + 0.5) * cell
            column, row = int((x - west) / g[1]), int((y - north) / g[5])
            if not (0 <= column < image.RasterXSize and
                    0 <= row < image.RasterYSize):
                continue
            got = tuple(int(b[row, column]) for b in bands)
            if any(abs(a - b) > 16
                   for a, b in zip(got, picture_server.cell_colour(ix, iy))):
                wrong.append("%.0f %.0f: %s" % (x, y, got))
    if wrong:
        fail("%s: %s is not the picture at %s" % (label, path,
                                                   "; ".join(wrong[:4])))


def across_180(root, env):
    """Two "us" sheets of zone 60 south from a world-wide XYZ service, the
    first across longitude 180 (at some 819790 E here), the second west of
    it: every tile is asked for at the sheets' zoom, not at the one of the
    whole world's width, and both images show the picture, on both sides
    of 180."""
    picture = picture_server.Picture(os.path.join(root, "p180.tif"), 60,
                                     818300, 8139800, 820200, 8140700, "S")
    server = picture_server.Server(picture, (179.9, -16.9, 180, -16.8))
    try:
        xml = os.path.join(root, "p180.xml")
        sheetfetch_sources.wms_xml(xml, int(server.address.split(":")[-1]),
                                   picture_server.ZOOM)
        with open(xml) as f:
            text = f.read().replace("/tiles/", "/")
        with open(xml, "w") as f:
            f.write(text)
        project = chain_project.Project(
            root, "p180", GRIDPLAN, "us", "", "Hemisphere=S\n", plan=False)
        with open(project.tile_list(), "w") as f:
            f.write("usa.jpg = 60 819250 8140499 819999 8140000\n"
                    "usb.jpg = 60 818500 8140499 819249 8140000\n")
        done = run([SHEETFETCH, "--source=" + xml, "--jobs=2"],
                   project.run_dir, dict(env, GDAL_DEFAULT_WMS_CACHE_PATH=
                                         os.path.join(root, "c-180")))
    finally:
        server.stop()
    expect_status("across 180", done, 0)
    if not done.stdout.startswith("Fetched 2, kept 0, failed 0 of 2 sheets"):
        fail("across 180: %s%s" % (done.stdout, done.stderr))
    tiles = [r for r in server.requests if r.endswith(".png")]
    columns = {int(r.split("/")[2]) for r in tiles}
    other = [r for r in server.requests
             if not r.startswith("/%d/" % picture_server.ZOOM)]
    if other or not tiles or max(columns) != 2 ** picture_server.ZOOM - 1 \
            or min(columns) != 0:
        fail("across 180: tiles asked for: %s" % sorted(set(server.requests)))
    for name in ("usa", "usb"):
        if os.path.exists(project.image(name)):
            check_cells("across 180", project.image(name))
        else:
            fail("across 180: no image for %s" % name)
    for fault in server.faults:
        fail("across 180: the server, " + fault)


def main():
    root = tempfile.mkdtemp()
    try:
        sources = make_sources(root)
        if sources:
            (coast if PART == "coast" else servers)(root, sources)
    finally:
        shutil.rmtree(root)
    return chain_project.exit_status()


if __name__ == "__main__":
    sys.exit(main())
