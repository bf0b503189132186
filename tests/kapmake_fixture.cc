#include "tests/kapmake_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "common/tokens.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "ogr_spatialref.h"
#include "tests/gdal_environment.h"
#include "tests/kap_rules.h"

namespace chartkit::test {

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u +
               static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

double Lattice(int x, int y, uint32_t seed) {
  return Hash(x, y, seed) / 4294967295.0;
}

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise in [0, 1], smooth between whole coordinates.
double ValueNoise(double x, double y, uint32_t seed) {
  double fx = std::floor(x);
  double fy = std::floor(y);
  int ix = static_cast<int>(fx);
  int iy = static_cast<int>(fy);
  double tx = Smooth(x - fx);
  double ty = Smooth(y - fy);
  double top = Lattice(ix, iy, seed) +
               tx * (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed));
  double bottom =
      Lattice(ix, iy + 1, seed) +
      tx * (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed));
  return top + ty * (bottom - top);
}

// Several octaves of value noise, in [0, 1].
double Fractal(double x, double y, uint32_t seed, int octaves) {
  double sum = 0;
  double amplitude = 0.5;
  double total = 0;
  for (int octave = 0; octave < octaves; ++octave) {
    sum += amplitude * ValueNoise(x, y, seed + static_cast<uint32_t>(octave));
    total += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

uint8_t* PixelAt(RgbImage* image, int x, int y) {
  return &image->pixels[3 * (static_cast<size_t>(y) *
                                 static_cast<size_t>(image->width) +
                             static_cast<size_t>(x))];
}

uint8_t Byte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

const char* DriverFor(const std::string& path) {
  auto ends = [&](std::string_view suffix) {
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) ==
               0;
  };
  if (ends(".jpg")) return "JPEG";
  if (ends(".png")) return "PNG";
  return "GTiff";
}

// GDAL's errors and warnings counted while the object lives.
class GdalErrors {
 public:
  GdalErrors() { CPLPushErrorHandlerEx(Handler, this); }
  GdalErrors(const GdalErrors&) = delete;
  GdalErrors& operator=(const GdalErrors&) = delete;
  ~GdalErrors() { CPLPopErrorHandler(); }
  const std::string& messages() const { return messages_; }

 private:
  static void Handler(CPLErr level, CPLErrorNum, const char* message) {
    if (level < CE_Warning) return;
    auto* self = static_cast<GdalErrors*>(CPLGetErrorHandlerUserData());
    self->messages_ += std::string(message) + "\n";
  }
  std::string messages_;
};

void Convert(const std::string& wkt, bool to_lat_lon, double* x, double* y) {
  OGRSpatialReference chart;
  OGRSpatialReference geographic;
  ASSERT_EQ(chart.importFromWkt(wkt.c_str()), OGRERR_NONE) << wkt;
  geographic.importFromEPSG(4326);
  chart.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformation* transform =
      to_lat_lon ? OGRCreateCoordinateTransformation(&chart, &geographic)
                 : OGRCreateCoordinateTransformation(&geographic, &chart);
  ASSERT_NE(transform, nullptr);
  EXPECT_TRUE(transform->Transform(1, x, y));
  OGRCoordinateTransformation::DestroyCT(transform);
}

}  // namespace

void ToLatLon(const std::string& wkt, double* x, double* y) {
  Convert(wkt, true, x, y);
}

void FromLatLon(const std::string& wkt, double* x, double* y) {
  Convert(wkt, false, x, y);
}

std::string HeaderText(const LatLonBox& box, int width, int height,
                       std::string_view projection) {
  char north[32], south[32], west[32], east[32];
  std::snprintf(north, sizeof north, "%.6f", box.north);
  std::snprintf(south, sizeof south, "%.6f", box.south);
  std::snprintf(west, sizeof west, "%.6f", box.west);
  std::snprintf(east, sizeof east, "%.6f", box.east);
  std::string w = std::to_string(width);
  std::string h = std::to_string(height);
  std::ostringstream text;
  text << "!Color Photo - not for navigational use\n"
       << "VER/3.0\n"
       << "BSB/NA= Color Photo - not for navigational use,RA=" << w << "," << h
       << ",DU=254\n"
       << "KNP/SC=15000,GD=WGS84,PR=" << projection << ",PP=" << north
       << ",PI=UNKNOWN,SP=UNKNOWN\n"
       << "    SK=0.0,TA=90.0,UN=METERS,SD=UNKNOWN\n"
       << "CED/SE=2009,RE=12,ED=10/10/2009\n"
       << "REF/1,0,0," << north << "," << west << "\n"
       << "REF/2," << w << ",0," << north << "," << east << "\n"
       << "REF/3," << w << "," << h << "," << south << "," << east << "\n"
       << "REF/4,0," << h << "," << south << "," << west << "\n"
       << "PLY/1," << north << "," << west << "\n"
       << "PLY/2," << north << "," << east << "\n"
       << "PLY/3," << south << "," << east << "\n"
       << "PLY/4," << south << "," << west << "\n"
       << "DTM/0.0,0.0\n";
  return text.str();
}

double DegreesFromText(std::string_view text) {
  size_t first = text.find('.');
  size_t letter = text.find_first_of("NESW");
  EXPECT_NE(first, std::string_view::npos) << text;
  EXPECT_NE(letter, std::string_view::npos) << text;
  if (first == std::string_view::npos || letter == std::string_view::npos) {
    return 0;
  }
  double degrees = std::stod(std::string(text.substr(0, first)));
  double minutes =
      std::stod(std::string(text.substr(first + 1, letter - first - 1)));
  double value = degrees + minutes / 60;
  return text[letter] == 'S' || text[letter] == 'W' ? -value : value;
}

LatLonBox BoxFromCornerText(const std::string& text) {
  double degrees[4] = {0, 0, 0, 0};
  TokenReader reader(text);
  ReadCornerTokens(
      &reader, "corner text",
      [&degrees](size_t index, const std::string& token, const std::string&) {
        degrees[index] = DegreesFromText(token);
      });
  LatLonBox box;
  box.north = degrees[0];
  box.west = degrees[1];
  box.south = degrees[2];
  box.east = degrees[3];
  return box;
}

void WriteSheetImage(const std::string& path, const Sheet& sheet, int width,
                     int height, const std::vector<Mark>& marks,
                     double radius) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(3 * image.pixel_count());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double n1 = Fractal(x / 40.0, y / 40.0, 11, 5);
      double n2 = Fractal(x / 90.0, y / 90.0, 23, 4);
      double g = 70 + 140 * n1;
      double r = std::min(g - 10, 50 + 120 * n2);
      double b = 30 + 70 * n2;
      uint8_t* p = PixelAt(&image, x, y);
      p[0] = Byte(r);
      p[1] = Byte(g);
      p[2] = Byte(b);
    }
  }
  double sx = width / (sheet.east_max - sheet.east_min);
  double sy = height / (sheet.north_max - sheet.north_min);
  for (const Mark& mark : marks) {
    double u = (mark.east - sheet.east_min) * sx;
    double v = (sheet.north_max - mark.north) * sy;
    int r = static_cast<int>(std::ceil(radius)) + 1;
    for (int y = static_cast<int>(v) - r; y <= static_cast<int>(v) + r; ++y) {
      for (int x = static_cast<int>(u) - r; x <= static_cast<int>(u) + r; ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        if (std::hypot(x + 0.5 - u, y + 0.5 - v) > radius) continue;
        uint8_t* p = PixelAt(&image, x, y);
        p[0] = 235;
        p[1] = 20;
        p[2] = 25;
      }
    }
  }
  WriteRgbImage(path, image);
}

RgbImage PhotoTexture(int width, int height, uint32_t seed) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(3 * image.pixel_count());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double horizon = height * (0.3 + 0.15 * Fractal(x / 300.0, 0.5, seed, 4));
      double grain = (Lattice(x, y, seed + 99) - 0.5) * 20;
      double r, g, b;
      if (y < horizon) {
        // Sky: deep blue overhead to pale at the horizon, with clouds.
        double t = y / horizon;
        double cloud =
            std::max(0.0, Fractal(x / 120.0, y / 60.0, seed + 7, 6) - 0.45) *
            2.5;
        r = 60 + 120 * t + 150 * cloud;
        g = 110 + 100 * t + 120 * cloud;
        b = 200 + 40 * t + 30 * cloud;
      } else {
        // Ground: woods, fields, roofs and rock by one noise field, each
        // with fine detail, its own drifting hue and light and shadow.
        double kind = Fractal(x / 220.0, y / 160.0, seed + 3, 3) +
                      0.08 * Fractal(x / 15.0, y / 15.0, seed + 4, 2);
        double detail = Fractal(x / 9.0, y / 9.0, seed + 5, 4);
        double hue[3] = {Fractal(x / 60.0, y / 60.0, seed + 11, 3) - 0.5,
                         Fractal(x / 60.0, y / 60.0, seed + 12, 3) - 0.5,
                         Fractal(x / 60.0, y / 60.0, seed + 13, 3) - 0.5};
        double shade = 0.35 + 0.9 * Fractal(x / 50.0, y / 50.0, seed + 9, 5);
        if (kind < 0.4) {  // woods and meadows
          r = 40 + 90 * detail;
          g = 80 + 140 * detail;
          b = 30 + 50 * detail;
        } else if (kind < 0.55) {  // fields of ripe grain
          r = 170 + 80 * detail;
          g = 140 + 70 * detail;
          b = 60 + 50 * detail;
        } else if (kind < 0.65) {  // red roofs and brick
          r = 150 + 90 * detail;
          g = 50 + 60 * detail;
          b = 40 + 50 * detail;
        } else {  // rock and water
          r = 90 + 100 * detail;
          g = 100 + 100 * detail;
          b = 110 + 120 * detail;
        }
        r = (r + 70 * hue[0]) * shade;
        g = (g + 70 * hue[1]) * shade;
        b = (b + 70 * hue[2]) * shade;
      }
      uint8_t* p = PixelAt(&image, x, y);
      p[0] = Byte(r + grain);
      p[1] = Byte(g + grain);
      p[2] = Byte(b + grain);
    }
  }
  return image;
}

// GDAL set up once for the whole test program, as main() sets it up for
// kapmake.
const ::testing::Environment* const kGdalSetUp =
    ::testing::AddGlobalTestEnvironment(new test::GdalEnvironment);

void* MemoryDataset(const RgbImage& image) {
  GDALDatasetH memory = GDALCreate(GDALGetDriverByName("MEM"), "", image.width,
                                   image.height, 3, GDT_Byte, nullptr);
  if (memory == nullptr) {
    ADD_FAILURE() << "GDAL cannot make an in-memory dataset";
    return nullptr;
  }
  int bands[3] = {1, 2, 3};
  if (GDALDatasetRasterIO(memory, GF_Write, 0, 0, image.width, image.height,
                          const_cast<uint8_t*>(image.pixels.data()),
                          image.width, image.height, GDT_Byte, 3, bands, 3,
                          3 * image.width, 1) != CE_None) {
    ADD_FAILURE() << "GDAL cannot write the in-memory dataset";
    GDALClose(memory);
    return nullptr;
  }
  return memory;
}

void WriteRgbImage(const std::string& path, const RgbImage& image) {
  GDALDatasetH memory = MemoryDataset(image);
  ASSERT_NE(memory, nullptr);
  const char* options[] = {"QUALITY=92", nullptr};
  const char* driver = DriverFor(path);
  GDALDatasetH file = GDALCreateCopy(
      GDALGetDriverByName(driver), path.c_str(), memory, FALSE,
      std::string(driver) == "JPEG" ? const_cast<char**>(options) : nullptr,
      nullptr, nullptr);
  EXPECT_NE(file, nullptr) << "cannot write " << path;
  if (file != nullptr) GDALClose(file);
  GDALClose(memory);
}

KapReading ReadKap(const std::string& path) {
  KapReading reading;
  GdalErrors errors;
  const char* drivers[] = {"BSB", nullptr};
  GDALDatasetH chart =
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER, drivers, nullptr, nullptr);
  if (chart == nullptr) {
    ADD_FAILURE() << "GDAL cannot open " << path << ": " << errors.messages();
    return reading;
  }
  reading.opened = true;
  reading.width = GDALGetRasterXSize(chart);
  reading.height = GDALGetRasterYSize(chart);
  GDALRasterBandH band = GDALGetRasterBand(chart, 1);
  if (GDALColorTableH table = GDALGetRasterColorTable(band)) {
    for (int i = 0; i < GDALGetColorEntryCount(table); ++i) {
      const GDALColorEntry* entry = GDALGetColorEntry(table, i);
      reading.colour_table.push_back({static_cast<uint8_t>(entry->c1),
                                      static_cast<uint8_t>(entry->c2),
                                      static_cast<uint8_t>(entry->c3)});
    }
  }
  reading.values.resize(static_cast<size_t>(reading.width) *
                        static_cast<size_t>(reading.height));
  EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, reading.width, reading.height,
                         reading.values.data(), reading.width, reading.height,
                         GDT_Byte, 0, 0),
            CE_None);
  const GDAL_GCP* gcps = GDALGetGCPs(chart);
  for (int i = 0; i < GDALGetGCPCount(chart); ++i) {
    reading.gcps.push_back({gcps[i].dfGCPPixel, gcps[i].dfGCPLine,
                            gcps[i].dfGCPX, gcps[i].dfGCPY});
  }
  const char* wkt = GDALGetGCPProjection(chart);
  reading.gcp_wkt = wkt == nullptr ? "" : wkt;
  reading.has_geotransform =
      GDALGetGeoTransform(chart, reading.geotransform) == CE_None;
  GDALClose(chart);
  EXPECT_EQ(errors.messages(), "") << "GDAL complained reading " << path;
  for (const std::string& fault : KapFileRuleFaults(path)) {
    ADD_FAILURE() << "a chart plotter would not read it as meant: " << fault;
  }
  return reading;
}

}  // namespace chartkit::test
