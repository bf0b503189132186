"""Checks the charts that the chain made for a tile list with GDAL's and
PROJ's command-line readers (gdalinfo, cs2cs); Python only glues them.

    python3 check_charts.py TILE_LIST CHARTS WIDTH HEIGHT HEMISPHERE

For every sheet of TILE_LIST, CHARTS/NAME.kap must be read by GDAL's BSB
driver at WIDTH x HEIGHT pixels with one palette band of at most 127
colours, and hold four GCPs that, taken back to latitude and longitude,
equal the REF/ lines of its text header and frame the sheet with its
margin of MARGIN_PIXELS of the sheet's pixels (the sheet's width over
WIDTH) on every side: the latitude/longitude rectangle of the four UTM
corners of that within 0.2 m.  The sheet images' grid lines must land in the chart where the
chart says: where a grid line crosses a row (or column) of the chart, taken
from UTM to the chart's own coordinates by cs2cs and to pixels by the
chart's geotransform, the dark pixels of that row lie within one pixel of
it.  Prints one FAIL line per fault; the exit status is 1 when there is
any.

Each chart is read by one gdalinfo and one gdallocationinfo, and the
positions of all charts go through one cs2cs for each pair of coordinate
systems: the readers' start-up, not the reading, is what a check costs.
"""
import json
import subprocess
import sys

# About 0.2 m in degrees of latitude: the header's positions are written
# with six decimals.
FRAME_TOLERANCE = 2e-6
# GDAL's Mercator GCPs taken back to degrees match the header's text to
# far better than its last decimal.
REF_TOLERANCE = 1e-7
# The imagery a chart carries beyond its sheet on every side, in pixels of
# the sheet, so that neighbouring charts overlap at their seams.
MARGIN_PIXELS = 8
LONGLAT = "OGC:CRS84"  # WGS 84, longitude first


class Conversions:
    """Points to take from one coordinate system to another, asked for
    first and converted all at once: convert() runs one cs2cs for each
    pair of systems, after which each ask()'s answer is a list of (x, y)."""

    def __init__(self):
        self.asked = {}  # (source, target): [points]

    def ask(self, source_crs, target_crs, points):
        """An answer that holds POINTS (x, y) in TARGET_CRS once converted."""
        queue = self.asked.setdefault((source_crs, target_crs), [])
        answer = []
        queue.append((list(points), answer))
        return answer

    def convert(self):
        for (source_crs, target_crs), queue in self.asked.items():
            text = "".join("%r %r\n" % point for points, _ in queue
                           for point in points)
            out = subprocess.run(["cs2cs", "-f", "%.10f", source_crs,
                                  target_crs], input=text,
                                 capture_output=True, text=True,
                                 check=True).stdout
            converted = [tuple(float(v) for v in line.split()[:2])
                         for line in out.splitlines()]
            for points, answer in queue:
                answer.extend(converted[:len(points)])
                converted = converted[len(points):]
        self.asked = {}


def read_pixels(path, pixels):
    """Palette indices of the chart's PIXELS (column, row), by
    gdallocationinfo."""
    text = "".join("%d %d\n" % pixel for pixel in pixels)
    out = subprocess.run(["gdallocationinfo", "-valonly", path], input=text,
                         capture_output=True, text=True, check=True).stdout
    return [int(line) for line in out.split()]


# Half the window read across a grid line, in pixels.
REACH = 5


def marks_of(sheet):
    """The first grid line inside the sheet each way, crossed halfway
    between the lines of the other way, away from the labels and the
    name.  (For the sheets whose lines are 100 m apart.)"""
    zone, west, south, east, north = sheet
    first_e = (west // 100 + 1) * 100
    first_n = (south // 100 + 1) * 100
    return [((first_e, first_n + 50), "across"),
            ((first_e + 50, first_n), "down")]


def check_marks(path, info, sheet, points, faults):
    """The marks of SHEET, at POINTS in the chart's own coordinates: a
    narrow dark line within a pixel of each."""
    marks = marks_of(sheet)
    g = info["geoTransform"]
    colours = info["bands"][0]["colorTable"]["entries"]
    windows = []
    for ((x, y), way), (cx, cy) in zip(marks, points):
        pixel = (cx - g[0]) / g[1]
        line = (cy - g[3]) / g[5]
        if way == "across":
            start = int(pixel) - REACH
            window = [(start + i, int(line)) for i in range(2 * REACH + 1)]
            where = pixel
        else:
            start = int(line) - REACH
            window = [(int(pixel), start + i) for i in range(2 * REACH + 1)]
            where = line
        windows.append((x, y, start, window, where))
    read = read_pixels(path, [p for w in windows for p in w[3]])
    if len(read) != sum(len(w[3]) for w in windows):
        faults.append("%s: gdallocationinfo read %d of the %d pixels near "
                      "the marks" % (path, len(read),
                                     sum(len(w[3]) for w in windows)))
        return
    for x, y, start, window, where in windows:
        values, read = read[:len(window)], read[len(window):]
        dark = [start + i for i, v in enumerate(values)
                if sum(colours[v][:3]) < 300]
        # One narrow line in the window, with light pixels around it.
        if not dark or dark[-1] - dark[0] + 1 != len(dark) or \
                dark[0] == start or dark[-1] == start + len(values) - 1:
            faults.append("%s: no one grid line near the mark %d %d: %s" %
                          (path, x, y, values))
            continue
        middle = (dark[0] + dark[-1] + 1) / 2
        if abs(middle - where) > 1:
            faults.append("%s: the line at %d %d lies at %.2f, not %.2f" %
                          (path, x, y, middle, where))


def text_header(path):
    with open(path, "rb") as chart:
        data = chart.read(1 << 20)
    end = data.find(b"\x1a")
    return data[:end if end >= 0 else len(data)].decode("latin-1")


def ref_points(header):
    """(pixel, line, lat, lon) of each REF/ line, in order."""
    points = []
    for line in header.splitlines():
        if line.startswith("REF/"):
            fields = line[4:].split(",")
            points.append(tuple(float(f) for f in fields[1:5]))
    return points


def read_chart(path, sheet, size, hemisphere, conversions, faults):
    """gdalinfo's view of the chart at PATH, checked; the positions its
    checks need asked of CONVERSIONS.  Returns a function that makes the
    checks of those positions once they are converted, or None when the
    chart cannot be read or has no four GCPs."""
    run = subprocess.run(["gdalinfo", "-json", path], capture_output=True,
                         text=True)
    if run.returncode != 0:
        faults.append("%s: gdalinfo cannot read it: %s" % (path, run.stderr))
        return None
    info = json.loads(run.stdout)
    if info["driverShortName"] != "BSB":
        faults.append("%s: read by %s" % (path, info["driverShortName"]))
    if tuple(info["size"]) != size:
        faults.append("%s: %d x %d pixels" % ((path,) + tuple(info["size"])))
    bands = info["bands"]
    if (len(bands) != 1 or "colorTable" not in bands[0] or
            not 1 <= bands[0]["colorTable"]["count"] <= 127):
        faults.append("%s: not one band of at most 127 colours" % path)
    gcps = info.get("gcps", {}).get("gcpList", [])
    refs = ref_points(text_header(path))
    if len(gcps) != 4 or len(refs) != 4:
        faults.append("%s: %d GCPs, %d REF/ lines" %
                      (path, len(gcps), len(refs)))
        return None
    degrees = conversions.ask(info["gcps"]["coordinateSystem"]["wkt"],
                              LONGLAT, [(g["x"], g["y"]) for g in gcps])
    zone, west, south, east, north = sheet
    utm = "EPSG:%d" % ((32600 if hemisphere == "N" else 32700) + zone)
    margin = MARGIN_PIXELS * (east - west) / size[0]
    corners = conversions.ask(
        utm, LONGLAT, [(x, y) for x in (west - margin, east + margin)
                       for y in (south - margin, north + margin)])
    marks = conversions.ask(utm, info["coordinateSystem"]["wkt"],
                            [m[0] for m in marks_of(sheet)])

    def check_positions():
        for gcp, (lon, lat), ref in zip(gcps, degrees, refs):
            found = (gcp["pixel"], gcp["line"], lat, lon)
            if any(abs(a - b) > REF_TOLERANCE for a, b in zip(found, ref)):
                faults.append("%s: GCP %s differs from REF/ %s" %
                              (path, found, ref))
        expected = (min(c[1] for c in corners), min(c[0] for c in corners),
                    max(c[1] for c in corners), max(c[0] for c in corners))
        framed = (min(d[1] for d in degrees), min(d[0] for d in degrees),
                  max(d[1] for d in degrees), max(d[0] for d in degrees))
        if any(abs(a - b) > FRAME_TOLERANCE for a, b in zip(framed,
                                                            expected)):
            faults.append("%s: the GCPs frame %s, the sheet is %s" %
                          (path, framed, expected))
        check_marks(path, info, sheet, marks, faults)

    return check_positions


def main():
    tile_list, charts, width, height, hemisphere = sys.argv[1:6]
    faults = []
    conversions = Conversions()
    checks = []
    with open(tile_list) as lines:
        for line in lines:
            tokens = line.split()
            name = tokens[0][:-len(".jpg")]
            zone, xs, ye, xe, ys = (int(t) for t in tokens[2:7])
            checks.append(read_chart(
                "%s/%s.kap" % (charts, name), (zone, xs, ys, xe + 1, ye + 1),
                (int(width), int(height)), hemisphere, conversions, faults))
    conversions.convert()
    for check_positions in checks:
        if check_positions is not None:
            check_positions()
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
