// The image fetcher's rules in-process: its command line, how a source is
// named, which sheets a source holds, the targets a plan gives, the
// summary, and the sheet image's writer against its up-to-date reader.
// The whole program on real sources is checked by
// sheetfetch_chain_test.py.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "common/batch_lock.h"
#include "common/build_record.h"
#include "common/chart_type.h"
#include "common/gdal_session.h"
#include "common/no_imagery.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/record_store.h"
#include "cpl_conv.h"
#include "cpl_vsi.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "ogr_srs_api.h"
#include "sheetfetch/batch.h"
#include "sheetfetch/footprint.h"
#include "sheetfetch/options.h"
#include "sheetfetch/outside.h"
#include "sheetfetch/run.h"
#include "sheetfetch/sheet_image.h"
#include "sheetfetch/sheet_margin.h"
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
  EXPECT_EQ(all, (Options{"a.tif", 3, true, false, {}, ""}));
  EXPECT_EQ(ParseArguments({"--shard=2/3"}).shard, "2/3");
  EXPECT_EQ(ParseArguments({"--shard=auto"}).shard, "auto");
  Options status = ParseArguments({"--dry-run", "b", "a"});
  EXPECT_TRUE(status.status);
  EXPECT_EQ(status.names, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(ParseArguments({"--source=WMS:http://x/?a=b"}).source,
            "WMS:http://x/?a=b");
  EXPECT_EQ(ParseArguments({"--jobs=256"}).jobs, 256u);
  Options coverage =
      ParseArguments({"--fill=#00ff80", "--min-coverage=12.5", "--strict"});
  EXPECT_EQ(coverage.fill, "#00ff80");
  EXPECT_EQ(coverage.min_coverage, 12.5);
  EXPECT_TRUE(coverage.strict);
  // Each value also as the next argument, short forms, and "--" before
  // names that begin with '-'.
  Options spaced = ParseArguments({"--source", "a.tif", "-j", "3", "--fill",
                                   "#00ff80", "--min-coverage", "12.5",
                                   "--shard", "2/3", "--", "-x", "--force"});
  EXPECT_EQ(spaced.source, "a.tif");
  EXPECT_EQ(spaced.jobs, 3u);
  EXPECT_EQ(spaced.fill, "#00ff80");
  EXPECT_EQ(spaced.min_coverage, 12.5);
  EXPECT_EQ(spaced.shard, "2/3");
  EXPECT_FALSE(spaced.force);
  EXPECT_EQ(spaced.names, (std::vector<std::string>{"-x", "--force"}));
  EXPECT_EQ(ParseArguments({"-j4"}).jobs, 4u);
  EXPECT_EQ(ParseArguments({"-q"}).chatter, Chatter::kQuiet);
  EXPECT_EQ(ParseArguments({"--verbose"}).chatter, Chatter::kVerbose);
  // GDAL's own options are read, but are not the fetcher's.
  EXPECT_EQ(ParseArguments({"--config", "A", "1", "--debug"}), Options{});
}

TEST(SheetfetchOptions, Refused) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--jobs=0"},
       "option '--jobs' takes a whole number from 1 to 256, not '0'"},
      {{"--jobs=257"},
       "option '--jobs' takes a whole number from 1 to 256, not '257'"},
      {{"-j", "2x"},
       "option '--jobs' takes a whole number from 1 to 256, not '2x'"},
      {{"--jobs="},
       "option '--jobs' takes a whole number from 1 to 256, not ''"},
      {{"--jobs", "-1"},
       "option '--jobs' takes a whole number from 1 to 256, not '-1'"},
      {{"--jobs"}, "option '--jobs' needs a value"},
      {{"--jobs=1", "-j2"}, "option '--jobs' given twice"},
      {{"--source="}, "option '--source' needs a GDAL dataset name"},
      {{"--source=a", "--source", "b"}, "option '--source' given twice"},
      {{"--fill=white"}, "option '--fill' takes a colour #RRGGBB, not 'white'"},
      {{"--fill", "#FFF"},
       "option '--fill' takes a colour #RRGGBB, not '#FFF'"},
      {{"--fill=#000000", "--fill=#000000"}, "option '--fill' given twice"},
      {{"--min-coverage=101"},
       "option '--min-coverage' takes a percentage from 0 to 100, not '101'"},
      {{"--min-coverage", "5%"},
       "option '--min-coverage' takes a percentage from 0 to 100, not '5%'"},
      {{"--min-coverage=1", "--min-coverage=2"},
       "option '--min-coverage' given twice"},
      {{"--preview"}, "unknown option '--preview'"},
      {{"--force=yes"}, "option '--force' takes no value"},
      {{"--status", "--status"}, "option '--status' given twice"},
      {{"--status", "--dry-run"},
       "option '--status' given twice (as '--dry-run')"},
      {{"-q", "--verbose"},
       "options '--quiet' and '--verbose' exclude each other"},
      {{"--config", "GDAL_CACHEMAX"},
       "option '--config' needs a key and a value"},
      {{"--shard=5/4"},
       "--shard takes K/N, K from 1 to N, N from 1 to 1000000, or auto; not "
       "'5/4'"},
      {{"--shard=1/2", "--shard=2/2"}, "option '--shard' given twice"},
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
      // The archive of /vsizip/ and the like is a local file: relative,
      // taken from the run folder, also in braces or within another.
      {"/vsizip/data.zip/ortho.tif", "/vsizip/run/data.zip/ortho.tif"},
      {"/vsizip//data/data.zip/ortho.tif", "/vsizip//data/data.zip/ortho.tif"},
      {"/vsizip/{data.zip}/ortho.tif", "/vsizip/{run/data.zip}/ortho.tif"},
      {"/vsigzip//vsitar/maps.tar/ortho.tif.gz",
       "/vsigzip//vsitar/run/maps.tar/ortho.tif.gz"},
      {"/vsitar/../maps.tar/ortho.tif", "/vsitar/run/../maps.tar/ortho.tif"},
      {"/vsizip//vsicurl/http://host/data.zip/ortho.tif",
       "/vsizip//vsicurl/http://host/data.zip/ortho.tif"},
      {"/vsimem/ortho.tif", "/vsimem/ortho.tif"},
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
  // 8 pixels of 64 m beyond the sheet on every side.
  EXPECT_EQ(targets[1].margin, 8);
  EXPECT_EQ(ImageWidth(targets[1]), 3016);
  EXPECT_EQ(ImageHeight(targets[1]), 2016);
  std::array<double, 6> expected = {351488, 64, 0, 5128512, 0, -64};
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
  Dataset dataset(GDALCreate(GDALGetDriverByName("MEM"), "", ImageWidth(target),
                             ImageHeight(target), 4, GDT_Byte, nullptr));
  std::array<double, 6> transform = SheetGeoTransform(target);
  GDALSetGeoTransform(dataset.get(), transform.data());
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, target.epsg);
  GDALSetSpatialRef(dataset.get(), srs);
  OSRDestroySpatialReference(srs);
  GDALFillRaster(GDALGetRasterBand(dataset.get(), 1), 200, 0);
  return dataset;
}

TEST(SheetfetchImage, WrittenThenIdentifiedWithItsSidecar) {
  test::TempFolder folder;
  SheetTarget target;
  target.sheet = {"usq573046640.jpg", 17, 573000, 573750, 4664000, 4664500};
  target.name = "usq573046640";
  target.path = folder / "usq573046640.jpg";
  target.width = 300;
  target.height = 200;
  target.margin = 8;
  target.epsg = 32617;
  target.source = "mosaic.tif";
  EXPECT_EQ(ImageIdentity(target), "none+none");
  WriteSheetImage(WarpedSheet(target).get(), target);
  EXPECT_EQ(
      test::FolderEntries(folder.path()),
      (std::set<std::string>{"usq573046640.jpg", "usq573046640.jpg.aux.xml"}));
  std::string identity = ImageIdentity(target);
  EXPECT_EQ(identity, FileIdentityText(target.path) + "+" +
                          FileIdentityText(ImageSidecarPath(target.path)));
  EXPECT_FALSE(identity.starts_with("none"));

  // A file cut short, or without its sidecar, is another file.
  std::string bytes = test::ReadFile(target.path);
  test::WriteFile(target.path, bytes.substr(0, bytes.size() - 100));
  EXPECT_FALSE(SameFileIdentity(identity, ImageIdentity(target)));
  ASSERT_EQ(unlink(ImageSidecarPath(target.path).c_str()), 0);
  EXPECT_TRUE(ImageIdentity(target).ends_with("+none"));
}

TEST(SheetfetchImage, EachInputOfAnImageIsRecorded) {
  SheetTarget target;
  target.width = 300;
  target.height = 200;
  target.epsg = 32617;
  target.source = "mosaic.vrt";
  target.line = "usq573046640.jpg = 17 573000 4664499 573749 4664000";
  ImageFacts facts = {"/p/skysheet.ini", "N", "a.tif 5@1.000000000\n",
                      "fill #FFFFFF minimum 0.0 %", "1"};
  BuildInputs base = ImageInputs(target, facts);
  const struct {
    std::string key;
    std::function<void(SheetTarget*, ImageFacts*)> change;
  } cases[] = {
      {"plan", [](SheetTarget*, ImageFacts* f) { f->plan = "/q"; }},
      {"line", [](SheetTarget* t, ImageFacts*) { t->line += "0"; }},
      {"hemisphere", [](SheetTarget*, ImageFacts* f) { f->hemisphere = "S"; }},
      {"grid", [](SheetTarget* t, ImageFacts*) { t->width = 301; }},
      {"grid", [](SheetTarget* t, ImageFacts*) { t->epsg = 32717; }},
      {"grid", [](SheetTarget* t, ImageFacts*) { t->margin = 8; }},
      {"source", [](SheetTarget* t, ImageFacts*) { t->source = "b.tif"; }},
      {"source-files",
       [](SheetTarget*, ImageFacts* f) { f->source_files[8] = '2'; }},
      {"coverage",
       [](SheetTarget*, ImageFacts* f) { f->coverage += " strict"; }},
      {"version", [](SheetTarget*, ImageFacts* f) { f->version = "0.9"; }},
  };
  for (const auto& c : cases) {
    SheetTarget changed_target = target;
    ImageFacts changed_facts = facts;
    c.change(&changed_target, &changed_facts);
    EXPECT_EQ(ChangedInputs(base, ImageInputs(changed_target, changed_facts)),
              std::vector<std::string>{c.key});
  }
}

// The margin is written with the sheet only where the source covers all
// of it, whatever holes the sheet itself has; otherwise the sheet's part
// alone, placed on the sheet.
TEST(SheetfetchMargin, CoveredOrCutAway) {
  SheetTarget target;
  target.sheet = {"usq573046640.jpg", 17, 573000, 573750, 4664000, 4664500};
  target.width = 30;
  target.height = 20;
  target.margin = 8;
  target.epsg = 32617;
  Dataset warped = WarpedSheet(target);
  GDALRasterBandH coverage = GDALGetRasterBand(warped.get(), 4);
  GDALFillRaster(coverage, 255, 0);
  EXPECT_TRUE(MarginCovered(warped.get(), target));
  // One pixel without data (the image is 46 x 36, the sheet columns 8 to
  // 37 and rows 8 to 27 of it): a hole in the sheet, at its corners and
  // edges too, leaves the margin whole; one in the ring around it does
  // not.
  const struct {
    int x, y;
    bool covered;
  } holes[] = {
      {20, 15, true},  {8, 8, true},    {37, 27, true},  {8, 27, true},
      {37, 8, true},   {45, 35, false}, {0, 0, false},   {7, 15, false},
      {38, 15, false}, {20, 7, false},  {20, 28, false}, {7, 8, false},
  };
  for (const auto& hole : holes) {
    GDALFillRaster(coverage, 255, 0);
    unsigned char none = 0;
    ASSERT_EQ(GDALRasterIO(coverage, GF_Write, hole.x, hole.y, 1, 1, &none, 1,
                           1, GDT_Byte, 0, 0),
              CE_None);
    EXPECT_EQ(MarginCovered(warped.get(), target), hole.covered)
        << hole.x << "," << hole.y;
  }

  // A mark at the sheet's top-left pixel.
  unsigned char mark = 7;
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(warped.get(), 1), GF_Write, 8, 8, 1,
                         1, &mark, 1, 1, GDT_Byte, 0, 0),
            CE_None);
  Dataset part = SheetPart(warped.get(), target);
  ASSERT_TRUE(part);
  EXPECT_EQ(GDALGetRasterXSize(part.get()), 30);
  EXPECT_EQ(GDALGetRasterYSize(part.get()), 20);
  unsigned char corner = 0;
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(part.get(), 1), GF_Read, 0, 0, 1, 1,
                         &corner, 1, 1, GDT_Byte, 0, 0),
            CE_None);
  EXPECT_EQ(corner, 7);
  double found[6];
  ASSERT_EQ(GDALGetGeoTransform(part.get(), found), CE_None);
  EXPECT_EQ(std::vector<double>(found, found + 6),
            (std::vector<double>{573000, 25, 0, 4664500, 0, -25}));
  std::array<double, 6> plain = SheetGeoTransform(WithoutMargin(target));
  EXPECT_EQ(std::vector<double>(plain.begin(), plain.end()),
            std::vector<double>(found, found + 6));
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

  // A folder that takes no files (even for root): the system's reason,
  // on one line.
  target.path = "/sys/usq573046640.jpg";
  error = test::ErrorOf(
      [&] { WriteSheetImage(WarpedSheet(target).get(), target); });
  EXPECT_EQ(error,
            "/sys/usq573046640.jpg: cannot write the sheet image: Permission "
            "denied");
}

// Writes PATH, a GeoTIFF of 400 x 300 pixels of 10 m in UTM zone 17N
// from (572000, 4666000) down to (576000, 4663000), one flat colour
// (60, 120, 180); whether it could.
bool WriteFlatSource(const std::string& path) {
  Dataset memory(GDALCreate(GDALGetDriverByName("MEM"), "", 400, 300, 3,
                            GDT_Byte, nullptr));
  double transform[6] = {572000, 10, 0, 4666000, 0, -10};
  GDALSetGeoTransform(memory.get(), transform);
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, 32617);
  GDALSetSpatialRef(memory.get(), srs);
  OSRDestroySpatialReference(srs);
  for (int band = 1; band <= 3; ++band) {
    GDALFillRaster(GDALGetRasterBand(memory.get(), band), 60.0 * band, 0);
  }
  Dataset copy(GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(),
                              memory.get(), FALSE, nullptr, nullptr, nullptr));
  return copy != nullptr;
}

// Sixteen small sheets on eight threads from a GeoTIFF in their UTM zone:
// every one fetched, each image beside its own sidecar and recorded,
// nothing else left.  (Run under ThreadSanitizer too.)
TEST(SheetfetchBatch, ManyJobsFetchEverySheet) {
  test::TempFolder folder;
  const std::string source = folder / "source.tif";
  ASSERT_TRUE(WriteFlatSource(source));
  Batch batch;
  batch.jobs = 8;
  for (int i = 0; i < 16; ++i) {
    SheetTarget target;
    double east = 573000 + 750.0 * (i % 4);
    double north = 4663000 + 500.0 * (i / 4);
    target.name = "usk" + std::to_string(i);
    target.sheet = {target.name + ".jpg", 17,    east,
                    east + 750,           north, north + 500};
    target.path = folder / (target.name + ".jpg");
    target.width = 60;
    target.height = 40;
    target.epsg = 32617;
    target.source = source;
    batch.targets.push_back(target);
  }
  batch.inputs.resize(batch.targets.size());
  batch.up_to_date.assign(batch.targets.size(), false);
  RecordStore records(folder / "records", {});
  batch.records = &records;
  SourceHandle first = OpenSource(source);
  SourceInfo info = DescribeSource(source, first);
  SourcePool pool(source, std::move(first));
  std::ostringstream err;
  Progress progress(err, ProgressStyle::kLines, batch.targets.size());
  std::vector<SheetResult> results = FetchSheets(batch, info, &pool, &progress);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].outcome, Outcome::kFetched)
        << batch.targets[i].name << ": " << results[i].message;
  }
  records.Flush();
  std::set<std::string> entries = test::FolderEntries(folder.path());
  std::set<std::string> expected = {"source.tif", "records"};
  for (const SheetTarget& target : batch.targets) {
    expected.insert(target.name + ".jpg");
    expected.insert(target.name + ".jpg.aux.xml");
  }
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(records.Records().size(), batch.targets.size());
}

// The source's files, which the images are made from: those GDAL lists,
// the same text the chart maker compares (SourceFilesText of the dataset
// alone); a tile service's WMS file, which is opened as its adjusted text
// and of which GDAL lists nothing, all the same; no file for inline XML.
TEST(SheetfetchSource, FilesOfTheSource) {
  test::TempFolder folder;
  const std::string tiff = folder / "source.tif";
  ASSERT_TRUE(WriteFlatSource(tiff));
  SourceHandle handle = OpenSource(tiff);
  std::string files = DescribeSource(tiff, handle).files;
  EXPECT_EQ(files, SourceFilesText(handle.dataset.get()));
  EXPECT_TRUE(files.starts_with(tiff + " ")) << files;

  const std::string xml = std::string(test::kTileServiceXml) + "\n";
  const std::string service = folder / "tiles.xml";
  test::WriteFile(service, xml);
  files = DescribeSource(service, OpenSource(service)).files;
  ASSERT_TRUE(files.starts_with(service + " ")) << files;
  EXPECT_EQ(std::count(files.begin(), files.end(), '\n'), 1) << files;
  // The file edited to read another layer of the same server.
  std::string other = xml;
  other.replace(other.find("${z}"), 4, "${Z}");
  test::WriteFile(service, other);
  EXPECT_NE(DescribeSource(service, OpenSource(service)).files, files);

  EXPECT_EQ(DescribeSource(xml, OpenSource(xml)).files, "");

  // A source inside an archive, which has no identity of its own on disk:
  // the archive's stands for it, and another archive in its place changes
  // the source's files.
  const std::string zip = folder / "a.zip";
  auto write_zip = [&](const std::string& bytes) {
    VSILFILE* file =
        VSIFOpenL(("/vsizip/" + zip + "/source.tif").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(VSIFWriteL(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(VSIFCloseL(file), 0);
  };
  write_zip(test::ReadFile(tiff));
  const std::string inside = "/vsizip/" + zip + "/source.tif";
  files = DescribeSource(inside, OpenSource(inside)).files;
  EXPECT_TRUE(files.starts_with(inside + " " + FileIdentityText(zip))) << files;
  std::remove(zip.c_str());
  write_zip(test::ReadFile(tiff) + std::string(100, '\0'));
  EXPECT_NE(DescribeSource(inside, OpenSource(inside)).files, files);
}

// A sheet of one row of COLUMNS 10 m pixels at WriteFlatSource's eastern
// edge (576000 E), aligned with the source's pixels, of which COVERED lie
// on the source.
SheetTarget EdgeTarget(const std::string& folder, const std::string& name,
                       int columns, int covered) {
  SheetTarget target;
  double west = 576000 - 10.0 * covered;
  target.name = name;
  target.sheet = {name + ".jpg",         17,      west,
                  west + 10.0 * columns, 4664000, 4664010};
  target.path = folder + "/" + name + ".jpg";
  target.width = columns;
  target.height = 1;
  target.epsg = 32617;
  target.source = folder + "/source.tif";
  return target;
}

// A no-imagery marker holds while the rule reads the sheet's own coverage
// as no imagery, and no longer: 5 of 101 columns (4.95 %) stay without
// imagery under a minimum of 5 %, the marker kept as it is (a coverage
// rounded to a tenth, 5.0 %, would be fetched again on every run), and
// 4 of 99 (4.04 %) are to be fetched under 4.02 % (rounded, 4.0 % would
// keep the marker).
TEST(SheetfetchBatch, NoImageryMarkerHoldsTheExactCoverage) {
  test::TempFolder folder;
  ASSERT_TRUE(WriteFlatSource(folder / "source.tif"));
  Batch batch;
  batch.targets = {EdgeTarget(folder.path(), "usk5of101", 101, 5),
                   EdgeTarget(folder.path(), "usk4of99", 99, 4)};
  batch.inputs.resize(2);
  batch.up_to_date.assign(2, false);
  RecordStore records(folder / "records", {});
  batch.records = &records;
  const std::string source = batch.targets[0].source;
  SourceHandle first = OpenSource(source);
  SourceInfo info = DescribeSource(source, first);
  SourcePool pool(source, std::move(first));
  std::ostringstream err;
  auto fetch = [&](double minimum) {
    batch.coverage.minimum_percent = minimum;
    Progress progress(err, ProgressStyle::kLines, batch.targets.size());
    std::vector<SheetResult> made = FetchSheets(batch, info, &pool, &progress);
    MarkNoImagery(batch, &made, &progress);
    return made;
  };

  std::vector<SheetResult> results = fetch(5);
  const double coverages[] = {CoveragePercent(5, 101), CoveragePercent(4, 99)};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].outcome, Outcome::kNoImagery) << results[i].message;
    EXPECT_EQ(results[i].coverage, coverages[i]);
  }
  const struct {
    size_t sheet;
    double minimum;
    bool current;
  } cases[] = {{0, 5, true},
               {0, 4.95, false},
               {1, 5, true},
               {1, 4.05, true},
               {1, 4.02, false}};
  for (const auto& c : cases) {
    CoverageRule rule;
    rule.minimum_percent = c.minimum;
    EXPECT_EQ(HasCurrentNoImagery(batch.targets[c.sheet], batch.inputs[c.sheet],
                                  rule),
              c.current)
        << batch.targets[c.sheet].name << " under " << c.minimum;
  }

  // Run again under 5 %, the first sheet's marker is kept as it is, not
  // made again; under 4.02 % both sheets are made and lose their markers.
  const std::string marker = NoImageryPath(batch.targets[0].path);
  const std::string identity = FileIdentityText(marker);
  results = fetch(5);
  EXPECT_EQ(results[0].outcome, Outcome::kNoImagery);
  EXPECT_EQ(FileIdentityText(marker), identity);
  results = fetch(4.02);
  for (size_t i = 0; i < 2; ++i) {
    const std::string& image = batch.targets[i].path;
    EXPECT_EQ(results[i].outcome, Outcome::kFetched) << results[i].message;
    EXPECT_EQ(access(image.c_str(), F_OK), 0) << image;
    EXPECT_EQ(ReadNoImagery(image), std::nullopt) << image;
  }
}

// A source that would hang GDAL or yield no image is refused, naming the
// key or option that gave it.
TEST(SheetfetchRun, RefusesAFifoOrDeviceAsSource) {
  test::TempFolder root;
  test::MakeFolder(root / "run");
  test::MakeFolder(root / "work");
  test::MakeFifo(root / "fifo.tif");
  test::WriteFile(root / "work/terrafetcher.txt",
                  "usq573046640.jpg = 17 573000 4664499 573749 4664000\n");
  test::WriteFile(root / "skysheet.ini",
                  "ChartType=us\nWorkPath=../work\nImageSource=/dev/zero\n");
  std::ostringstream out, err;
  Options options;
  options.jobs = 1;
  EXPECT_EQ(test::ErrorOf([&] {
              sheetfetch::Run(options, root / "run", out, err, false);
            }),
            "../skysheet.ini: ImageSource: /dev/zero is a device, not a file "
            "or folder the toolkit can read or write");
  test::WriteFile(root / "skysheet.ini", "ChartType=us\nWorkPath=../work\n");
  options.source = "../fifo.tif";
  EXPECT_EQ(test::ErrorOf([&] {
              sheetfetch::Run(options, root / "run", out, err, false);
            }),
            "--source: " + root / "run/../fifo.tif" +
                " is a FIFO, not a file or folder the toolkit can read or "
                "write");
}

TEST(SheetfetchOutside, OneMessageWithTheLikelyCause) {
  const LonLatBox plan = {-80.2, -48.2, -80.1, -48.1};
  const LonLatBox source = {-81, 41, -79, 43};
  const std::string kBoxes =
      ": the plan covers latitude -48.2000 to -48.1000, longitude -80.2000 to "
      "-80.1000, the source latitude 41.0000 to 43.0000, longitude "
      "-81.0000 to -79.0000";
  const struct {
    OutsideFacts facts;
    bool mostly;
    std::string text;
  } cases[] = {
      {{30, 30, Hemisphere::kSouth, {17}, plan, source},
       true,
       "30 of 30 sheets lie outside the image source; the hemisphere (S), "
       "the UTM zone (17) or the region is likely wrong" +
           kBoxes},
      {{3, 5, Hemisphere::kNorth, {17, 18}, plan, source},
       true,
       "3 of 5 sheets lie outside the image source; the hemisphere (N), the "
       "UTM zones (17, 18) or the region is likely wrong" +
           kBoxes},
      // Half or fewer: just how many, no guess at the cause.
      {{2, 4, Hemisphere::kNorth, {17}, plan, source},
       false,
       "2 of 4 sheets lie outside the image source" + kBoxes},
      {{1, 1, Hemisphere::kNorth, {17}, std::nullopt, std::nullopt},
       true,
       "1 of 1 sheet lies outside the image source; the hemisphere (N), the "
       "UTM zone (17) or the region is likely wrong: the plan covers no "
       "latitude and longitude, the source an extent without latitude and "
       "longitude"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MostlyOutside(c.facts), c.mostly) << c.text;
    EXPECT_EQ(OutsideText(c.facts), c.text);
  }
  EXPECT_FALSE(MostlyOutside(OutsideFacts{}));
}

// A project of four "us" sheets in zone 17 and a GeoTIFF that covers only
// the first (573000..573750 E, 4664000..4664500 N): the others lie 27 km
// or more to the east.
class SheetfetchOutsideRun : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeFolder(root_ / "run");
    test::MakeFolder(root_ / "work");
    ASSERT_TRUE(WriteFlatSource(root_ / "source.tif"));
    test::WriteFile(root_ / "work/terrafetcher.txt",
                    "usq573046640.jpg = 17 573000 4664499 573749 4664000\n"
                    "usq600046640.jpg = 17 600000 4664499 600749 4664000\n"
                    "usq600846640.jpg = 17 600750 4664499 601499 4664000\n"
                    "usq601546640.jpg = 17 601500 4664499 602249 4664000\n");
  }

  // Runs sheetfetch quietly with these settings, --strict when STRICT,
  // --shard=SHARD when given; the exit status, or -1 when it threw (then
  // *ERROR holds the message).
  int Fetch(const std::string& hemisphere, bool strict, std::string* error,
            const std::string& shard = "") {
    test::WriteFile(root_ / "skysheet.ini",
                    "ChartType=us\nWorkPath=../work\nImageSource=../source.tif"
                    "\nHemisphere=" +
                        hemisphere + "\n");
    Options options;
    options.jobs = 2;
    options.strict = strict;
    options.shard = shard;
    options.names = names_;
    options.min_coverage = min_coverage_;
    options.chatter = Chatter::kQuiet;
    out_.str("");
    err_.str("");
    *error = test::ErrorOf([&] {
      status_ = sheetfetch::Run(options, root_ / "run", out_, err_, false);
    });
    return error->empty() ? status_ : -1;
  }

  test::TempFolder root_;
  std::ostringstream out_, err_;
  int status_ = -1;
  std::vector<std::string> names_;  // only these sheets, when any
  std::optional<double> min_coverage_;
};

// The rectangles as cs2cs gives the corners: EPSG:32717 573000 4664000 to
// 602250 4664500 lies at latitude -48.173046 to -48.164516, longitude
// -80.018181 to -79.624762; EPSG:32617 572000 4663000 to 576000 4666000 at
// 42.115418 to 42.142812, -80.129042 to -80.080271.
TEST_F(SheetfetchOutsideRun, AWrongHemisphereIsNamedOnce) {
  std::string error;
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict);
    ASSERT_EQ(Fetch("S", strict, &error), -1);
    EXPECT_EQ(error,
              "4 of 4 sheets lie outside the image source; the hemisphere (S), "
              "the UTM zone (17) or the region is likely wrong: the plan "
              "covers latitude -48.1730 to -48.1645, longitude -80.0182 to "
              "-79.6248, the source latitude 42.1154 to 42.1428, longitude "
              "-80.1290 to -80.0803");
    // Not one line per sheet.
    EXPECT_EQ(err_.str(), "");
  }
}

TEST_F(SheetfetchOutsideRun, MostSheetsOutsideGiveOneWarningOrOneError) {
  std::string error;
  ASSERT_EQ(Fetch("N", false, &error), kExitOk) << error << err_.str();
  // cs2cs: EPSG:32617 573000 4664000 to 602250 4664500 lies at latitude
  // 42.121439 to 42.129211, longitude -80.116822 to -79.762927.
  EXPECT_EQ(err_.str(),
            "sheetfetch: warning: 3 of 4 sheets lie outside the image source; "
            "the hemisphere (N), the UTM zone (17) or the region is likely "
            "wrong: the plan covers latitude 42.1214 to 42.1292, longitude "
            "-80.1168 to -79.7629, the source latitude 42.1154 to 42.1428, "
            "longitude -80.1290 to -80.0803\n");
  std::string err = err_.str();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(out_.str().find("Fetched 1, kept 0, no imagery 3, failed 0 of 4"),
            std::string::npos)
      << out_.str();

  // Again, with the markers of the sheets without imagery kept: the same.
  std::string first = err_.str();
  ASSERT_EQ(Fetch("N", false, &error), kExitOk) << error << err_.str();
  EXPECT_EQ(err_.str(), first);
  EXPECT_NE(out_.str().find("Fetched 0, kept 1, no imagery 3, failed 0 of 4"),
            std::string::npos)
      << out_.str();

  // --strict fails each of them; the run says so once, and each failure is
  // kept in the records.
  ASSERT_EQ(Fetch("N", true, &error), kExitError) << error;
  EXPECT_EQ(err_.str().rfind("sheetfetch: error: 3 of 4 sheets lie outside "
                             "the image source; the hemisphere (N)",
                             0),
            0u)
      << err_.str();
  err = err_.str();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(out_.str().find("Failed: usq600046640 usq600846640 usq601546640"),
            std::string::npos)
      << out_.str();
  BuildRecords records = ReadRecordFiles(root_ / "work", kImageRecordStem);
  ASSERT_EQ(records.count("usq600046640"), 1u);
  EXPECT_TRUE(records.at("usq600046640").failed);
  // The markers of the plain run are gone with the failures: gridrun would
  // take a marker for a sheet without imagery, not one that failed.
  for (const char* sheet : {"usq600046640", "usq600846640", "usq601546640"}) {
    EXPECT_EQ(ReadNoImagery(root_ / ("work/" + std::string(sheet) + ".jpg")),
              std::nullopt)
        << sheet;
  }
}

// A source that holds no data for any sheet (here a hemisphere given
// wrong) fails the run before it touches the work folder: the image of an
// earlier run stays, with its sidecar, and gets no no-imagery marker.
TEST_F(SheetfetchOutsideRun, AWrongSourceLeavesEarlierImagesAsTheyWere) {
  std::string error;
  ASSERT_EQ(Fetch("N", false, &error), kExitOk) << error << err_.str();
  const std::string image = root_ / "work/usq573046640.jpg";
  const std::string bytes = test::ReadFile(image);
  const std::string sidecar = test::ReadFile(image + ".aux.xml");
  ASSERT_EQ(Fetch("S", false, &error), -1);
  EXPECT_NE(error.find("4 of 4 sheets lie outside the image source"),
            std::string::npos)
      << error;
  EXPECT_TRUE(test::ReadFile(image) == bytes) << "the image changed";
  EXPECT_TRUE(test::ReadFile(image + ".aux.xml") == sidecar)
      << "the sidecar changed";
  EXPECT_EQ(ReadNoImagery(image), std::nullopt);
}

// Which runs over sheets without data stand, judged by the whole plan:
// sheets with data below the minimum, and a part of the plan (sheets named,
// or a shard) wholly over the sea beside sheets with data, get their
// markers quietly; a part of a plan that lies mostly outside the source
// fails as the whole plan would.
TEST_F(SheetfetchOutsideRun, RunsWithoutDataJudgedByThePlan) {
  // Two sheets inside the source, the second two-thirds covered (its east
  // third past 576000 E), and two 24 km to the east.
  test::WriteFile(root_ / "work/terrafetcher.txt",
                  "usq573046640.jpg = 17 573000 4664499 573749 4664000\n"
                  "usq575546640.jpg = 17 575500 4664499 576249 4664000\n"
                  "usq600046640.jpg = 17 600000 4664499 600749 4664000\n"
                  "usq600846640.jpg = 17 600750 4664499 601499 4664000\n");
  const struct {
    std::vector<std::string> names;
    std::optional<double> minimum;
    std::string hemisphere;
    std::string error;  // the start of the run's error; "" for none
  } cases[] = {
      {{"usq575546640"}, 90, "N", ""},
      {{"usq600046640", "usq600846640"}, {}, "N", ""},
      {{"usq600046640", "usq600846640"}, {}, "S", "4 of 4 sheets lie outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names[0] + " " + c.hemisphere);
    names_ = c.names;
    min_coverage_ = c.minimum;
    std::string error;
    int status = Fetch(c.hemisphere, false, &error);
    if (c.error.empty()) {
      EXPECT_EQ(status, kExitOk) << error;
      EXPECT_EQ(err_.str(), "");
      for (const std::string& name : c.names) {
        EXPECT_NE(ReadNoImagery(root_ / ("work/" + name + ".jpg")),
                  std::nullopt)
            << name;
      }
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

// The temporary files a run killed with SIGKILL left: the next run removes
// those of its own files (each sheet's image, sidecar and no-imagery
// marker, its record file), and keeps another shard's, which may be
// running on another machine, and what is not sheetfetch's.
TEST_F(SheetfetchOutsideRun, StrayTemporariesOfItsOwnFilesAreRemoved) {
  const std::string dead =
      "." + std::to_string(test::EndedProcessId()) + "-0.tmp";
  const std::vector<std::string> sheets = {"usq573046640", "usq600046640",
                                           "usq600846640", "usq601546640"};
  auto stray = [&](const std::string& target) {
    return root_ / ("work/." + target + dead);
  };
  std::vector<std::string> strays = {
      stray(".sheetfetch.1-of-2.records"), stray(".sheetfetch.2-of-2.records"),
      stray(".sheetfetch.records"), stray("terrafetcher.txt")};
  for (const std::string& sheet : sheets) {
    for (const char* file : {".jpg", ".jpg.aux.xml", ".jpg.noimagery"}) {
      strays.push_back(stray(sheet + file));
    }
  }
  for (const std::string& path : strays) test::WriteFile(path, "half\n");

  std::string error;
  ASSERT_EQ(Fetch("N", false, &error, "1/2"), kExitOk) << error << err_.str();
  // The sheets of shard 1 got an image or a no-imagery marker.
  std::set<std::string> ours;
  for (const std::string& sheet : sheets) {
    if (access((root_ / ("work/" + sheet + ".jpg")).c_str(), F_OK) == 0 ||
        access((root_ / ("work/" + sheet + ".jpg.noimagery")).c_str(), F_OK) ==
            0) {
      ours.insert(sheet);
    }
  }
  ASSERT_EQ(ours.size(), 2u);
  for (const std::string& path : strays) {
    bool own = path == stray(".sheetfetch.1-of-2.records");
    for (const std::string& sheet : ours) {
      own = own || path.find("/." + sheet + ".") != std::string::npos;
    }
    EXPECT_EQ(access(path.c_str(), F_OK) != 0, own) << path;
  }

  // The whole plan's run removes every one of its sheets' files and its
  // own record file; the shards' records and the tile list's stay.
  ASSERT_EQ(Fetch("N", false, &error), kExitOk) << error << err_.str();
  for (const std::string& path : strays) {
    bool kept = path == stray(".sheetfetch.2-of-2.records") ||
                path == stray("terrafetcher.txt");
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, kept) << path;
  }
}

// One batch at a time on a work folder: a run, or a shard, started while
// another run fetches into the folder stops before it touches a file,
// naming the other; --status only reads and still answers.
TEST_F(SheetfetchOutsideRun, OneBatchAtATimeOnTheWorkFolder) {
  const std::string work = root_ / "work";
  const std::string stray = work + "/.usq573046640.jpg." +
                            std::to_string(test::EndedProcessId()) + "-0.tmp";
  test::WriteFile(stray, "half\n");
  // The work folder as the settings name it from the run folder.
  const std::string busy =
      root_ / "run/../work" + std::string(": another sheetfetch (process ") +
      std::to_string(getpid()) + ") is fetching images in this folder";
  std::string error;
  {
    BatchLock other(work, "", {"sheetfetch", "fetching images", "work folder"});
    for (const std::string shard : {"", "1/2"}) {
      EXPECT_EQ(Fetch("N", false, &error, shard), -1) << shard;
      EXPECT_EQ(error, busy + "; wait for it to end or stop it") << shard;
    }
    EXPECT_TRUE(test::FileExists(stray));
    Options options;
    options.status = true;
    EXPECT_EQ(sheetfetch::Run(options, root_ / "run", out_, err_, false),
              kExitError);
    EXPECT_EQ(out_.str().rfind("4 sheets: 0 up to date", 0), 0u) << out_.str();
  }
  ASSERT_EQ(Fetch("N", false, &error), kExitOk) << error << err_.str();
  EXPECT_FALSE(test::FileExists(stray));
  EXPECT_FALSE(test::FileExists(work + "/.sheetfetch.lock"));
}

}  // namespace
}  // namespace chartkit::sheetfetch
