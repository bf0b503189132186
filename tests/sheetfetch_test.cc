// The image fetcher's rules in-process: its command line, how a source is
// named, which sheets a source holds, the targets a plan gives, the
// summary, and the sheet image's writer against its up-to-date reader.
// The whole program on real sources is checked by
// sheetfetch_chain_test.py.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "common/chart_type.h"
#include "common/gdal_session.h"
#include "common/program.h"
#include "cpl_conv.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "ogr_srs_api.h"
#include "sheetfetch/batch.h"
#include "sheetfetch/footprint.h"
#include "sheetfetch/options.h"
#include "sheetfetch/run.h"
#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"
#include "tests/test_support.h"

namespace chartkit::sheetfetch {
namespace {

class GdalEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { session_ = std::make_unique<GdalSession>(); }
  void TearDown() override { session_.reset(); }

 private:
  std::unique_ptr<GdalSession> session_;
};

const ::testing::Environment* const kGdalSetUp =
    ::testing::AddGlobalTestEnvironment(new GdalEnvironment);

std::string UsageErrorOf(const std::vector<std::string>& args) {
  try {
    ParseArguments(args);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(SheetfetchOptions, Accepted) {
  EXPECT_EQ(ParseArguments({}), Options{});
  Options all = ParseArguments({"--jobs=3", "--force", "--source=a.tif"});
  EXPECT_EQ(all, (Options{"a.tif", 3, true}));
  EXPECT_EQ(ParseArguments({"--source=WMS:http://x/?a=b"}).source,
            "WMS:http://x/?a=b");
  EXPECT_EQ(ParseArguments({"--jobs=256"}).jobs, 256u);
  Options coverage =
      ParseArguments({"--fill=#00ff80", "--min-coverage=12.5", "--strict"});
  EXPECT_EQ(coverage.fill, "#00ff80");
  EXPECT_EQ(coverage.min_coverage, 12.5);
  EXPECT_TRUE(coverage.strict);
}

TEST(SheetfetchOptions, Refused) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--jobs=0"}, "--jobs wants a whole number from 1 to 256, not '0'"},
      {{"--jobs=257"}, "--jobs wants a whole number from 1 to 256, not '257'"},
      {{"--jobs=2x"}, "--jobs wants a whole number from 1 to 256, not '2x'"},
      {{"--jobs="}, "--jobs wants a whole number from 1 to 256, not ''"},
      {{"--jobs=-1"}, "--jobs wants a whole number from 1 to 256, not '-1'"},
      {{"--jobs=1", "--jobs=2"}, "--jobs is given twice"},
      {{"--source="}, "--source wants a GDAL dataset name"},
      {{"--source=a", "--source=b"}, "--source is given twice"},
      {{"--fill=white"}, "--fill wants a colour #RRGGBB, not 'white'"},
      {{"--fill=#FFF"}, "--fill wants a colour #RRGGBB, not '#FFF'"},
      {{"--fill=#000000", "--fill=#000000"}, "--fill is given twice"},
      {{"--min-coverage=101"},
       "--min-coverage wants a percentage from 0 to 100, not '101'"},
      {{"--min-coverage=5%"},
       "--min-coverage wants a percentage from 0 to 100, not '5%'"},
      {{"--min-coverage=1", "--min-coverage=2"},
       "--min-coverage is given twice"},
      {{"--preview"}, "unknown argument '--preview'"},
      {{"mosaic.tif"}, "unknown argument 'mosaic.tif'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UsageErrorOf(c.args), c.message) << c.args[0];
  }
}

TEST(SheetfetchSource, ResolvedFromTheRunFolder) {
  const struct {
    std::string name;
    std::string resolved;
  } cases[] = {
      {"../imagery/mosaic.tif", "run/../imagery/mosaic.tif"},
      {"tiles.xml", "run/tiles.xml"},
      {"/data/mosaic.vrt", "/data/mosaic.vrt"},
      {"<GDAL_WMS><Service/></GDAL_WMS>", "<GDAL_WMS><Service/></GDAL_WMS>"},
      {"WMS:http://host/wms?", "WMS:http://host/wms?"},
      {"MBTILES:area.mbtiles", "MBTILES:area.mbtiles"},
      {"http://host/ortho.tif", "http://host/ortho.tif"},
      {"/vsicurl/http://host/ortho.tif", "/vsicurl/http://host/ortho.tif"},
      // A drive letter or a colon later in the name is no prefix.
      {"c:mosaic.tif", "run/c:mosaic.tif"},
      {"my mosaic:2.tif", "run/my mosaic:2.tif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveSource("run", c.name), c.resolved) << c.name;
  }
}

// A Web Mercator source over the given longitude and latitude box.
SourceInfo MercatorSource(double west, double south, double east,
                          double north) {
  SourceInfo info;
  info.name = "mosaic";
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 3857);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  info.wkt = wkt;
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  const double r = 6378137.0;
  const double d = M_PI / 180;
  info.min_x = r * west * d;
  info.max_x = r * east * d;
  info.min_y = r * std::log(std::tan(M_PI / 4 + south * d / 2));
  info.max_y = r * std::log(std::tan(M_PI / 4 + north * d / 2));
  return info;
}

TEST(SheetfetchFootprint, SheetsInsideAndOutside) {
  // Sheet 570000..573000 E, 4662000..4664000 N in zone 17 N: cs2cs puts
  // its corners within latitude 42.10670..42.12498, longitude
  // -80.15335..-80.11682.
  Sheet sheet = {"psq5704662.jpg", 17, 570000, 573000, 4662000, 4664000};
  const struct {
    SourceInfo source;
    Hemisphere hemisphere;
    Placement placement;
  } cases[] = {
      {MercatorSource(-81, 41, -79, 43), Hemisphere::kNorth,
       Placement::kInside},
      {MercatorSource(-80.15, 41, -79, 43), Hemisphere::kNorth,
       Placement::kPartly},
      {MercatorSource(-79, 41, -78, 43), Hemisphere::kNorth,
       Placement::kOutside},
      // A source smaller than the sheet, inside it: no edge point lies in
      // it, yet the sheet holds it.
      {MercatorSource(-80.14, 42.11, -80.12, 42.12), Hemisphere::kNorth,
       Placement::kPartly},
      // The same numbers in the southern zone lie far away.
      {MercatorSource(-81, 41, -79, 43), Hemisphere::kSouth,
       Placement::kOutside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceSheet(sheet, c.hemisphere, c.source), c.placement);
  }
  EXPECT_EQ(
      ExtentsText(sheet, Hemisphere::kSouth, MercatorSource(-81, 41, -79, 43))
          .substr(0, 40),
      "the sheet covers latitude -48.1914 to -4");
  std::optional<LonLatBox> box = SheetLonLatBox(sheet, Hemisphere::kNorth);
  ASSERT_TRUE(box);
  EXPECT_EQ(LonLatBoxText(*box),
            "latitude 42.1067 to 42.1250, longitude -80.1534 to -80.1168");
}

TEST(SheetfetchRun, TargetsFromThePlan) {
  test::TempFolder folder;
  test::WriteFile(folder / "terrafetcher.txt",
                  "tbg1605000.jpg = 33 160000 5127999 351999 5000000\n"
                  "tbg3525000.jpg = 33 352000 5127999 543999 5000000\n");
  Settings settings;
  settings.ChartType = "tb";
  settings.Hemisphere = "S";
  std::vector<SheetTarget> targets =
      PlanTargets(settings, "WORK", folder / "terrafetcher.txt", "mosaic.tif");
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[1].name, "tbg3525000");
  EXPECT_EQ(targets[1].path, "WORK/tbg3525000.jpg");
  EXPECT_EQ(targets[1].width, FindChartType("tb")->pixel_width);
  EXPECT_EQ(targets[1].height, FindChartType("tb")->pixel_height);
  EXPECT_EQ(targets[1].epsg, 32733);
  EXPECT_EQ(targets[1].source, "mosaic.tif");
  std::array<double, 6> expected = {352000, 64, 0, 5128000, 0, -64};
  EXPECT_EQ(SheetGeoTransform(targets[1]), expected);

  settings.ChartType = "xx";
  EXPECT_EQ(test::ErrorOf([&] {
              PlanTargets(settings, "WORK", folder / "terrafetcher.txt", "s");
            }).substr(0, 46),
            "../skysheet.ini: ChartType 'xx' is not a chart");
}

TEST(SheetfetchBatch, Summary) {
  std::vector<SheetTarget> targets(3);
  targets[0].name = "a";
  targets[1].name = "b";
  targets[2].name = "c";
  std::vector<SheetResult> results = {
      {Outcome::kFailed, "x"}, {Outcome::kKept, ""}, {Outcome::kFailed, "y"}};
  EXPECT_EQ(SummaryText(targets, results, 12.4),
            "Fetched 0, kept 1, failed 2 of 3 sheets in 12.4 s.\n"
            "Failed: a c\n");
  results = {
      {Outcome::kFetched, ""}, {Outcome::kFetched, ""}, {Outcome::kKept, ""}};
  EXPECT_EQ(SummaryText(targets, results, 0.5),
            "Fetched 2, kept 1, failed 0 of 3 sheets in 0.5 s.\n");
  // Coverage below 100 % is shown; sheets without imagery counted apart.
  targets.resize(4);
  targets[3].name = "d";
  results = {{Outcome::kFetched, "", 45.36},
             {Outcome::kNoImagery, "", 0},
             {Outcome::kKept, "", 99.99},
             {Outcome::kFailed, "z", 100}};
  EXPECT_EQ(SummaryText(targets, results, 2),
            "Fetched 1, kept 1, no imagery 1, failed 1 of 4 sheets in 2.0 s.\n"
            "Partly covered: a 45.3 %, c 99.9 %\n"
            "No imagery: b\n"
            "Failed: d\n");
}

// A warped sheet as WarpSheet leaves it: TARGET's size and georeferencing
// in memory, four bands.
Dataset WarpedSheet(const SheetTarget& target) {
  Dataset dataset(GDALCreate(GDALGetDriverByName("MEM"), "", target.width,
                             target.height, 4, GDT_Byte, nullptr));
  std::array<double, 6> transform = SheetGeoTransform(target);
  GDALSetGeoTransform(dataset.get(), transform.data());
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, target.epsg);
  GDALSetSpatialRef(dataset.get(), srs);
  OSRDestroySpatialReference(srs);
  GDALFillRaster(GDALGetRasterBand(dataset.get(), 1), 200, 0);
  return dataset;
}

TEST(SheetfetchImage, WrittenThenUpToDate) {
  test::TempFolder folder;
  SheetTarget target;
  target.sheet = {"usq573046640.jpg", 17, 573000, 573750, 4664000, 4664500};
  target.name = "usq573046640";
  target.path = folder / "usq573046640.jpg";
  target.width = 300;
  target.height = 200;
  target.epsg = 32617;
  target.source = "mosaic.tif";
  EXPECT_FALSE(ImageUpToDate(target, 0));
  WriteSheetImage(WarpedSheet(target).get(), target);
  EXPECT_EQ(
      test::FolderEntries(folder.path()),
      (std::set<std::string>{"usq573046640.jpg", "usq573046640.jpg.aux.xml"}));
  EXPECT_TRUE(ImageUpToDate(target, 0));

  struct stat image;
  ASSERT_EQ(stat(target.path.c_str(), &image), 0);
  // Anything that differs from what the plan and the source ask for.
  const struct {
    const char* what;
    std::function<void(SheetTarget*)> change;
  } cases[] = {
      {"another source", [](SheetTarget* t) { t->source = "other.tif"; }},
      {"another size", [](SheetTarget* t) { t->width = 301; }},
      {"another zone", [](SheetTarget* t) { t->epsg = 32618; }},
      {"another hemisphere", [](SheetTarget* t) { t->epsg = 32717; }},
      {"another sheet", [](SheetTarget* t) { t->sheet.east_min += 1; }},
  };
  for (const auto& c : cases) {
    SheetTarget changed = target;
    c.change(&changed);
    EXPECT_FALSE(ImageUpToDate(changed, 0)) << c.what;
  }
  EXPECT_FALSE(ImageUpToDate(target, image.st_mtime + 1)) << "newer source";
  EXPECT_TRUE(ImageUpToDate(target, image.st_mtime));

  // A file cut short, or without its sidecar, is fetched again.
  std::string bytes = test::ReadFile(target.path);
  test::WriteFile(target.path, bytes.substr(0, bytes.size() - 100));
  EXPECT_FALSE(ImageUpToDate(target, 0));
  test::WriteFile(target.path, bytes);
  EXPECT_TRUE(ImageUpToDate(target, 0));
  ASSERT_EQ(unlink(SidecarPath(target.path).c_str()), 0);
  EXPECT_FALSE(ImageUpToDate(target, 0));
}

TEST(SheetfetchImage, WriteFailureLeavesNothing) {
  test::TempFolder folder;
  SheetTarget target;
  target.sheet = {"usq573046640.jpg", 17, 573000, 573750, 4664000, 4664500};
  target.path = folder / "missing/usq573046640.jpg";
  target.width = 30;
  target.height = 20;
  target.epsg = 32617;
  std::string error = test::ErrorOf(
      [&] { WriteSheetImage(WarpedSheet(target).get(), target); });
  EXPECT_EQ(error.substr(0, target.path.size() + 30),
            target.path + ": cannot write the sheet image");
  EXPECT_TRUE(test::FolderEntries(folder.path()).empty());
}

}  // namespace
}  // namespace chartkit::sheetfetch
