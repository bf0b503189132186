#!/usr/bin/env python3
"""The README's recipes for sources of imagery, run as a reader would.

    python3 readme_recipes_test.py SOURCE BUILD

The build is installed into a scratch prefix (as readme_test.py does) and
each recipe of "Sources of imagery" (GeoTIFF, XYZ tiles, WMS, MBTiles)
runs in an empty folder of its own: its sh blocks as one `sh -e` script,
its XML block saved where the recipe says, with only the example servers'
addresses changed to a local HTTP server that this test starts.  The
server serves one synthetic picture as 256 x 256 PNG tiles of Web
Mercator zoom 17, and as a WMS 1.1.1 layer `ortho` (its capabilities and
GetMap of any box, size and coordinate system); it stops by itself after
a while or too many requests.  Then gridplan and sheetfetch run in the
recipe's project, and every sheet image must show the picture where its
georeferencing says: the colour of each 100 m cell of the UTM grid at the
cell's middle, and the dark grid lines between cells, within 2 m.

The picture colours each cell by its column and row, so an image of
another place, or of nothing, cannot pass.  Prints one FAIL line per
fault; exit status 1 if any.
"""
import glob
import http.server
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_blocks  # noqa: E402
import readme_test  # noqa: E402  (the scratch install and reader's PATH)
import sheetfetch_sources  # noqa: E402  (Web Mercator tile arithmetic)

import numpy  # noqa: E402
from osgeo import gdal, osr  # noqa: E402

gdal.UseExceptions()

RECIPES = ["GeoTIFF", "XYZ tiles", "WMS", "MBTiles"]
# The example addresses the README gives its services.
ADDRESSES = ["https://tiles.example.org", "https://maps.example.org"]
ZOOM = 17
TILE = sheetfetch_sources.TILE
# Metres of picture drawn beyond the planned sheets on every side.
MARGIN = 200.0
CELL = 100.0
LINE_HALF_WIDTH = 1.5
DARK = (24, 36, 72)
# Metres beside a grid line where the cell's colour must be again: the
# line's half width and a few source pixels of blur.
BESIDE = 4.0
# How far a JPEG pixel in a plain cell may stray from the cell's colour.
TOLERANCE = 16
# The server's bounds: it refuses requests past the first MAX_REQUESTS and
# stops after DEADLINE seconds, whatever the test is doing.
MAX_REQUESTS = 3000
DEADLINE = 240

failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


def cell_colour(ix, iy):
    """The colour of the UTM cell (IX, IY): neighbours differ by at least
    23 in two bands, and no two cells within 3 of each other agree."""
    return (80 + (ix * 37) % 150, 80 + (iy * 59) % 150,
            80 + ((ix + 2 * iy) * 23) % 150)


def colours_of(ux, uy):
    """Bands of the picture at UTM positions UX, UY (arrays)."""
    ix = numpy.floor(ux / CELL).astype(int)
    iy = numpy.floor(uy / CELL).astype(int)
    bands = list(cell_colour(ix, iy))
    dark = (numpy.abs(ux - numpy.round(ux / CELL) * CELL) <= LINE_HALF_WIDTH) | \
        (numpy.abs(uy - numpy.round(uy / CELL) * CELL) <= LINE_HALF_WIDTH)
    return [numpy.where(dark, DARK[b], bands[b]).astype(numpy.uint8)
            for b in range(3)]


class Picture:
    """The synthetic picture in Web Mercator on the pixel grid of zoom
    ZOOM, over a rectangle of UTM zone ZONE (north), as a GeoTIFF."""

    def __init__(self, path, zone, west, south, east, north):
        self.path = path
        self.col0, self.row0, cols, rows = sheetfetch_sources.mercator_window(
            zone, west, south, east, north, ZOOM)
        self.cols, self.rows = cols, rows
        pixel = sheetfetch_sources.WORLD / 2 ** ZOOM / TILE
        left = -sheetfetch_sources.ORIGIN + self.col0 * TILE * pixel
        top = sheetfetch_sources.ORIGIN - self.row0 * TILE * pixel
        self.bounds = (left, top - rows * TILE * pixel,
                       left + cols * TILE * pixel, top)
        srs = osr.SpatialReference()
        srs.ImportFromEPSG(3857)
        width = cols * TILE
        image = gdal.GetDriverByName("GTiff").Create(
            path, width, rows * TILE, 3, gdal.GDT_Byte,
            ["TILED=YES", "COMPRESS=DEFLATE"])
        image.SetGeoTransform((left, pixel, 0, top, 0, -pixel))
        image.SetProjection(srs.ExportToWkt())
        to_utm = sheetfetch_sources.transform(3857, 32600 + zone)
        for strip in range(rows):
            ux, uy = sheetfetch_sources.utm_of_rows(
                to_utm, left, top, pixel, width, strip * TILE, TILE)
            for b, band in enumerate(colours_of(ux, uy)):
                image.GetRasterBand(b + 1).WriteArray(band, 0, strip * TILE)
        image = None
        self.lock = threading.Lock()
        self.count = 0

    def _png(self, dataset):
        """DATASET encoded as PNG bytes."""
        self.count += 1
        name = "/vsimem/readme_recipes_%d.png" % self.count
        gdal.GetDriverByName("PNG").CreateCopy(name, dataset)
        f = gdal.VSIFOpenL(name, "rb")
        gdal.VSIFSeekL(f, 0, 2)
        size = gdal.VSIFTellL(f)
        gdal.VSIFSeekL(f, 0, 0)
        data = gdal.VSIFReadL(1, size, f)
        gdal.VSIFCloseL(f)
        gdal.Unlink(name)
        return data

    def tile(self, z, x, y):
        """The PNG of tile Z/X/Y, or None where the picture has none."""
        col, row = x - self.col0, y - self.row0
        if z != ZOOM or not (0 <= col < self.cols and 0 <= row < self.rows):
            return None
        with self.lock:
            part = gdal.Translate("", self.path, format="MEM",
                                  srcWin=[col * TILE, row * TILE, TILE, TILE])
            return self._png(part)

    def render(self, bbox, width, height, srs):
        """The PNG of the box BBOX of SRS at WIDTH x HEIGHT pixels."""
        with self.lock:
            part = gdal.Warp("", self.path, format="MEM", outputBounds=bbox,
                             width=width, height=height, dstSRS=srs,
                             resampleAlg="bilinear")
            return self._png(part)


CAPABILITIES = """<?xml version="1.0" encoding="UTF-8"?>
<WMT_MS_Capabilities version="1.1.1" xmlns:xlink="http://www.w3.org/1999/xlink">
  <Service>
    <Name>OGC:WMS</Name>
    <Title>Stand-in orthophoto</Title>
    <OnlineResource xlink:href="%(url)s"/>
  </Service>
  <Capability>
    <Request>
      <GetCapabilities>
        <Format>application/vnd.ogc.wms_xml</Format>
        <DCPType><HTTP><Get><OnlineResource xlink:href="%(url)s?"/></Get></HTTP></DCPType>
      </GetCapabilities>
      <GetMap>
        <Format>image/png</Format>
        <DCPType><HTTP><Get><OnlineResource xlink:href="%(url)s?"/></Get></HTTP></DCPType>
      </GetMap>
    </Request>
    <Exception><Format>application/vnd.ogc.se_xml</Format></Exception>
    <Layer>
      <Title>Stand-in orthophoto</Title>
      <SRS>EPSG:3857</SRS>
      <Layer queryable="0">
        <Name>ortho</Name>
        <Title>Orthophoto</Title>
        <SRS>EPSG:3857</SRS>
        <LatLonBoundingBox minx="%(w)f" miny="%(s)f" maxx="%(e)f" maxy="%(n)f"/>
      </Layer>
    </Layer>
  </Capability>
</WMT_MS_Capabilities>
"""


class Server:
    """A local HTTP server of PICTURE on 127.0.0.1: /Z/X/Y.png tiles and
    the WMS at /wms.  Records each request's path."""

    def __init__(self, picture, lonlat_box):
        self.picture = picture
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                outer.requests.append(self.path)
                if len(outer.requests) > MAX_REQUESTS:
                    return self.answer(503, "text/plain", b"too many\n")
                try:
                    outer.serve(self)
                except Exception as e:  # a fault of the test: tell it
                    fail("the server, on %s: %r" % (self.path, e))
                    self.answer(500, "text/plain", b"fault\n")

            def answer(self, status, kind, body):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.address = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.lonlat_box = lonlat_box
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.timer = threading.Timer(DEADLINE, self.stop)
        self.timer.daemon = True
        self.timer.start()

    def stop(self):
        self.timer.cancel()
        self.httpd.shutdown()
        self.httpd.server_close()

    def serve(self, handler):
        url = urllib.parse.urlsplit(handler.path)
        tile = re.fullmatch(r"/(\d+)/(\d+)/(\d+)\.png", url.path)
        if tile:
            png = self.picture.tile(*(int(v) for v in tile.groups()))
            if png is None:
                return handler.answer(404, "text/plain", b"no such tile\n")
            return handler.answer(200, "image/png", png)
        if url.path != "/wms":
            return handler.answer(404, "text/plain", b"not here\n")
        query = {k.upper(): v[-1] for k, v in
                 urllib.parse.parse_qs(url.query).items()}
        request = query.get("REQUEST", "").lower()
        if request == "getcapabilities":
            w, s, e, n = self.lonlat_box
            body = CAPABILITIES % {"url": self.address + "/wms", "w": w,
                                   "s": s, "e": e, "n": n}
            return handler.answer(200, "application/vnd.ogc.wms_xml",
                                  body.encode())
        if request == "getmap" and query.get("LAYERS") == "ortho":
            bbox = [float(v) for v in query["BBOX"].split(",")]
            png = self.picture.render(bbox, int(query["WIDTH"]),
                                      int(query["HEIGHT"]),
                                      query.get("SRS", query.get("CRS")))
            return handler.answer(200, "image/png", png)
        handler.answer(400, "text/plain", b"not a request of this server\n")

    def count(self, pattern):
        """How many requests so far matched the regular expression."""
        return sum(1 for r in list(self.requests) if re.search(pattern, r))


def planned_sheets(env, box, scratch):
    """{name: (zone, west, south, east, north)} of the sheets chartkit new
    and gridplan plan for BOX."""
    plan = os.path.join(scratch, "plan")
    subprocess.run(["chartkit", "new", plan, "--box=" + box, "--type=us"],
                   env=env, check=True, capture_output=True)
    subprocess.run(["gridplan"], cwd=os.path.join(plan, "run"), env=env,
                   check=True, capture_output=True)
    sheets = {}
    with open(os.path.join(plan, "work", "terrafetcher.txt")) as f:
        for line in f:
            name, _, zone, west, north, east, south = line.split()
            sheets[name[:-len(".jpg")]] = (int(zone), float(west),
                                           float(south), float(east),
                                           float(north))
    shutil.rmtree(plan)
    return sheets


def lonlat_of(zone, west, south, east, north):
    to_lonlat = sheetfetch_sources.transform(32600 + zone, 4326)
    points = [to_lonlat.TransformPoint(x, y)[:2]
              for x in (west, east) for y in (south, north)]
    return (min(p[0] for p in points), min(p[1] for p in points),
            max(p[0] for p in points), max(p[1] for p in points))


def check_image(label, path, sheet):
    """The sheet image at PATH shows the picture in its place."""
    try:
        image = gdal.Open(path)
    except RuntimeError as e:
        return fail("%s: no sheet image %s: %s" % (label, path, e))
    g = image.GetGeoTransform()
    bands = [image.GetRasterBand(b + 1).ReadAsArray().astype(int)
             for b in range(3)]
    _, west, south, east, north = sheet

    def pixel(x, y):
        column = int(math.floor((x - g[0]) / g[1]))
        row = int(math.floor((y - g[3]) / g[5]))
        if not (0 <= column < image.RasterXSize and
                0 <= row < image.RasterYSize):
            return None
        return tuple(b[row, column] for b in bands)

    faults = []

    def expect(x, y, colour, what):
        got = pixel(x, y)
        if got is None or any(abs(a - b) > TOLERANCE
                              for a, b in zip(got, colour)):
            faults.append("%s at %.0f %.0f: %s, not %s" % (what, x, y, got,
                                                           colour))

    # Every cell whose middle lies on the sheet.
    columns = range(int(math.floor(west / CELL - 0.5)) + 1,
                    int(math.ceil(east / CELL - 0.5)))
    rows = range(int(math.floor(south / CELL - 0.5)) + 1,
                 int(math.ceil(north / CELL - 0.5)))
    for ix in columns:
        for iy in rows:
            x, y = (ix + 0.5) * CELL, (iy + 0.5) * CELL
            expect(x, y, cell_colour(ix, iy), "the cell's middle")
            # The cell's west and south lines, dark, with the colours of
            # the cells on each side BESIDE metres away.
            if west < ix * CELL:
                lx = ix * CELL
                expect(lx, y, DARK, "the grid line")
                expect(lx - BESIDE, y, cell_colour(ix - 1, iy), "west of it")
                expect(lx + BESIDE, y, cell_colour(ix, iy), "east of it")
            if south < iy * CELL:
                ly = iy * CELL
                expect(x, ly, DARK, "the grid line")
                expect(x, ly - BESIDE, cell_colour(ix, iy - 1), "south of it")
                expect(x, ly + BESIDE, cell_colour(ix, iy), "north of it")
    if faults:
        fail("%s: %s is not the picture in its place: %s" % (
            label, path, "; ".join(faults[:4]) +
            (" (%d places in all)" % len(faults) if len(faults) > 4 else "")))


def recipe_script(label, blocks, folder, address):
    """The recipe's sh blocks as one script, with its XML block saved
    where the sh blocks name it as the source; the example addresses
    become ADDRESS.  None when the recipe is not of that shape."""
    script = "".join(body for language, body in blocks if language == "sh")
    xml = [body for language, body in blocks if language == "xml"]
    source = re.search(r"--source=(\S+)", script)
    if not script or not source or len(xml) > 1:
        fail("%s: the recipe shows no sh block with --source=, or more "
             "than one XML block: %r" % (label, blocks))
        return None
    if xml:
        with open(os.path.join(folder, source.group(1)), "w") as f:
            f.write(swap_addresses(label, xml[0], address))
    return swap_addresses(label, script, address)


def swap_addresses(label, text, address):
    for example in ADDRESSES:
        text = text.replace(example, address)
    # Nothing may reach past this machine.
    for url in re.findall(r"\w+://[^/\s\"<]+", text):
        if url != address:
            raise SystemExit("FAIL: %s: the recipe names %s, which this "
                             "test cannot serve" % (label, url))
    return text


def run(args, cwd, env):
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True,
                          text=True)


def run_recipe(label, blocks, folder, env, server, sheets):
    """The recipe in FOLDER, then gridplan and sheetfetch in its project;
    the project folder and what the recipe printed, or None when a step
    failed."""
    script = recipe_script(label, blocks, folder, server.address)
    if script is None:
        return None
    done = run(["sh", "-c", "set -e\n" + script], folder, env)
    if done.returncode != 0:
        fail("%s: the recipe ended with status %d:\n%s%s%s" % (
            label, done.returncode, script, done.stdout, done.stderr))
        return None
    printed = done.stdout
    project = os.path.join(folder, re.search(r"chartkit new (\S+)",
                                             script).group(1))
    run_dir = os.path.join(project, "run")
    for step in (["gridplan"], ["sheetfetch"]):
        if step == ["sheetfetch"]:
            keep_only(os.path.join(project, "work", "terrafetcher.txt"),
                      sheets)
        done = run(step, run_dir, env)
        if done.returncode != 0:
            fail("%s: %s ended with status %d:\n%s%s" % (
                label, step[0], done.returncode, done.stdout, done.stderr))
            return None
    n = len(sheets)
    if "Fetched %d, kept 0, failed 0 of %d sheets" % (n, n) not in done.stdout:
        fail("%s: sheetfetch: %s" % (label, done.stdout))
    for name, sheet in sorted(sheets.items()):
        check_image(label, os.path.join(project, "work", name + ".jpg"), sheet)
    return project, printed


def keep_only(tile_list, sheets):
    """The plan cut down to SHEETS, to keep the test quick; each must be
    in it."""
    with open(tile_list) as f:
        lines = [line for line in f if line.split(".jpg")[0] in sheets]
    if len(lines) != len(sheets):
        fail("%s plans %d of the sheets %s" % (tile_list, len(lines),
                                               sorted(sheets)))
    with open(tile_list, "w") as f:
        f.writelines(lines)


def test(source, build, scratch):
    readme = readme_test.read_readme(source)
    recipes = {name: readme_blocks.blocks_under(readme, name)
               for name in RECIPES}
    box = re.search(r"--box=(\S+)", "".join(
        body for _, body in recipes["GeoTIFF"]))
    if box is None:
        raise SystemExit("FAIL: the GeoTIFF recipe names no --box")
    prefix = os.path.join(scratch, "prefix")
    readme_test.install(build, prefix)
    env = readme_test.reader_env(prefix)
    env.pop("GDAL_DEFAULT_WMS_CACHE_PATH", None)
    env["NO_PROXY"] = env["no_proxy"] = "127.0.0.1"

    sheets = planned_sheets(env, box.group(1), scratch)
    zones = {s[0] for s in sheets.values()}
    if len(zones) != 1:
        raise SystemExit("FAIL: the plan spans the zones %s" % zones)
    zone = zones.pop()
    around = (min(s[1] for s in sheets.values()) - MARGIN,
              min(s[2] for s in sheets.values()) - MARGIN,
              max(s[3] for s in sheets.values()) + MARGIN,
              max(s[4] for s in sheets.values()) + MARGIN)
    # Two sheets, the first and the last of the plan, diagonally apart
    # when it has four: the picture still spans the whole plan.
    names = sorted(sheets)
    fetched = {name: sheets[name] for name in (names[0], names[-1])}
    picture = Picture(os.path.join(scratch, "picture.tif"), zone, *around)
    server = Server(picture, lonlat_of(zone, *around))
    try:
        for name in RECIPES:
            folder = os.path.join(scratch, re.sub(r"\W", "", name))
            os.makedirs(os.path.join(folder, "imagery"))
            inputs(name, folder, picture)
            before = len(server.requests)
            done = run_recipe(name, recipes[name], folder, env, server,
                              fetched)
            if done is not None:
                after_recipe(name, *done, env, server, before, fetched)
    finally:
        server.stop()


def inputs(name, folder, picture):
    """What the reader brings to the recipe NAME: two GeoTIFFs side by
    side for the mosaic, one for MBTiles."""
    if name == "GeoTIFF":
        half = picture.cols // 2 * TILE
        width = picture.cols * TILE
        for part, window in (("west", [0, 0, half, picture.rows * TILE]),
                             ("east", [half, 0, width - half,
                                       picture.rows * TILE])):
            gdal.Translate(os.path.join(folder, "imagery", part + ".tif"),
                           picture.path, srcWin=window)
    elif name == "MBTiles":
        shutil.copy(picture.path, os.path.join(folder, "ortho.tif"))


def after_recipe(name, project, printed, env, server, before, sheets):
    """What the recipe says of its source besides the images."""
    if name == "XYZ tiles":
        tiles = server.count(r"^/%d/\d+/\d+\.png$" % ZOOM)
        cache = os.path.join(project, "run", "gdalwmscache")
        if tiles == 0 or not os.path.isdir(cache):
            fail("XYZ tiles: %d tiles asked for, the cache %s" % (
                tiles, "there" if os.path.isdir(cache) else "missing"))
        # With the images gone, a second run makes them again from the
        # cache alone.
        for image in glob.glob(os.path.join(project, "work", "*.jpg")):
            os.remove(image)
        asked = len(server.requests)
        done = run(["sheetfetch"], os.path.join(project, "run"), env)
        if done.returncode != 0 or "Fetched %d, kept 0" % len(sheets) \
                not in done.stdout or len(server.requests) != asked:
            fail("XYZ tiles: the second run asked the server %d times: %s%s"
                 % (len(server.requests) - asked, done.stdout, done.stderr))
        for name, sheet in sorted(sheets.items()):
            check_image("XYZ tiles from the cache",
                        os.path.join(project, "work", name + ".jpg"), sheet)
    elif name == "WMS":
        # gdalinfo lists the layer as the subdataset to copy.
        layer = re.search(r"SUBDATASET_\d+_NAME=(WMS:\S+)", printed)
        if not layer or "LAYERS=ortho" not in layer.group(1):
            fail("WMS: gdalinfo lists no subdataset of the layer:\n" +
                 printed)
        asked = server.requests[before:]
        if not any("getcapabilities" in r.lower() for r in asked) or \
                not any("getmap" in r.lower() for r in asked):
            fail("WMS: the server was not asked for its capabilities and "
                 "maps: %s" % asked[:5])


def main():
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    with tempfile.TemporaryDirectory() as scratch:
        test(source, build, scratch)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
