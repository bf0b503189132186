// What the chart maker's tests share: chart headers like the header filler
// writes, sheet images with marks at known UTM points, photograph-like
// pictures, and charts read back through GDAL's own BSB reader.
#ifndef CHARTKIT_TESTS_KAPMAKE_FIXTURE_H_
#define CHARTKIT_TESTS_KAPMAKE_FIXTURE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/corner_file.h"
#include "common/tile_list.h"
#include "kapmake/rgb_image.h"

namespace chartkit::test {

using kapmake::Rgb;
using kapmake::RgbImage;
using chartkit::Sheet;

// A chart header with the lines the bundled template gives: title, RA= of
// WIDTH x HEIGHT, KNP/ with PROJECTION, REF/ points at the four corners of
// BOX (decimal degrees with six decimals, as the header filler writes
// them), PLY/ and DTM/.
std::string HeaderText(const LatLonBox& box, int width, int height,
                       std::string_view projection = "MERCATOR");

// Degrees from degree-minute text ("42.07.753456N" gives 42.12922427, "W"
// and "S" negative), read here independently of the program's own writer.
double DegreesFromText(std::string_view text);

// The rectangle of a corner position file's text ("LAT LON\nLAT LON\n"):
// its tokens as the format's reader yields them, each converted by
// DegreesFromText.
LatLonBox BoxFromCornerText(const std::string& text);

// A mark at a UTM point of a sheet.
struct Mark {
  double east = 0;
  double north = 0;
};

// An image of WIDTH x HEIGHT pixels covering SHEET: a green and brown
// textured ground without red, and a red disc of RADIUS pixels centred on
// each mark.  Written with GDAL; the format comes from PATH's extension
// (.jpg JPEG at quality 92, .png, .tif).
void WriteSheetImage(const std::string& path, const Sheet& sheet, int width,
                     int height, const std::vector<Mark>& marks, double radius);

// A photograph-like picture: a sky gradient over textured, hilly ground in
// many hues, with fine grain; the same for the same SEED.
RgbImage PhotoTexture(int width, int height, uint32_t seed);

// Writes IMAGE with GDAL to PATH (format from the extension, as above).
void WriteRgbImage(const std::string& path, const RgbImage& image);

// IMAGE as a three-band dataset of GDAL's in-memory driver, for GDAL's own
// algorithms; the caller closes it with GDALClose.  Fails the test and
// returns nullptr when GDAL cannot make it.
void* MemoryDataset(const RgbImage& image);

struct KapGcp {
  double pixel = 0;
  double line = 0;
  double x = 0;  // in the GCP projection
  double y = 0;
};

// A chart as GDAL's BSB driver reads it.
struct KapReading {
  bool opened = false;
  int width = 0;
  int height = 0;
  std::vector<Rgb> colour_table;  // GDAL's entries, from 0
  std::vector<uint8_t> values;    // GDAL's pixel values, rows top to bottom
  std::vector<KapGcp> gcps;
  std::string gcp_wkt;
  double geotransform[6] = {0, 0, 0, 0, 0, 0};
  bool has_geotransform = false;
};

// Converts (X, Y) in place between the coordinate system of WKT (easting
// first) and latitude/longitude on WGS 84 (X longitude, Y latitude).
void ToLatLon(const std::string& wkt, double* x, double* y);
void FromLatLon(const std::string& wkt, double* x, double* y);

// Reads PATH with GDAL's BSB driver.  A test fails when GDAL cannot open
// it or reports an error while reading it, or when the file breaks a rule
// a chart plotter reads it by (KapRuleFaults).
KapReading ReadKap(const std::string& path);

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_KAPMAKE_FIXTURE_H_
