#!/usr/bin/env python3
"""The README's recipes for sources of imagery, run as a reader would.

    python3 readme_recipes_test.py SOURCE BUILD

The build is installed into a scratch prefix (as readme_test.py does) and
each recipe of "Sources of imagery" (GeoTIFF, XYZ tiles, WMS, MBTiles)
runs in an empty folder of its own: its sh blocks as one `sh -e` script,
its XML block saved where the recipe says, with only the example servers'
addresses changed to a local HTTP server that this test starts
(picture_server.py: one synthetic picture as XYZ tiles and as a WMS
layer `ortho`, stopping by itself).  Then gridplan and sheetfetch run in the
recipe's project, and every sheet image must show the picture where its
georeferencing says: the colour of each 100 m cell of the UTM grid at the
cell's middle, and the dark grid lines between cells (an image a metre
off fails).

The picture colours each cell by its column and row, so an image of
another place, or of nothing, cannot pass.  Prints one FAIL line per
fault; exit status 1 if any.
"""
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_blocks  # noqa: E402
import readme_test  # noqa: E402  (the scratch install and reader's PATH)
import picture_server  # noqa: E402  (the picture and its local server)
import sheetfetch_sources  # noqa: E402  (UTM and lon/lat transforms)
from picture_server import CELL, DARK, TILE, cell_colour  # noqa: E402

from osgeo import gdal  # noqa: E402

gdal.UseExceptions()

RECIPES = ["GeoTIFF", "XYZ tiles", "WMS", "MBTiles"]
# The example addresses the README gives its services.
ADDRESSES = ["https://tiles.example.org", "https://maps.example.org"]
# Metres of picture drawn beyond the planned sheets on every side.
MARGIN = 200.0
# Metres beside a grid line where the cell's colour must be again: the
# line's half width and a few source pixels of blur.
BESIDE = 4.0
# How far a JPEG pixel in a plain cell may stray from the cell's colour.
TOLERANCE = 16

failures = []


def fail(message):
    print("FAIL: " + message)
    failures.append(message)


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
    picture = picture_server.Picture(os.path.join(scratch, "picture.tif"), zone, *around)
    server = picture_server.Server(picture, lonlat_of(zone, *around))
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
    for fault in server.faults:
        fail("the server, " + fault)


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
        tiles = server.count(r"^/%d/\d+/\d+\.png$" % picture_server.ZOOM)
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
