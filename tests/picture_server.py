"""A synthetic picture and a local HTTP server of it, for tests of tile
and map services.

The picture is drawn in Web Mercator on the pixel grid of XYZ zoom ZOOM
over a rectangle of a UTM zone: each 100 m cell of the UTM grid in a
colour of its own (cell_colour), the grid lines between cells dark.  In
zones 1 and 60, which reach longitude 180, the picture's GeoTIFF is drawn
in the same Mercator centred on 180 (its pixel grid that of the tiles
shifted by half the world), so that a rectangle across 180 is one piece
of it; the tiles are those of Web Mercator all the same.  The
server, on 127.0.0.1 and a free port, serves it as 256 x 256 PNG tiles
/Z/X/Y.png of that zoom and as a WMS 1.1.1 layer `ortho` at /wms (its
capabilities, and GetMap of any box, size and coordinate system).  It
refuses requests past MAX_REQUESTS and stops by itself after DEADLINE
seconds.  Not thread-safe but for the server's own threads; the picture's
GeoTIFF must outlive the server.
"""
import http.server
import math
import re
import threading
import urllib.parse

import numpy
from osgeo import gdal, osr

import sheetfetch_sources  # Web Mercator tile arithmetic, UTM lattice

gdal.UseExceptions()

ZOOM = 17
TILE = sheetfetch_sources.TILE
CELL = 100.0
LINE_HALF_WIDTH = 1.5
DARK = (24, 36, 72)
# The server's bounds: it refuses requests past the first MAX_REQUESTS and
# stops after DEADLINE seconds, whatever the test is doing.
MAX_REQUESTS = 3000
DEADLINE = 240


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


# Web Mercator centred on longitude 180.
MERCATOR_180 = ("+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=180 "
                "+x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +no_defs")


def mercator_srs(zone):
    """Web Mercator, centred on 180 in zones 1 and 60."""
    srs = osr.SpatialReference()
    if zone in (1, 60):
        srs.ImportFromProj4(MERCATOR_180)
    else:
        srs.ImportFromEPSG(3857)
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return srs


def utm_srs(zone, hemisphere):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG((32600 if hemisphere == "N" else 32700) + zone)
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return srs


def mercator_window(mercator, utm, west, south, east, north):
    """The tile-aligned window of zoom ZOOM, in MERCATOR, that holds the
    rectangle of UTM."""
    to_mercator = osr.CoordinateTransformation(utm, mercator)
    points = []
    for i in range(33):
        t = i / 32.0
        x = west + t * (east - west)
        y = south + t * (north - south)
        points += [(x, south), (x, north), (west, y), (east, y)]
    xs, ys = zip(*[p[:2] for p in to_mercator.TransformPoints(points)])
    size = sheetfetch_sources.WORLD / 2 ** ZOOM
    origin = sheetfetch_sources.ORIGIN
    col0 = int(math.floor((min(xs) + origin) / size))
    row0 = int(math.floor((origin - max(ys)) / size))
    return (col0, row0, int(math.ceil((max(xs) + origin) / size)) - col0,
            int(math.ceil((origin - min(ys)) / size)) - row0)


class Picture:
    """The synthetic picture on the pixel grid of zoom ZOOM, over a
    rectangle of UTM zone ZONE of HEMISPHERE ("N" or "S"), as a GeoTIFF."""

    def __init__(self, path, zone, west, south, east, north, hemisphere="N"):
        self.path = path
        mercator = mercator_srs(zone)
        utm = utm_srs(zone, hemisphere)
        # The tiles' columns from the GeoTIFF's: half the world apart when
        # it is centred on 180.
        self.shift = 2 ** (ZOOM - 1) if zone in (1, 60) else 0
        self.col0, self.row0, cols, rows = mercator_window(
            mercator, utm, west, south, east, north)
        self.cols, self.rows = cols, rows
        pixel = sheetfetch_sources.WORLD / 2 ** ZOOM / TILE
        left = -sheetfetch_sources.ORIGIN + self.col0 * TILE * pixel
        top = sheetfetch_sources.ORIGIN - self.row0 * TILE * pixel
        self.bounds = (left, top - rows * TILE * pixel,
                       left + cols * TILE * pixel, top)
        width = cols * TILE
        image = gdal.GetDriverByName("GTiff").Create(
            path, width, rows * TILE, 3, gdal.GDT_Byte,
            ["TILED=YES", "COMPRESS=DEFLATE"])
        image.SetGeoTransform((left, pixel, 0, top, 0, -pixel))
        image.SetProjection(mercator.ExportToWkt())
        to_utm = osr.CoordinateTransformation(mercator, utm)
        for strip in range(rows):
            ux, uy = sheetfetch_sources.utm_of_rows(
                to_utm, left, top, pixel, width, strip * TILE, TILE)
            for b, band in enumerate(colours_of(ux, uy)):
                image.GetRasterBand(b + 1).WriteArray(band, 0, strip * TILE)
        image = None
        self.lock = threading.Lock()

    def tile(self, z, x, y):
        """The PNG of tile Z/X/Y, or None where the picture has none."""
        col = (x + self.shift) % 2 ** ZOOM - self.col0
        row = y - self.row0
        if z != ZOOM or not (0 <= col < self.cols and 0 <= row < self.rows):
            return None
        with self.lock:
            part = gdal.Translate("", self.path, format="MEM",
                                  srcWin=[col * TILE, row * TILE, TILE, TILE])
            return sheetfetch_sources.png_bytes_of(part)

    def render(self, bbox, width, height, srs):
        """The PNG of the box BBOX of SRS at WIDTH x HEIGHT pixels."""
        with self.lock:
            part = gdal.Warp("", self.path, format="MEM", outputBounds=bbox,
                             width=width, height=height, dstSRS=srs,
                             resampleAlg="bilinear")
            return sheetfetch_sources.png_bytes_of(part)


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
        self.faults = []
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
                except Exception as e:  # a fault of the test: kept
                    outer.faults.append("on %s: %r" % (self.path, e))
                    self.answer(500, "text/plain", b"fault\n")

            def answer(self, status, kind, body):
                sheetfetch_sources.send_answer(self, status, body, kind)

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
