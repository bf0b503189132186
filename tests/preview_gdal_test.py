#!/usr/bin/python3
"""gridplan --preview's GeoJSON read back by independent readers.

Runs the built planner (path in argv[1]) on grids in a southern zone and
across the antimeridian, reads its GeoJSON with Python's json module and
with GDAL's OGR, and checks every corner against PROJ's cs2cs, that no
polygon part spans more than 180 degrees of longitude, and that the parts
of a cut sheet add up to the sheet's area.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

from osgeo import ogr

ogr.UseExceptions()

GRIDPLAN = None  # set from the command line

SHEET_SIZES = {"ts": (12000, 8000), "ps": (3000, 2000), "ub": (12000, 8000)}


def cs2cs(epsg, points):
    """Longitude and latitude of the UTM POINTS in EPSG, as cs2cs gives."""
    text = "".join(f"{x:.3f} {y:.3f}\n" for x, y in points)
    out = subprocess.run(
        ["cs2cs", "-f", "%.12f", f"EPSG:{epsg}", "EPSG:4326"],
        input=text, capture_output=True, text=True, check=True).stdout
    result = []
    for line in out.splitlines():
        lat, lon = line.split()[:2]  # EPSG:4326 lists latitude first
        result.append((float(lon), float(lat)))
    assert len(result) == len(points), out
    return result


def unwrap(lon, centre):
    """LON moved by whole turns into (CENTRE - 180, CENTRE + 180]."""
    while lon > centre + 180:
        lon -= 360
    while lon <= centre - 180:
        lon += 360
    return lon


def same_point(a, b):
    dlon = (a[0] - b[0] + 180) % 360 - 180
    return abs(dlon) < 1e-7 and abs(a[1] - b[1]) < 1e-7


def shoelace(ring):
    """The planar area of the open RING, in square degrees."""
    total = 0.0
    for i, (x0, y0) in enumerate(ring):
        x1, y1 = ring[(i + 1) % len(ring)]
        total += x0 * y1 - x1 * y0
    return abs(total) / 2


def run_preview(folder, settings, region):
    os.makedirs(os.path.join(folder, "run"))
    os.makedirs(os.path.join(folder, "work"))
    with open(os.path.join(folder, "skysheet.ini"), "w") as f:
        f.write(settings + " WorkPath=../work\n")
    with open(os.path.join(folder, "work", "TerraFetcherRegion.txt"), "w") as f:
        f.write(region + "\n")
    result = subprocess.run([GRIDPLAN, "--preview"],
                            cwd=os.path.join(folder, "run"),
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return os.path.join(folder, "work", "gridplan-preview.geojson")


class PreviewGeoJsonTest(unittest.TestCase):
    # (what, settings, region file, EPSG code, sheets)
    CASES = [
        ("zone 56 south", "ChartType=ts Hemisphere=S",
         "x x 56 300000 6260000 x x x x 340000 6240000", 32756, 20),
        ("zone 1 north across 180", "ChartType=ps Hemisphere=N",
         "x x 1 288000 5766000 x x x x 300000 5760000", 32601, 30),
        ("zone 60 south across 180", "ChartType=ub Hemisphere=S",
         "x x 60 740000 5580000 x x x x 770000 5560000", 32760, 20),
    ]

    def test_corners_cuts_and_areas(self):
        for what, settings, region, epsg, sheet_count in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                path = run_preview(folder, settings, region)
                self.check(path, settings, epsg, sheet_count)

    def check(self, path, settings, epsg, sheet_count):
        zone = epsg % 100
        centre = -183 + 6 * zone
        width, height = SHEET_SIZES[settings.split()[0].split("=")[1]]

        with open(path) as f:
            features = json.load(f)["features"]
        self.assertEqual(len(features), sheet_count + 1)
        self.assertEqual(features[0]["properties"]["kind"], "region")

        # Every outline's corners, from its bounds, through cs2cs.
        corners = []
        for feature in features:
            p = feature["properties"]
            if p["kind"] == "sheet":
                self.assertEqual(p["east"] - p["west"], width)
                self.assertEqual(p["north"] - p["south"], height)
            corners += [(p["west"], p["south"]), (p["east"], p["south"]),
                        (p["east"], p["north"]), (p["west"], p["north"])]
        expected = cs2cs(epsg, corners)

        # The same file through OGR: parts within one half-turn, areas.
        source = ogr.Open(path)
        layer = source.GetLayer(0)
        self.assertEqual(layer.GetFeatureCount(), sheet_count + 1)
        cut = 0
        expected_cut = 0
        for index, feature in enumerate(layer):
            truth = expected[4 * index:4 * index + 4]
            unwrapped = [(unwrap(lon, centre), lat) for lon, lat in truth]
            lons = [lon for lon, _ in unwrapped]
            crosses = min(lons) < 180 < max(lons) or min(lons) < -180 < max(lons)
            expected_cut += crosses

            geometry = feature.GetGeometryRef()
            name = feature.GetField("name")
            if geometry.GetGeometryName() == "MULTIPOLYGON":
                cut += 1
                parts = [geometry.GetGeometryRef(i)
                         for i in range(geometry.GetGeometryCount())]
            else:
                self.assertEqual(geometry.GetGeometryName(), "POLYGON", name)
                parts = [geometry]
            self.assertEqual(len(parts), 2 if crosses else 1, name)

            points = []
            area = 0.0
            for part in parts:
                west, east, south, north = part.GetEnvelope()
                self.assertGreaterEqual(west, -180, name)
                self.assertLessEqual(east, 180, name)
                self.assertLessEqual(east - west, 180, name)
                ring = part.GetGeometryRef(0)
                points += [ring.GetPoint_2D(i) for i in range(ring.GetPointCount())]
                area += part.GetArea()
            # Positions are rounded to 1e-9 degrees, which moves the area
            # of these sheets by less than a millionth.
            self.assertAlmostEqual(area / shoelace(unwrapped), 1.0, delta=1e-6,
                                   msg=name)

            # Each corner is there; any other point lies on the cut.
            for corner in truth:
                self.assertTrue(any(same_point(corner, p) for p in points),
                                f"{name}: corner {corner} not in {points}")
            for point in points:
                self.assertTrue(abs(point[0]) == 180 or
                                any(same_point(c, point) for c in truth),
                                f"{name}: stray point {point}")
            # A plain polygon keeps the corner order: counter-clockwise
            # from the lower left.
            if not crosses:
                for i in range(4):
                    self.assertTrue(same_point(points[i], truth[i]), name)
        self.assertEqual(cut, expected_cut)
        self.assertEqual(cut > 0, zone in (1, 60))


if __name__ == "__main__":
    GRIDPLAN = sys.argv.pop(1)
    unittest.main()
