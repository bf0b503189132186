"""A chart resampled once, straight from the source its sheet image was cut
from, against the chart made from the image: placed alike, truer to fine
detail, the same fill where the source has a hole, and the image used
whenever the source cannot be trusted to be the one the image was cut
from (no sidecar, the source missing or changed since, a tile service,
bare or wrapped in a VRT) or cannot stand for it (an image at the
imagery's edge, without its margin).

    python3 onestep_chain_test.py SOURCE_DIR GRIDPLAN SHEETFETCH TPLFILL
                                  KAPMAKE

One "ps" sheet (3000 x 2000 m and pixels) of UTM zone 17 from
GeoTIFF mosaics in Web Mercator with the UTM grid every 100 m
(sheetfetch_sources.py) and thin coloured lines over them; charts are read
back with GDAL's BSB driver and compared with a full-colour warp of the
source onto the chart's own grid by GDAL.
"""
import http.server
import os
import shutil
import socketserver
import sys
import tempfile
import threading

import numpy
from osgeo import gdal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402
from chain_project import Project, fail, run  # noqa: E402
import sheetfetch_sources  # noqa: E402

gdal.UseExceptions()

TESTS = os.path.dirname(os.path.abspath(__file__))
PYTHON = sys.executable
SOURCE_DIR, GRIDPLAN, SHEETFETCH, TPLFILL, KAPMAKE = sys.argv[1:6]

ZONE = 17
SHEET = (570000, 4662000, 573000, 4664000)  # west south east north
REGION = ("UTM zone 17\n570500 4663500\ndatum WGS84 hemisphere N\n"
          "572500 4662500\n")
# A hole without data (alpha 0) inside the sheet, away from its margin;
# its middle lies at 1400 m from the sheet's west side, 1100 m from its
# north side.
HOLE = (571000, 4662600, 571800, 4663200)
FILL = (255, 0, 255)
ZOOM = 16
# The tile service's tiles are coarse: only where the chart comes from
# matters there.
SERVICE_ZOOM = 15


def add_fine_detail(path):
    """Thin lines of a mid-tone colour (never dark, so the UTM grid's marks
    stay the only dark pixels) over the light ground of the mosaic PATH."""
    dataset = gdal.Open(path, gdal.GA_Update)
    bands = [dataset.GetRasterBand(b + 1).ReadAsArray() for b in range(3)]
    rows, cols = numpy.indices(bands[0].shape)
    light = sum(b.astype(int) for b in bands) >= 300
    lines = ((cols % 5 == 0) | ((rows + 2 * cols) % 11 == 0)) & light
    for band, value in zip(bands, (150, 190, 230)):
        band[lines] = value
    for b in range(3):
        dataset.GetRasterBand(b + 1).WriteArray(bands[b])
    dataset = None


def make_sources(root):
    sources = os.path.join(root, "sources")
    west, south, east, north = SHEET
    done = run([PYTHON, os.path.join(TESTS, "sheetfetch_sources.py"), sources,
                str(ZONE), str(west), str(south), str(east), str(north),
                str(ZOOM), "--hole"] + [str(v) for v in HOLE] +
               ["--no-tiles", "--no-mbtiles"], root)
    if done.returncode != 0:
        fail("cannot make the sources: " + done.stderr)
        return None
    add_fine_detail(os.path.join(sources, "mosaic.tif"))
    service = os.path.join(root, "service")
    done = run([PYTHON, os.path.join(TESTS, "sheetfetch_sources.py"), service,
                str(ZONE), str(west), str(south), str(east), str(north),
                str(SERVICE_ZOOM), "--no-mbtiles"], root)
    if done.returncode != 0:
        fail("cannot make the tile service's tiles: " + done.stderr)
        return None
    return sources, service


class Sheet(Project):
    """A project of the one sheet from SOURCE (ImageSource=, with SETTINGS
    added), fetched and charted once by the per-chart script with its chart
    folder kept, so that kapmake can be run again on the same header."""

    def __init__(self, root, name, source, settings=""):
        super().__init__(root, name, GRIDPLAN, "ps", REGION,
                         "ImageSource=%s\n%s" % (source, settings))
        self.env = chain_project.programs_first(TPLFILL, KAPMAKE)
        # The plan's sheet at SHEET's south-west corner; gridplan adds
        # a column and a row, which are left alone.
        self.line = [line for line in self.tile_lines()
                     if line.split()[3:5] == [str(SHEET[0]),
                                              str(SHEET[3] - 1)]][0]
        self.sheet = self.line.split(".jpg")[0]
        self.header = os.path.join(self.work, self.sheet, "new.hdr")

    def fetch(self, env=None):
        """The sheet's image, and its chart by the per-chart script."""
        done = run([SHEETFETCH, self.sheet], self.run_dir, env)
        chain_project.expect_status(self.name + ": sheetfetch", done, 0)
        return self.script_chart()

    def script_chart(self):
        """The chart as the per-chart script makes it, chart folder kept."""
        done = run(["sh", "bin/mkchart.sh", self.sheet, "../work", "../charts", "0"],
                   self.run_dir, self.env)
        chain_project.expect_status(self.name + ": mkchart.sh", done, 0)
        return os.path.join(self.charts, self.sheet + ".kap")

    def kapmake(self, out, *options):
        """kapmake run as the script runs it, in the run folder, with
        OPTIONS; the chart's bytes, or None when it failed (DONE kept)."""
        path = os.path.join(self.root, out)
        self.done = run([KAPMAKE, "--edition=2026-01-01", "--sheet=" +
                         self.line] + list(options) +
                        ["../work/%s.jpg" % self.sheet, self.header, path],
                        self.run_dir, self.env)
        if self.done.returncode != 0:
            return None
        with open(path, "rb") as f:
            return f.read()


def chart_rgb(path):
    """The chart PATH as GDAL's BSB driver shows it: rows x columns x 3."""
    dataset = gdal.Open(path)
    band = dataset.GetRasterBand(1)
    values = band.ReadAsArray()
    table = band.GetColorTable()
    lut = numpy.array([table.GetColorEntry(i)[:3]
                       for i in range(table.GetCount())], dtype=numpy.uint8)
    return lut[values], dataset.GetProjectionRef(), dataset.GetGeoTransform()


def reference(source, wkt, transform, width, height):
    """SOURCE warped once, in full colour, onto the chart's Mercator grid
    (TRANSFORM, WIDTH x HEIGHT) by GDAL: what a chart would be with no
    resampling but its own and no palette."""
    left, top = transform[0], transform[3]
    right = left + width * transform[1]
    bottom = top + height * transform[5]
    warped = gdal.Warp("", source, format="MEM", dstSRS=wkt,
                       outputBounds=(left, bottom, right, top), width=width,
                       height=height, resampleAlg="cubic", dstNodata=255)
    return numpy.dstack([warped.GetRasterBand(b + 1).ReadAsArray()
                         for b in range(3)])


def psnr(chart, ref):
    """Over the chart's middle, well inside its sheet."""
    h, w = ref.shape[:2]
    a = chart[h // 8:h - h // 8, w // 8:w - w // 8].astype(float)
    b = ref[h // 8:h - h // 8, w // 8:w - w // 8].astype(float)
    return 10 * numpy.log10(255.0 ** 2 / numpy.mean((a - b) ** 2))


def check_one_step(root, sources):
    """The mosaic with fine detail: the per-chart script's chart comes from
    the source (the same bytes as --pixels-from=source, on any number of
    threads), differs from the image's, is placed within a pixel, and is
    truer to the source."""
    sheet = Sheet(root, "detail", "../../sources/mosaic.tif")
    with open(sheet.fetch(), "rb") as f:
        script_bytes = f.read()
    tile_list = os.path.join(sheet.root, "one-sheet.txt")
    with open(tile_list, "w") as f:
        f.write(sheet.line + "\n")
    chain_project.check_charts("one step", tile_list, sheet.charts)
    auto = sheet.kapmake("auto.kap")
    from_source = sheet.kapmake("source.kap", "--pixels-from=source")
    from_image = sheet.kapmake("image.kap", "--pixels-from=image")
    if auto is None or from_source is None or from_image is None:
        fail("one step: kapmake failed: " + sheet.done.stderr)
        return sheet
    if auto != from_source or script_bytes[-len(auto) // 2:] != \
            auto[-len(auto) // 2:]:
        fail("one step: the chart is not made from the source")
    if auto == from_image:
        fail("one step: the charts from the source and the image are alike")
    # The warper's threads share the chart out; the chart stays the same.
    sheet.env = dict(sheet.env, GDAL_NUM_THREADS="1")
    if sheet.kapmake("one-thread.kap", "--pixels-from=source") != from_source:
        fail("one step: the chart on one thread differs")
    del sheet.env["GDAL_NUM_THREADS"]
    one, wkt, transform = chart_rgb(os.path.join(sheet.root, "source.kap"))
    two, _, _ = chart_rgb(os.path.join(sheet.root, "image.kap"))
    ref = reference(os.path.join(sources, "mosaic.tif"), wkt, transform,
                    one.shape[1], one.shape[0])
    one_psnr, two_psnr = psnr(one, ref), psnr(two, ref)
    print("PSNR against one full-colour warp: from the source %.2f dB, from "
          "the image %.2f dB" % (one_psnr, two_psnr))
    if one_psnr < two_psnr + 1:
        fail("one step: PSNR %.2f dB from the source, %.2f dB from the "
             "image" % (one_psnr, two_psnr))
    return sheet


def check_fallbacks(sheet, sources):
    """Each case where the source cannot be used: the chart is the image's,
    byte for byte, and --pixels-from=source says why not."""
    mosaic = os.path.join(sources, "mosaic.tif")
    sidecar = os.path.join(sheet.work, sheet.sheet + ".jpg.aux.xml")
    image_chart = sheet.kapmake("before.kap", "--pixels-from=image")

    def move(a, b):
        return lambda: os.rename(a, b)

    def change_source():
        dataset = gdal.Open(mosaic, gdal.GA_Update)
        band = dataset.GetRasterBand(1)
        band.WriteArray(255 - band.ReadAsArray())
        dataset = None

    cases = [
        # label, make the case, undo it, words of the reason
        ("no sidecar", move(sidecar, sidecar + ".away"),
         move(sidecar + ".away", sidecar), "sidecar"),
        ("source missing", move(mosaic, mosaic + ".away"),
         move(mosaic + ".away", mosaic), "no local file"),
        ("source changed", change_source, None, "changed"),
    ]
    for label, make, undo, reason in cases:
        make()
        auto = sheet.kapmake("auto.kap")
        image = sheet.kapmake("image.kap", "--pixels-from=image")
        if auto is None or auto != image:
            fail("%s: the chart is not the image's: %s" %
                 (label, sheet.done.stderr))
        if label == "source changed" and auto != image_chart:
            fail("source changed: the chart differs from the image's before")
        if sheet.kapmake("source.kap", "--pixels-from=source") is not None \
                or sheet.done.returncode != 1 \
                or reason not in sheet.done.stderr:
            fail("%s: --pixels-from=source: status %d: %s" % (
                label, sheet.done.returncode, sheet.done.stderr))
        if undo:
            undo()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    requests = []

    def log_message(self, *args):
        QuietHandler.requests.append(self.path)


def check_tile_service(root, service):
    """Images fetched from a tile service on 127.0.0.1, named by its WMS
    file or wrapped in a VRT (whose member, the service's XML inline, GDAL
    lists as no file of the VRT's): the chart is the image's, kapmake asks
    the server for nothing, and --pixels-from=source names the service."""
    handler = lambda *a, **k: QuietHandler(*a, directory=service, **k)  # noqa
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        xml = os.path.join(root, "xyz.xml")
        sheetfetch_sources.wms_xml(xml, server.server_address[1],
                                   SERVICE_ZOOM)
        # Without GDAL's disk cache, each tile kapmake would read from the
        # wrapped service reaches the server.
        with open(xml) as f:
            inline = f.read().replace("<Cache/>", "")
        gdal.Translate(os.path.join(root, "wrapped.vrt"), gdal.Open(inline),
                       format="VRT")
        env = dict(os.environ, GDAL_DEFAULT_WMS_CACHE_PATH=os.path.join(
            root, "wmscache"))
        cases = [
            # label, ImageSource=, words of the reason
            ("service", xml, "WMS"),
            ("wrapped", "../../wrapped.vrt", "member <GDAL_WMS>"),
        ]
        for label, source, reason in cases:
            sheet = Sheet(root, label, source)
            fetched = len(QuietHandler.requests)
            sheet.fetch(env)
            fetched = len(QuietHandler.requests) - fetched
            asked = len(QuietHandler.requests)
            auto = sheet.kapmake("auto.kap")
            image = sheet.kapmake("image.kap", "--pixels-from=image")
            refused = sheet.kapmake("source.kap", "--pixels-from=source")
            asked = len(QuietHandler.requests) - asked
            if fetched == 0 or asked != 0:
                fail("tile service (%s): %d requests by sheetfetch, %d by "
                     "kapmake" % (label, fetched, asked))
            if auto is None or auto != image:
                fail("tile service (%s): the chart is not the image's" %
                     label)
            if refused is not None or sheet.done.returncode != 1 \
                    or reason not in sheet.done.stderr:
                fail("tile service (%s): --pixels-from=source: %s" %
                     (label, sheet.done.stderr))
    finally:
        server.shutdown()
        server.server_close()


def check_fill(root, sources):
    """A source with a hole: both charts show the fill colour over it."""
    sheet = Sheet(root, "hole", "../../sources/holed.tif",
                  "FillColour=#%02X%02X%02X\n" % FILL)
    sheet.fetch()
    from_source = sheet.kapmake("source.kap", "--pixels-from=source")
    if from_source is None:
        fail("hole: not made from the source: " + sheet.done.stderr)
        return
    from_image = sheet.kapmake("image.kap", "--pixels-from=image")
    if from_image is None:
        fail("hole: not made from the image: " + sheet.done.stderr)
        return
    counts = []
    for out in ("source.kap", "image.kap"):
        rgb, _, _ = chart_rgb(os.path.join(sheet.root, out))
        filled = numpy.all(numpy.abs(rgb.astype(int) - FILL) <= 2, axis=2)
        counts.append(int(filled.sum()))
        h, w = filled.shape
        if not filled[int(h * 1100 / 2000), int(w * 1400 / 3000)]:
            fail("hole: %s shows no fill colour over the hole" % out)
    if min(counts) == 0 or abs(counts[0] - counts[1]) > 0.02 * max(counts):
        fail("hole: pixels of the fill colour, from the source %d, from the "
             "image %d" % tuple(counts))


def check_edge(root, sources):
    """A source that ends inside the sheet's east margin: the image lacks
    its margin, the chart from it continues the image's edge there, which
    the source cannot stand for, so the chart is the image's."""
    to_mercator = sheetfetch_sources.transform(32600 + ZONE, 3857)
    east, _, _ = to_mercator.TransformPoint(SHEET[2] - 20,
                                            (SHEET[1] + SHEET[3]) / 2)
    mosaic = gdal.Open(os.path.join(sources, "mosaic.tif"))
    g = mosaic.GetGeoTransform()
    columns = int((east - g[0]) / g[1])
    gdal.Translate(os.path.join(sources, "edge.tif"), mosaic,
                   srcWin=[0, 0, columns, mosaic.RasterYSize])
    sheet = Sheet(root, "edge", "../../sources/edge.tif")
    sheet.fetch()
    auto = sheet.kapmake("auto.kap")
    image = sheet.kapmake("image.kap", "--pixels-from=image")
    if auto is None or auto != image:
        fail("edge: the chart is not the image's: " + sheet.done.stderr)
    if sheet.kapmake("source.kap", "--pixels-from=source") is not None or \
            "margin" not in sheet.done.stderr:
        fail("edge: --pixels-from=source: " + sheet.done.stderr)


def main():
    root = tempfile.mkdtemp()
    try:
        made = make_sources(root)
        if made:
            sources, service = made
            sheet = check_one_step(root, sources)
            check_fill(root, sources)
            check_edge(root, sources)
            check_tile_service(root, service)
            check_fallbacks(sheet, sources)
    finally:
        shutil.rmtree(root)
    return chain_project.exit_status()


if __name__ == "__main__":
    sys.exit(main())
