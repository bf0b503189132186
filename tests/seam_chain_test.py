"""Charts that fit together in a chart plotter, through the real chain: a
3 x 3 block of "us" sheets planned by gridplan, fetched by sheetfetch from a
GeoTIFF written here, made by gridrun with the per-chart script (tplfill,
kapmake), and read back with GDAL's Python bindings.

    python3 seam_chain_test.py SOURCE_DIR GRIDPLAN SHEETFETCH TPLFILL
                               KAPMAKE GRIDRUN KAP_RULES_CHECK

The source's colour is a known function of the UTM position, so every
chart pixel can be compared with what lies there:
- each chart shows real imagery beyond its sheet on every side: its pixels
  1 to 7 chart pixels past the sheet's edge match the source there, far
  better than a copy of the sheet's edge would, and none is white;
- its PLY/ points lie half the margin (1 m) outside the sheet and inside
  the raster;
- along every seam of two neighbours, each point lies inside both outlines
  and both charts show the source's colour there;
- every chart has its own title, with the place name and the sheet's name
  and no '&' or ',', today's edition date and the scale its pixels give;
- a sheet image without a margin and without georeferencing (one from
  elsewhere) still gives a chart with no white past the sheet: its edge
  pixels continued;
- the plotter's rules (kap_rules_check) hold.
(That the marks of the imagery land within a pixel of their place with the
margin is checked by check_charts.py in the sheetfetch_chain and
example_chain tests; this source has no marks, so that every pixel past a
sheet can be compared with it.)
Prints one FAIL line per fault; exit status 1 if any.
"""
import datetime
import math
import os
import shutil
import sys
import tempfile

import numpy
from osgeo import gdal, osr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_project  # noqa: E402  (the project set-up every chain test shares)
from chain_project import fail, run  # noqa: E402

gdal.UseExceptions()

(SOURCE_DIR, GRIDPLAN, SHEETFETCH, TPLFILL, KAPMAKE, GRIDRUN,
 KAP_RULES) = (os.path.abspath(a) for a in sys.argv[1:8])
ZONE = 17
UTM_EPSG = 32600 + ZONE
# Three columns and three rows of 750 x 500 m sheets from 573000 E,
# 4664000 N (the snapping adds the third of each).
REGION = ("UTM zone 17\n573100 4664900\ndatum WGS84 hemisphere N\n"
          "574000 4664100\n")
SHEET_W, SHEET_H, PIXEL = 750, 500, 0.25
MARGIN = 8 * PIXEL  # metres of imagery beyond each side
# The source: 1 m pixels over the block and 250 m around it.
SRC_WEST, SRC_NORTH, SRC_W, SRC_H = 572750, 4665750, 2750, 2000
PLACE = "Presque_Isle"

def colour(x, y):
    """The source's colour at UTM (x, y): each channel from 110 to 210, red
    changing with the easting and green with the northing by a quarter
    period within 1.5 to 1.7 m, so that a copy of a sheet's edge differs
    from what lies a metre or two beyond it; their phases drift slowly the
    other way, so that every phase occurs along each edge."""
    return numpy.stack([160 + 50 * numpy.sin(2 * math.pi * (x / 6.1 + y / 47)),
                        160 + 50 * numpy.sin(2 * math.pi * (y / 6.7 + x / 53)),
                        160 + 50 * numpy.sin(2 * math.pi * (x + y) / 23.0)],
                       axis=-1)


def write_source(path):
    """The GeoTIFF: colour() at each pixel's centre."""
    xs = SRC_WEST + numpy.arange(SRC_W) + 0.5
    ys = SRC_NORTH - numpy.arange(SRC_H) - 0.5
    x, y = numpy.meshgrid(xs, ys)
    image = colour(x, y)
    ds = gdal.GetDriverByName("GTiff").Create(
        path, SRC_W, SRC_H, 3, gdal.GDT_Byte, ["TILED=YES"])
    ds.SetGeoTransform((SRC_WEST, 1, 0, SRC_NORTH, 0, -1))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(UTM_EPSG)
    ds.SetProjection(srs.ExportToWkt())
    for band in range(3):
        ds.GetRasterBand(band + 1).WriteArray(
            numpy.round(image[..., band]).astype(numpy.uint8))
    ds = None


def transformer(source, target):
    a = osr.SpatialReference()
    a.ImportFromEPSG(source) if isinstance(source, int) else \
        a.ImportFromWkt(source)
    b = osr.SpatialReference()
    b.ImportFromEPSG(target) if isinstance(target, int) else \
        b.ImportFromWkt(target)
    for srs in (a, b):
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return osr.CoordinateTransformation(a, b)


def header_of(path):
    with open(path, "rb") as f:
        data = f.read(1 << 16)
    return data[:data.find(b"\x1a")].decode("latin-1").splitlines()


def field(header, tag, key):
    for line in header:
        if line.startswith(tag + "/"):
            for part in line[len(tag) + 1:].split(","):
                if part.startswith(key + "="):
                    return part[len(key) + 1:]
    return None


class Chart:
    """A chart read back: its colours, its pixel grid, its outline."""

    def __init__(self, path, sheet):
        self.path = path
        self.west, self.south = sheet
        self.east, self.north = self.west + SHEET_W, self.south + SHEET_H
        ds = gdal.Open(path)
        table = ds.GetRasterBand(1).GetColorTable()
        palette = numpy.array([table.GetColorEntry(i)[:3]
                               for i in range(table.GetCount())], float)
        self.rgb = palette[ds.GetRasterBand(1).ReadAsArray()]
        self.width, self.height = ds.RasterXSize, ds.RasterYSize
        self.g = ds.GetGeoTransform()
        self.to_chart = transformer(UTM_EPSG, ds.GetGCPProjection())
        self.header = header_of(path)
        self.outline = [tuple(float(v) for v in line.split(",")[1:3])
                        for line in self.header if line.startswith("PLY/")]

    def pixels(self, x, y):
        """Chart pixel positions (column, row) of UTM points."""
        points = self.to_chart.TransformPoints(
            list(zip(map(float, x), map(float, y))))
        col = numpy.array([(p[0] - self.g[0]) / self.g[1] for p in points])
        row = numpy.array([(p[1] - self.g[3]) / self.g[5] for p in points])
        return col, row

    def colours(self, x, y):
        col, row = self.pixels(x, y)
        c = numpy.clip(numpy.floor(col).astype(int), 0, self.width - 1)
        r = numpy.clip(numpy.floor(row).astype(int), 0, self.height - 1)
        return self.rgb[r, c]

    def inside_outline(self, x, y):
        """Whether UTM points lie inside the PLY/ polygon (in degrees)."""
        lonlat = transformer(UTM_EPSG, 4326).TransformPoints(
            list(zip(map(float, x), map(float, y))))
        poly = [(lon, lat) for lat, lon in self.outline]
        result = []
        for lon, lat, _ in lonlat:
            inside = False
            for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
                if (y1 > lat) != (y2 > lat) and \
                        lon < x1 + (lat - y1) * (x2 - x1) / (y2 - y1):
                    inside = not inside
            result.append(inside)
        return numpy.array(result)


def edge_points(chart, depth, count=60):
    """UTM points DEPTH metres past each edge of CHART's sheet, COUNT an
    edge, away from the corners; with the points of the sheet's edge they
    would be copied from."""
    t = numpy.linspace(0.05, 0.95, count)
    sides = {
        "west": (chart.west - depth + 0 * t, chart.south + t * SHEET_H),
        "east": (chart.east + depth + 0 * t, chart.south + t * SHEET_H),
        "south": (chart.west + t * SHEET_W, chart.south - depth + 0 * t),
        "north": (chart.west + t * SHEET_W, chart.north + depth + 0 * t),
    }
    for side, (x, y) in sides.items():
        yield side, x, y, numpy.clip(x, chart.west + 0.2, chart.east - 0.2), \
            numpy.clip(y, chart.south + 0.2, chart.north - 0.2)


def is_white(rgb):
    return numpy.all(rgb >= 250, axis=-1)


def check_margin(chart, real):
    """The pixels past the sheet: the source's (REAL) or the edge's.  Each
    side is judged by the channel that changes across it: red for west and
    east, green for south and north."""
    for depth in (1.5 * PIXEL, 4 * PIXEL, 7 * PIXEL):
        for side, x, y, ex, ey in edge_points(chart, depth):
            seen = chart.colours(x, y)
            where = "%s: %s, %.2f m past the sheet" % (chart.path, side, depth)
            if len(seen) == 0 or is_white(seen).any():
                fail("%s: %d white pixels of %d" %
                     (where, is_white(seen).sum(), len(seen)))
                continue
            channel = 0 if side in ("west", "east") else 1
            to_source = numpy.mean(numpy.abs(seen - colour(x, y))[:, channel])
            to_edge = numpy.mean(numpy.abs(seen - colour(ex, ey))[:, channel])
            # Nearest the sheet, the edge's copy differs too little to tell.
            apart = depth < 3 * PIXEL or to_source < to_edge / 2
            if real and not (to_source < 10 and apart):
                fail("%s: differs from the source there by %.1f, from the "
                     "sheet's edge by %.1f" % (where, to_source, to_edge))
            if not real and not (to_edge < 10 and
                                 (depth < 3 * PIXEL or to_edge < to_source / 2)):
                fail("%s: differs from the sheet's edge by %.1f, from the "
                     "source by %.1f" % (where, to_edge, to_source))
            if depth == 7 * PIXEL:
                print("%s: %s: mean difference %.1f from the source, %.1f "
                      "from the edge's copy" % (chart.path, side, to_source,
                                                to_edge))


def check_outline(chart):
    to_utm = transformer(4326, UTM_EPSG)
    points = to_utm.TransformPoints([(lon, lat) for lat, lon in chart.outline])
    x = numpy.array([p[0] for p in points])
    y = numpy.array([p[1] for p in points])
    outside = numpy.maximum.reduce([chart.west - x, x - chart.east,
                                    chart.south - y, y - chart.north])
    if len(x) < 4 or numpy.abs(outside - MARGIN / 2).max() > 0.02:
        fail("%s: PLY/ points lie %s m outside the sheet, not %.2f" %
             (chart.path, numpy.round(outside, 3).tolist(), MARGIN / 2))
    col, row = chart.pixels(x, y)
    if (col < 0).any() or (col > chart.width).any() or (row < 0).any() or \
            (row > chart.height).any():
        fail("%s: PLY/ points outside the raster: %s" %
             (chart.path, list(zip(col.round(2), row.round(2)))))


def check_seam(a, b, vertical):
    """The seam between neighbours A (west or south) and B."""
    t = numpy.linspace(0.0, 1.0, 301)
    if vertical:  # A west of B
        x, y = a.east + 0 * t, a.south + t * SHEET_H
    else:  # A south of B
        x, y = a.west + t * SHEET_W, a.north + 0 * t
    for chart in (a, b):
        inside = chart.inside_outline(x, y)
        if not inside.all():
            fail("%s: %d of %d points of its seam with %s lie outside its "
                 "PLY/" % (chart.path, (~inside).sum(), len(t),
                           (b if chart is a else a).path))
        seen = chart.colours(x, y)
        error = numpy.abs(seen - colour(x, y)).max(axis=-1)
        other = (b if chart is a else a).path
        if is_white(seen).any() or numpy.median(error) > 12 or \
                (error > 40).mean() > 0.02:
            fail("%s: along its seam with %s: %d white, median error %.1f" %
                 (chart.path, other, is_white(seen).sum(),
                  numpy.median(error)))
        print("%s: seam with %s: %d points, %d inside its PLY/, none white: "
              "%s; median difference from the source %.1f" %
              (os.path.basename(chart.path), os.path.basename(other), len(t),
               inside.sum(), not is_white(seen).any(), numpy.median(error)))


def check_header(chart, name, today, titles):
    title = field(chart.header, "BSB", "NA")
    titles.append(title)
    if not title or not title.startswith("Presque Isle " + name) or \
            "&" in title:
        fail("%s: title NA=%s" % (chart.path, title))
    edition = today.strftime("%m/%d/%Y")
    if field(chart.header, "CED", "ED") != edition or \
            field(chart.header, "CED", "SE") != str(today.year):
        fail("%s: edition %s, not %s" % (chart.path,
                                         field(chart.header, "CED", "ED"),
                                         edition))
    # The scale: the ground size of the chart's pixels at DU=254.
    lat = transformer(UTM_EPSG, 4326).TransformPoint(
        chart.west + SHEET_W / 2, chart.south + SHEET_H / 2)[1]
    phi = math.radians(lat)
    ground = math.sqrt(chart.g[1] * -chart.g[5]) * math.cos(phi) / math.sqrt(
        1 - 0.00669437999014 * math.sin(phi) ** 2)
    scale = int(field(chart.header, "KNP", "SC"))
    if abs(scale - ground * 254 / 0.0254) > 0.002 * scale or \
            not 2500 <= scale <= 2600:
        fail("%s: SC=%d for pixels of %.4f m" % (chart.path, scale, ground))


def main():
    root = tempfile.mkdtemp(prefix="seam-chain-")
    try:
        chain = chain_project.Project(
            root, "project", GRIDPLAN, "us", REGION,
            "ImageSource=../imagery/source.tif\nPlaceName=%s\n" % PLACE,
            plan=False)
        project, run_dir, work = chain.root, chain.run_dir, chain.work
        os.makedirs(os.path.join(project, "imagery"))
        write_source(os.path.join(project, "imagery", "source.tif"))
        env = chain_project.programs_first(TPLFILL, KAPMAKE)
        today = datetime.datetime.now(datetime.timezone.utc).date()
        for step in ([GRIDPLAN], [SHEETFETCH], [GRIDRUN, "--jobs=2"]):
            done = run(step, run_dir, env)
            if done.returncode != 0:
                fail("%s: status %d: %s" % (os.path.basename(step[0]),
                                            done.returncode, done.stderr))
                return
        tile_list = os.path.join(work, "terrafetcher.txt")
        sheets = {}
        with open(tile_list) as lines:
            for line in lines:
                tokens = line.split()
                sheets[tokens[0][:-4]] = (int(tokens[3]), int(tokens[6]))
        if len(sheets) != 9:
            fail("the plan holds %d sheets, not 9" % len(sheets))
        image = gdal.Open(os.path.join(work, next(iter(sheets)) + ".jpg"))
        if (image.RasterXSize, image.RasterYSize) != (3016, 2016):
            fail("the sheet images are %d x %d pixels, not 3016 x 2016" %
                 (image.RasterXSize, image.RasterYSize))
        charts = {}
        titles = []
        for name, sheet in sheets.items():
            chart = Chart(os.path.join(project, "charts", name + ".kap"),
                          sheet)
            charts[sheet] = chart
            check_header(chart, name, today, titles)
            check_outline(chart)
            check_margin(chart, real=True)
        if len(set(titles)) != len(titles):
            fail("titles repeat: %s" % titles)
        for (west, south), chart in charts.items():
            if (west + SHEET_W, south) in charts:
                check_seam(chart, charts[(west + SHEET_W, south)], True)
            if (west, south + SHEET_H) in charts:
                check_seam(chart, charts[(west, south + SHEET_H)], False)

        rules = run([KAP_RULES] + [c.path for c in charts.values()], root)
        if rules.returncode != 0:
            fail("kap_rules_check: %s%s" % (rules.stdout, rules.stderr))

        # An image from elsewhere: the sheet alone, without georeferencing.
        name = next(iter(sheets))
        plain = os.path.join(root, "plain.jpg")
        gdal.Translate(plain, os.path.join(work, name + ".jpg"),
                       srcWin=[8, 8, 3000, 2000], format="JPEG",
                       creationOptions=["QUALITY=95"])
        if os.path.exists(plain + ".aux.xml"):
            os.remove(plain + ".aux.xml")
        with open(tile_list) as lines:
            line = next(l for l in lines if l.startswith(name + ".jpg"))
        folder = os.path.join(root, "plain")
        os.makedirs(folder)
        shutil.copy(os.path.join(work, "tplfill.hdr"), folder)
        with open(os.path.join(folder, "gridplan.ini"), "w") as f:
            f.write("us\n")
        for step in (
                [KAPMAKE, "--corners", "--sheet=" + line.strip()], [TPLFILL],
                [KAPMAKE, "--sheet=" + line.strip(), plain, "new.hdr",
                 "plain.kap"]):
            done = run(step, folder)
            if done.returncode != 0:
                fail("%s: %s" % (step[:2], done.stderr))
                return
        check_margin(Chart(os.path.join(folder, "plain.kap"), sheets[name]),
                     real=False)
    finally:
        # SEAM_CHAIN_KEEP=1 keeps the project for a look.
        if os.environ.get("SEAM_CHAIN_KEEP") != "1":
            shutil.rmtree(root, ignore_errors=True)
        else:
            print("kept " + root)


if __name__ == "__main__":
    main()
    sys.exit(chain_project.exit_status())
