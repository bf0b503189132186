// The sheet image read whole into memory for the warper: its samples as
// grey or red, green and blue, transparent pixels already turned into the
// fill colour, and its own georeferencing when it has one.
#ifndef CHARTKIT_KAPMAKE_SHEET_IMAGE_H_
#define CHARTKIT_KAPMAKE_SHEET_IMAGE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kapmake/rgb_image.h"

namespace chartkit::kapmake {

// An image's size and its own georeferencing (a GeoTIFF's, a world
// file's, an .aux.xml's), as GDAL's geotransform: pixel corner (px, py)
// lies at (t[0] + px * t[1] + py * t[2], t[3] + px * t[4] + py * t[5]).
struct ImageFrame {
  int width = 0;
  int height = 0;
  bool georeferenced = false;
  std::array<double, 6> transform = {0, 1, 0, 0, 0, 1};
  std::string wkt;  // its coordinate system; "" when it names none
};

// An image read whole: its frame and its pixels.
struct SheetRaster {
  ImageFrame frame;
  int bands = 0;  // 1 (grey) or 3 (red, green, blue)
  // frame.width x frame.height pixels, rows top to bottom, BANDS bytes a
  // pixel.
  std::vector<uint8_t> pixels;
};

// The frame of the image PATH, without reading its pixels.  Throws Error
// naming PATH as ReadSheetRaster does when the image cannot be opened or
// has other samples.
ImageFrame ReadImageFrame(const std::string& path);

// Reads the image PATH (any raster GDAL reads with 8-bit samples: grey,
// grey with alpha, a colour table, or red, green and blue first) whole.
// Where the image is transparent (an alpha band, a transparent colour
// table entry, a mask or a no-data value; a no-data value of each band
// alone only where all its colour bands hold it), its colour is blended
// into FILL by its opacity.  Throws Error naming PATH when the image cannot be
// opened, has other samples, or when GDAL or its decoder (libjpeg, ...)
// reports an error or a warning while reading it: a truncated or
// corrupted file must never become a chart.  Uses GDAL's error handler
// stack of the calling thread while it reads.
SheetRaster ReadSheetRaster(const std::string& path, Rgb fill);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_SHEET_IMAGE_H_
