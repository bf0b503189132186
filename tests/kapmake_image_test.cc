// Sheet images that must not become a chart: damaged, too small, of the
// wrong aspect, georeferenced elsewhere, or off the chart altogether; and
// those that must: larger ones of the right aspect, ones whose own
// georeferencing agrees, and ones with transparent pixels.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/tile_list.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "kapmake/corners.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

constexpr char kLine[] = "usq573046640.jpg = 17 573000 4664499 573749 4664000";

Sheet TheSheet() { return ParseSheetLine(kLine); }

// A 300 x 200 RGBA PNG of the sheet whose middle third each way is
// transparent black.
void WriteImageWithHole(const std::string& path) {
  test::TempFolder scratch;
  test::WriteSheetImage(scratch / "rgb.png", TheSheet(), 300, 200, {}, 0);
  GDALDatasetH rgb = GDALOpen((scratch / "rgb.png").c_str(), GA_ReadOnly);
  ASSERT_NE(rgb, nullptr);
  GDALDatasetH rgba = GDALCreate(GDALGetDriverByName("MEM"), "", 300, 200, 4,
                                 GDT_Byte, nullptr);
  std::vector<uint8_t> band(300 * 200);
  for (int b = 1; b <= 4; ++b) {
    if (b <= 3) {
      ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(rgb, b), GF_Read, 0, 0, 300, 200,
                             band.data(), 300, 200, GDT_Byte, 0, 0),
                CE_None);
    }
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        bool hole = x >= 100 && x < 200 && y >= 66 && y < 133;
        uint8_t& value = band[static_cast<size_t>(y * 300 + x)];
        if (b == 4) value = hole ? 0 : 255;
        if (b <= 3 && hole) value = 0;
      }
    }
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(rgba, b), GF_Write, 0, 0, 300, 200,
                           band.data(), 300, 200, GDT_Byte, 0, 0),
              CE_None);
  }
  GDALSetRasterColorInterpretation(GDALGetRasterBand(rgba, 4), GCI_AlphaBand);
  GDALDatasetH png = GDALCreateCopy(GDALGetDriverByName("PNG"), path.c_str(),
                                    rgba, FALSE, nullptr, nullptr, nullptr);
  ASSERT_NE(png, nullptr);
  GDALClose(png);
  GDALClose(rgba);
  GDALClose(rgb);
}

// A world file for a 300 x 200 image of the sheet, its corner moved by
// (DX, DY) metres.
std::string WorldFile(double dx, double dy) {
  const Sheet sheet = TheSheet();
  double pixel = (sheet.east_max - sheet.east_min) / 300;
  char text[256];
  std::snprintf(text, sizeof text, "%.10f\n0\n0\n%.10f\n%.10f\n%.10f\n", pixel,
                -pixel, sheet.east_min + dx + pixel / 2,
                sheet.north_max + dy - pixel / 2);
  return text;
}

class KapmakeImageTest : public ::testing::Test {
 public:
  void SetUp() override {
    test::WriteFile(
        folder_ / "new.hdr",
        test::HeaderText(SheetLatLonBox(TheSheet(), Hemisphere::kNorth), 600,
                         400));
  }

  // Runs kapmake on IMAGE with the hemisphere HEMISPHERE.
  test::RunResult Make(const std::string& image,
                       const std::string& hemisphere = "N") {
    return test::RunProgramIn(
        KAPMAKE_PROGRAM,
        {"--hemisphere=" + hemisphere, std::string("--sheet=") + kLine, image,
         "new.hdr", "chart.kap"},
        folder_.path());
  }

  // Writes the sheet as a GeoTIFF of WIDTH x HEIGHT pixels for the sheet
  // and MARGIN more on every side, placed by gdal_translate's -a_ullr,
  // moved by (DX, DY) metres.
  void WriteGeoTiff(const std::string& name, double dx, double dy,
                    int width = 300, int height = 200, int margin = 0) {
    const Sheet sheet = TheSheet();
    const double reach = margin * (sheet.east_max - sheet.east_min) / width;
    test::WriteSheetImage(folder_ / "plain.png", sheet, width + 2 * margin,
                          height + 2 * margin, {}, 0);
    auto text = [](double value) { return std::to_string(value); };
    test::RunResult made = test::RunProgramIn(
        GDAL_TRANSLATE_PROGRAM,
        {"-q", "-a_srs", "EPSG:32617", "-a_ullr",
         text(sheet.east_min - reach + dx), text(sheet.north_max + reach + dy),
         text(sheet.east_max + reach + dx), text(sheet.north_min - reach + dy),
         "plain.png", name},
        folder_.path());
    ASSERT_EQ(made.status, 0) << made.err;
    std::remove((folder_ / "plain.png").c_str());
  }

  test::TempFolder folder_;
};

TEST_F(KapmakeImageTest, ImagesThatMakeNoChart) {
  struct Case {
    const char* name;
    std::function<void(KapmakeImageTest*)> write;  // writes sheet.*
    std::string image;
    std::string hemisphere;
    std::string message;  // the start of the error after the program name
  };
  const Sheet sheet = TheSheet();
  const Case cases[] = {
      {"truncated JPEG",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.jpg", sheet, 300, 200, {},
                               0);
         std::string bytes = test::ReadFile(t->folder_ / "sheet.jpg");
         test::WriteFile(t->folder_ / "sheet.jpg",
                         bytes.substr(0, bytes.size() / 2));
       },
       "sheet.jpg", "N",
       "sheet.jpg: the sheet image cannot be read whole: libjpeg: Premature "
       "end of JPEG file (a truncated or damaged file"},
      {"1 x 1 placeholder",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.png", sheet, 1, 1, {}, 0);
       },
       "sheet.png", "N",
       "sheet.png: the image is 1 x 1 pixels, smaller than a tenth of the "
       "3000 x 2000 pixels of chart type us"},
      {"30 x 20 placeholder",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.png", sheet, 30, 20, {}, 0);
       },
       "sheet.png", "N", "sheet.png: the image is 30 x 20 pixels, smaller"},
      {"square image of an oblong sheet",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.png", sheet, 400, 400, {},
                               0);
       },
       "sheet.png", "N",
       "sheet.png: the image is 400 x 400 pixels (aspect 1.000) but the sheet "
       "is 750 x 500 m (aspect 1.500); the image would be stretched"},
      {"aspect 1.2 % off",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.png", sheet, 607, 400, {},
                               0);
       },
       "sheet.png", "N", "sheet.png: the image is 607 x 400 pixels"},
      {"GeoTIFF 5 km from the sheet",
       [](KapmakeImageTest* t) { t->WriteGeoTiff("sheet.tif", 5000, 0); },
       "sheet.tif", "N",
       "sheet.tif: the image's own georeferencing places it at north-west "
       "42.128730,-80.056338, south-east 42.124152,-80.047198, but the sheet "
       "usq573046640 lies at north-west 42.129211,-80.116822, south-east "
       "42.124638,-80.107686 (its west edge lies 2000.0 pixels east of the "
       "sheet's, so the image misses part of the sheet)"},
      {"GeoTIFF reaching past the sheet by more than a tenth of it",
       [](KapmakeImageTest* t) {
         t->WriteGeoTiff("sheet.tif", 0, 0, 300, 200, 21);
       },
       "sheet.tif", "N",
       "sheet.tif: the image's own georeferencing places it at"},
      {"GeoTIFF with a margin, 5 pixels east of the sheet",
       [](KapmakeImageTest* t) {
         t->WriteGeoTiff("sheet.tif", 5 * 2.5, 0, 300, 200, 4);
       },
       "sheet.tif", "N",
       "sheet.tif: the image's own georeferencing places it at"},
      {"world file 1 pixel off",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.jpg", sheet, 300, 200, {},
                               0);
         test::WriteFile(t->folder_ / "sheet.jgw", WorldFile(2.5, 0));
       },
       "sheet.jpg", "N",
       "sheet.jpg: the image's own georeferencing places it at"},
      {"northern sheet as southern",
       [&](KapmakeImageTest* t) {
         test::WriteSheetImage(t->folder_ / "sheet.jpg", sheet, 300, 200, {},
                               0);
       },
       "sheet.jpg", "S",
       "sheet.jpg: the chart's corners fall outside the image entirely: the "
       "image lies at north-west -48.168462,-80.018181, south-east "
       "-48.173046,-80.008009, the chart at north-west 42.129211,-80.116822"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(this);
    test::WriteFile(folder_ / "chart.kap", "previous chart\n");
    const auto before = test::FolderSnapshot(folder_.path());
    test::RunResult run = Make(c.image, c.hemisphere);
    test::CheckFailedRun("kapmake", run, c.message, false);
    EXPECT_EQ(run.err.rfind("kapmake: error: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(test::FolderSnapshot(folder_.path()) == before);
    for (const char* name : {"sheet.jpg", "sheet.jgw", "sheet.png", "sheet.tif",
                             "sheet.png.aux.xml", "sheet.tif.aux.xml"}) {
      std::remove((folder_ / name).c_str());
    }
  }
}

// What GDAL reads of the chart: its colour at chart pixel (X, Y).
Rgb ChartColour(const std::string& path, int x, int y) {
  test::KapReading kap = test::ReadKap(path);
  size_t at = static_cast<size_t>(y * kap.width + x);
  if (!kap.opened || at >= kap.values.size()) return {};
  return kap.colour_table.at(kap.values[at]);
}

TEST_F(KapmakeImageTest, ImagesThatMakeAChart) {
  const Sheet sheet = TheSheet();
  // Larger than the chart, of the sheet's aspect within 1 %.
  test::WriteSheetImage(folder_ / "large.png", sheet, 1500, 1000, {}, 0);
  test::WriteSheetImage(folder_ / "near.png", sheet, 604, 400, {}, 0);
  // Georeferenced where the sheet lies: a GeoTIFF a tenth of a pixel off,
  // and a JPEG with a world file, as sheetfetch writes them.
  WriteGeoTiff("placed.tif", 0.25, -0.25);
  test::WriteSheetImage(folder_ / "fetched.jpg", sheet, 300, 200, {}, 0);
  test::WriteFile(folder_ / "fetched.jgw", WorldFile(0, 0));
  // One reaching 8 pixels past the sheet on every side, as sheetfetch
  // fetches them, and one reaching 19, near a tenth of the sheet (of its 200
  // rows).
  WriteGeoTiff("margin.tif", 0, 0, 300, 200, 8);
  WriteGeoTiff("wide.tif", 0.25, 0, 300, 200, 19);
  for (const char* image : {"large.png", "near.png", "placed.tif",
                            "fetched.jpg", "margin.tif", "wide.tif"}) {
    SCOPED_TRACE(image);
    test::RunResult run = Make(image);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    test::KapReading kap = test::ReadKap(folder_ / "chart.kap");
    EXPECT_EQ(kap.width, 600);
    EXPECT_GT(kap.colour_table.size(), 50u);
  }
}

// Transparent pixels become the fill colour, white, not the black that
// the image holds under them.
TEST_F(KapmakeImageTest, TransparentPixelsBecomeTheFillColour) {
  WriteImageWithHole(folder_ / "hole.png");
  test::RunResult run = Make("hole.png");
  ASSERT_EQ(run.status, 0) << run.err;
  // The chart is 600 x 400 over nearly the same ground as the 300 x 200
  // image, so the hole covers chart pixels (200..400, 132..266).
  Rgb middle = ChartColour(folder_ / "chart.kap", 300, 200);
  EXPECT_GE(middle.r, 245);
  EXPECT_GE(middle.g, 245);
  EXPECT_GE(middle.b, 245);
  Rgb ground = ChartColour(folder_ / "chart.kap", 50, 50);
  EXPECT_LT(ground.b, 200) << "outside the hole the picture stays";
}

// A GeoTIFF's no-data value holds for each band alone; a pixel is no data
// only where all its colour bands are, as GDAL's warper takes it.  With
// no-data 0 the left half, water of (0,120,200), and the right half, navy
// (0,0,200), keep their colours; only the black square becomes the fill.
TEST_F(KapmakeImageTest, NoDataOfEachBandHidesOnlyPixelsNoDataInAll) {
  RgbImage picture;
  picture.width = 300;
  picture.height = 200;
  picture.pixels.resize(3 * picture.pixel_count());
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      bool black = x >= 200 && x < 260 && y >= 70 && y < 130;
      Rgb colour = x < 150 ? Rgb{0, 120, 200}
                   : black ? Rgb{0, 0, 0}
                           : Rgb{0, 0, 200};
      uint8_t* pixel = &picture.pixels[3 * static_cast<size_t>(y * 300 + x)];
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
    }
  }
  test::WriteRgbImage(folder_ / "nodata.tif", picture);
  GDALDatasetH tif = GDALOpen((folder_ / "nodata.tif").c_str(), GA_Update);
  ASSERT_NE(tif, nullptr);
  for (int band = 1; band <= 3; ++band) {
    ASSERT_EQ(GDALSetRasterNoDataValue(GDALGetRasterBand(tif, band), 0),
              CE_None);
  }
  // As GDAL reads the file back: a mask of each band, not of the dataset.
  ASSERT_EQ(GDALGetMaskFlags(GDALGetRasterBand(tif, 1)), GMF_NODATA);
  GDALClose(tif);

  test::RunResult run = Make("nodata.tif");
  ASSERT_EQ(run.status, 0) << run.err;
  // The chart is 600 x 400 over nearly the same ground as the image.
  const struct {
    int x, y;
    Rgb colour;
  } expected[] = {
      {150, 200, {0, 120, 200}},   // water, red 0
      {40, 30, {0, 120, 200}},     // water
      {330, 60, {0, 0, 200}},      // navy, red and green 0
      {560, 350, {0, 0, 200}},     // navy
      {460, 200, {255, 255, 255}}  // black, no data in every band
  };
  test::KapReading kap = test::ReadKap(folder_ / "chart.kap");
  ASSERT_EQ(kap.width, 600);
  for (const auto& want : expected) {
    Rgb got = kap.colour_table.at(
        kap.values.at(static_cast<size_t>(want.y * kap.width + want.x)));
    EXPECT_LE(std::abs(got.r - want.colour.r), 8) << want.x << "," << want.y;
    EXPECT_LE(std::abs(got.g - want.colour.g), 8) << want.x << "," << want.y;
    EXPECT_LE(std::abs(got.b - want.colour.b), 8) << want.x << "," << want.y;
  }
}

}  // namespace
}  // namespace chartkit::kapmake
