"""Makes image sources for the image fetcher's tests and benchmark: a
mosaic in Web Mercator (EPSG:3857) whose marks are the lines of the UTM
grid every 100 m, drawn where PROJ puts them, and the same mosaic as XYZ
tiles and as an MBTiles file.

    python3 sheetfetch_sources.py OUT ZONE WEST SOUTH EAST NORTH ZOOM
                                  [--hole WEST SOUTH EAST NORTH]
                                  [--sea EASTING]
                                  [--no-tiles] [--no-mbtiles]
    python3 sheetfetch_sources.py wms-xml PATH PORT ZOOM

WEST .. NORTH is a rectangle of UTM zone ZONE (northern hemisphere) in
metres; the mosaic covers it and 200 m around it, on the pixel grid of XYZ
zoom level ZOOM (so that its tiles are cut without resampling).  Writes:

  OUT/mosaic.tif          red, green, blue; tiled GeoTIFF
  OUT/holed.tif           with --hole: the same with an alpha band that is
                          0 over the hole's rectangle (UTM metres)
  OUT/tiles/Z/X/Y.png     the mosaic's XYZ tiles of 256 x 256 pixels
  with --sea: a coast, land west of the UTM easting, sea east of it;
  mosaic.tif has NODATA 0 over the sea, a tile wholly over the sea is not
  written (a server answers for it as it likes) and a tile on the coast
  has an alpha band, 0 over the sea
  OUT/mosaic.mbtiles      the same tiles, by gdal_translate -of MBTILES

With wms-xml, writes only PATH: the GDAL WMS file that reads those tiles
from a local HTTP server on PORT serving OUT.

A pixel is dark when its centre lies within LINE_HALF_WIDTH metres of a
grid line; the UTM position of each pixel centre comes from PROJ (through
GDAL's osr) on a lattice every LATTICE pixels, interpolated in between,
which at these distances is exact to well under a millimetre.
"""
import math
import os
import subprocess
import sys
import threading

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()

TILE = 256
WORLD = 2 * math.pi * 6378137.0
ORIGIN = WORLD / 2
MARGIN = 200.0
LINE_SPACING = 100.0
LINE_HALF_WIDTH = 1.5
LATTICE = 64
LIGHT = (232, 226, 208)
DARK = (24, 36, 72)


def transform(source, target):
    a = osr.SpatialReference()
    a.ImportFromEPSG(source)
    b = osr.SpatialReference()
    b.ImportFromEPSG(target)
    for srs in (a, b):
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return osr.CoordinateTransformation(a, b)


def mercator_window(zone, west, south, east, north, zoom):
    """The tile-aligned window of zoom ZOOM that holds the rectangle."""
    to_mercator = transform(32600 + zone, 3857)
    xs, ys = [], []
    for i in range(33):
        t = i / 32.0
        for x, y in ((west + t * (east - west), south),
                     (west + t * (east - west), north),
                     (west, south + t * (north - south)),
                     (east, south + t * (north - south))):
            mx, my, _ = to_mercator.TransformPoint(x, y)
            xs.append(mx)
            ys.append(my)
    tile_size = WORLD / 2 ** zoom
    col0 = int(math.floor((min(xs) + ORIGIN) / tile_size))
    col1 = int(math.ceil((max(xs) + ORIGIN) / tile_size))
    row0 = int(math.floor((ORIGIN - max(ys)) / tile_size))
    row1 = int(math.ceil((ORIGIN - min(ys)) / tile_size))
    return col0, row0, col1 - col0, row1 - row0


def utm_of_rows(to_utm, left, top, pixel, width, row0, rows):
    """UTM x and y of the pixel centres of ROWS rows from ROW0."""
    lattice_cols = numpy.arange(0, width + LATTICE, LATTICE)
    lattice_rows = numpy.arange(row0 - row0 % LATTICE,
                                row0 + rows + LATTICE, LATTICE)
    points = [(left + (c + 0.5) * pixel, top - (r + 0.5) * pixel)
              for r in lattice_rows for c in lattice_cols]
    done = numpy.array(to_utm.TransformPoints(points))
    lx = done[:, 0].reshape(len(lattice_rows), len(lattice_cols))
    ly = done[:, 1].reshape(len(lattice_rows), len(lattice_cols))
    cols = numpy.arange(width)
    wanted = numpy.arange(row0, row0 + rows)
    fc = cols / LATTICE - 0.0
    fr = (wanted - lattice_rows[0]) / LATTICE
    c0 = numpy.floor(fc).astype(int)
    r0 = numpy.floor(fr).astype(int)
    tc = (fc - c0)[None, :]
    tr = (fr - r0)[:, None]

    def lerp(grid):
        a = grid[r0][:, c0]
        b = grid[r0][:, c0 + 1]
        c = grid[r0 + 1][:, c0]
        d = grid[r0 + 1][:, c0 + 1]
        return (a * (1 - tc) + b * tc) * (1 - tr) + (c * (1 - tc) + d * tc) * tr

    return lerp(lx), lerp(ly)


def near_line(values):
    offset = numpy.abs(values - numpy.round(values / LINE_SPACING) *
                       LINE_SPACING)
    return offset <= LINE_HALF_WIDTH


def write_tile(memory, png, data, zoom, col, row, out):
    folder = os.path.join(out, "tiles", str(zoom), str(col))
    os.makedirs(folder, exist_ok=True)
    tile = memory.Create("", TILE, TILE, len(data), gdal.GDT_Byte)
    for band in range(len(data)):
        tile.GetRasterBand(band + 1).WriteArray(data[band])
    png.CreateCopy(os.path.join(folder, "%d.png" % row), tile)


def png_bytes_of(dataset):
    """DATASET encoded as PNG, as bytes; safe on several threads at once."""
    return encoded_bytes_of(dataset, "PNG")


def encoded_bytes_of(dataset, driver):
    """DATASET encoded by the GDAL driver DRIVER (PNG, JPEG), as bytes;
    safe on several threads at once."""
    name = "/vsimem/encoded_bytes_%d" % threading.get_ident()
    gdal.GetDriverByName(driver).CreateCopy(name, dataset)
    f = gdal.VSIFOpenL(name, "rb")
    gdal.VSIFSeekL(f, 0, 2)
    size = gdal.VSIFTellL(f)
    gdal.VSIFSeekL(f, 0, 0)
    data = gdal.VSIFReadL(1, size, f)
    gdal.VSIFCloseL(f)
    gdal.Unlink(name)
    return data


def send_answer(handler, status, body, kind):
    """Answers the request of HANDLER (an http.server handler) with STATUS
    and BODY of content type KIND."""
    handler.send_response(status)
    handler.send_header("Content-Type", kind)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


def wms_xml(path, port, zoom):
    """Writes PATH, a GDAL WMS file that reads the tiles of zoom ZOOM from
    the local HTTP server on PORT, through GDAL's disk cache."""
    with open(path, "w") as f:
        f.write("""<GDAL_WMS>
  <Service name="TMS">
    <ServerUrl>http://127.0.0.1:%d/tiles/${z}/${x}/${y}.png</ServerUrl>
  </Service>
  <DataWindow>
    <UpperLeftX>-20037508.34</UpperLeftX>
    <UpperLeftY>20037508.34</UpperLeftY>
    <LowerRightX>20037508.34</LowerRightX>
    <LowerRightY>-20037508.34</LowerRightY>
    <TileLevel>%d</TileLevel>
    <TileCountX>1</TileCountX>
    <TileCountY>1</TileCountY>
    <YOrigin>top</YOrigin>
  </DataWindow>
  <Projection>EPSG:3857</Projection>
  <BlockSizeX>256</BlockSizeX>
  <BlockSizeY>256</BlockSizeY>
  <BandsCount>3</BandsCount>
  <Cache/>
</GDAL_WMS>
""" % (port, zoom))


def main():
    args = sys.argv[1:]
    if args[:1] == ["wms-xml"]:
        wms_xml(args[1], int(args[2]), int(args[3]))
        return
    hole = None
    sea = None
    if "--sea" in args:
        i = args.index("--sea")
        sea = float(args[i + 1])
        del args[i:i + 2]
    tiles = "--no-tiles" not in args
    mbtiles = "--no-mbtiles" not in args
    args = [a for a in args if a not in ("--no-tiles", "--no-mbtiles")]
    if "--hole" in args:
        i = args.index("--hole")
        hole = [float(v) for v in args[i + 1:i + 5]]
        del args[i:i + 5]
    out = args[0]
    zone = int(args[1])
    west, south, east, north = (float(v) for v in args[2:6])
    zoom = int(args[6])
    os.makedirs(out, exist_ok=True)

    col0, row0, cols, rows = mercator_window(
        zone, west - MARGIN, south - MARGIN, east + MARGIN, north + MARGIN,
        zoom)
    pixel = WORLD / 2 ** zoom / TILE
    left = -ORIGIN + col0 * TILE * pixel
    top = ORIGIN - row0 * TILE * pixel
    width, height = cols * TILE, rows * TILE
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(3857)

    tiff = gdal.GetDriverByName("GTiff")
    options = ["TILED=YES", "COMPRESS=DEFLATE", "BIGTIFF=IF_SAFER"]
    mosaic = tiff.Create(os.path.join(out, "mosaic.tif"), width, height, 3,
                         gdal.GDT_Byte, options)
    holed = None
    if hole:
        holed = tiff.Create(os.path.join(out, "holed.tif"), width, height, 4,
                            gdal.GDT_Byte, options)
        holed.GetRasterBand(4).SetColorInterpretation(gdal.GCI_AlphaBand)
    for dataset in (mosaic, holed):
        if dataset:
            dataset.SetGeoTransform((left, pixel, 0, top, 0, -pixel))
            dataset.SetProjection(srs.ExportToWkt())
    if sea is not None:
        for b in range(3):
            mosaic.GetRasterBand(b + 1).SetNoDataValue(0)

    to_utm = transform(3857, 32600 + zone)
    memory = gdal.GetDriverByName("MEM")
    png = gdal.GetDriverByName("PNG")
    for strip in range(rows):
        y0 = strip * TILE
        ux, uy = utm_of_rows(to_utm, left, top, pixel, width, y0, TILE)
        dark = near_line(ux) | near_line(uy)
        bands = [numpy.where(dark, DARK[b], LIGHT[b]).astype(numpy.uint8)
                 for b in range(3)]
        land = None
        if sea is not None:
            land = ux < sea
            bands = [numpy.where(land, band, 0).astype(numpy.uint8)
                     for band in bands]
        for b in range(3):
            mosaic.GetRasterBand(b + 1).WriteArray(bands[b], 0, y0)
            if holed:
                holed.GetRasterBand(b + 1).WriteArray(bands[b], 0, y0)
        if holed:
            inside = ((ux >= hole[0]) & (ux <= hole[2]) &
                      (uy >= hole[1]) & (uy <= hole[3]))
            alpha = numpy.where(inside, 0, 255).astype(numpy.uint8)
            holed.GetRasterBand(4).WriteArray(alpha, 0, y0)
        if tiles:
            for c in range(cols):
                part = [band[:, c * TILE:(c + 1) * TILE] for band in bands]
                if land is not None:
                    inside = land[:, c * TILE:(c + 1) * TILE]
                    if not inside.any():
                        continue
                    if not inside.all():
                        part.append(numpy.where(inside, 255, 0).astype(
                            numpy.uint8))
                write_tile(memory, png, part, zoom, col0 + c, row0 + strip,
                           out)
    mosaic = None
    holed = None
    if mbtiles:
        target = os.path.join(out, "mosaic.mbtiles")
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["gdal_translate", "-q", "-of", "MBTILES",
                        "-co", "TILE_FORMAT=PNG",
                        os.path.join(out, "mosaic.tif"), target], check=True)
    print("%d x %d pixels, zoom %d, tiles %d..%d x %d..%d" %
          (width, height, zoom, col0, col0 + cols - 1, row0,
           row0 + rows - 1))


if __name__ == "__main__":
    main()
