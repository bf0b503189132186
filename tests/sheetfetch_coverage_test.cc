// How much of a sheet has data and what is made of a sheet covered in
// part: the fill colour, the rule from settings and options, the verdicts,
// the painting of the uncovered part, and the recorded coverage that
// decides whether an image made before still suits the rule.
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "common/error.h"
#include "common/program.h"
#include "gdal.h"
#include "gtest/gtest.h"
#include "ogr_srs_api.h"
#include "sheetfetch/coverage.h"
#include "sheetfetch/options.h"
#include "sheetfetch/run.h"
#include "sheetfetch/source.h"
#include "tests/test_support.h"

namespace chartkit::sheetfetch {
namespace {

TEST(SheetfetchCoverage, FillColourText) {
  EXPECT_EQ(ParseFillColour("#FFFFFF"), (FillRgb{255, 255, 255}));
  EXPECT_EQ(ParseFillColour("#0a1B2c"), (FillRgb{10, 27, 44}));
  for (const char* bad : {"", "#", "FFFFFF", "#FFFFF", "#FFFFFFF", "#GGGGGG",
                          " #FFFFFF", "white"}) {
    EXPECT_EQ(ParseFillColour(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(FillColourText({10, 27, 44}), "#0A1B2C");
}

// The rule as an image's record keeps it, and its fill colour read back by
// the chart maker; the text is part of every record, so it must not change.
TEST(SheetfetchCoverage, RuleTextGivesItsFillBack) {
  CoverageRule rule;
  EXPECT_EQ(CoverageRuleText(rule), "fill #FFFFFF minimum 0.0 %");
  rule = {{10, 27, 44}, 45.36, true};
  EXPECT_EQ(CoverageRuleText(rule), "fill #0A1B2C minimum 45.36 % strict");
  EXPECT_EQ(FillOfCoverageRuleText(CoverageRuleText(rule)), rule.fill);
  for (const char* bad : {"", "fill", "fill #0A1B2C", "fill #0A1B2Cminimum",
                          "fill #0A1B2G minimum 0 %", "colour #0A1B2C x"}) {
    EXPECT_EQ(FillOfCoverageRuleText(bad), std::nullopt) << bad;
  }
}

// The minimum is written exactly, so that a change of it within a tenth is
// a change of the images' inputs; but a whole tenth, as a user gives it,
// keeps the text the records of images already made hold: "D.D %", and
// "100 %".
TEST(SheetfetchCoverage, RuleTextHoldsTheExactMinimum) {
  const std::pair<const char*, const char*> odd[] = {
      {"4.02", "4.02 %"},   {"4.05", "4.05 %"},     {"4.099", "4.099 %"},
      {"0.05", "0.05 %"},   {"99.99", "99.99 %"},   {"12.25", "12.25 %"},
      {"0.001", "0.001 %"}, {"33.333", "33.333 %"},
  };
  for (const auto& [given, text] : odd) {
    CoverageRule rule;
    rule.minimum_percent = *ParsePercent(given);
    EXPECT_EQ(CoverageRuleText(rule),
              std::string("fill #FFFFFF minimum ") + text)
        << given;
  }
  for (int tenths = 0; tenths <= 1000; ++tenths) {
    std::string given =
        std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    std::string text = tenths == 1000 ? "100" : given;
    CoverageRule rule;
    rule.minimum_percent = *ParsePercent(given);
    EXPECT_EQ(CoverageRuleText(rule), "fill #FFFFFF minimum " + text + " %")
        << given;
  }
}

TEST(SheetfetchCoverage, Verdicts) {
  CoverageRule plain;
  CoverageRule minimum;
  minimum.minimum_percent = 10;
  CoverageRule strict;
  strict.strict = true;
  const struct {
    size_t covered;
    const CoverageRule& rule;
    CoverageVerdict verdict;
  } cases[] = {
      {1000, plain, CoverageVerdict::kMake},
      {1, plain, CoverageVerdict::kMake},
      {0, plain, CoverageVerdict::kNoImagery},
      {100, minimum, CoverageVerdict::kMake},
      {99, minimum, CoverageVerdict::kNoImagery},
      {0, minimum, CoverageVerdict::kNoImagery},
      {1000, strict, CoverageVerdict::kMake},
      {999, strict, CoverageVerdict::kRefuse},
      {0, strict, CoverageVerdict::kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeCoverage(c.covered, 1000, c.rule), c.verdict) << c.covered;
  }
  const std::pair<double, const char*> texts[] = {
      {100, "100 %"},    {CoveragePercent(5999999, 6000000), "99.9 %"},
      {45.36, "45.3 %"}, {CoveragePercent(1, 6000000), "0.1 %"},
      {0, "0.0 %"},
  };
  for (const auto& [percent, text] : texts) {
    EXPECT_EQ(CoverageText(percent), text) << percent;
  }
}

TEST(SheetfetchCoverage, RuleFromSettingsAndOptions) {
  Settings settings;
  CoverageRule rule = MakeCoverageRule(settings, "", std::nullopt, false);
  EXPECT_EQ(rule.fill, (FillRgb{255, 255, 255}));
  EXPECT_EQ(rule.minimum_percent, 0);
  EXPECT_FALSE(rule.strict);
  settings.FillColour = "#102030";
  settings.MinCoverage = "5";
  settings.StrictCoverage = "1";
  rule = MakeCoverageRule(settings, "", std::nullopt, false);
  EXPECT_EQ(rule.fill, (FillRgb{16, 32, 48}));
  EXPECT_EQ(rule.minimum_percent, 5);
  EXPECT_TRUE(rule.strict);
  // The options win over the keys.
  rule = MakeCoverageRule(settings, "#000000", 0.5, false);
  EXPECT_EQ(rule.fill, (FillRgb{0, 0, 0}));
  EXPECT_EQ(rule.minimum_percent, 0.5);
  settings.StrictCoverage = "0";
  EXPECT_TRUE(MakeCoverageRule(settings, "", std::nullopt, true).strict);

  const struct {
    std::string Settings::*key;
    const char* value;
    const char* message;
  } bad[] = {
      {&Settings::FillColour, "#FFF",
       "../skysheet.ini: FillColour '#FFF' is not a colour #RRGGBB"},
      {&Settings::MinCoverage, "x",
       "../skysheet.ini: MinCoverage 'x' is not a percentage from 0 to 100"},
      {&Settings::StrictCoverage, "yes",
       "../skysheet.ini: StrictCoverage 'yes' is not 0 or 1"},
  };
  for (const auto& c : bad) {
    Settings wrong;
    wrong.*c.key = c.value;
    EXPECT_EQ(test::ErrorOf(
                  [&] { MakeCoverageRule(wrong, "", std::nullopt, false); }),
              c.message);
  }
}

SheetTarget SmallTarget(const std::string& path) {
  SheetTarget target;
  target.sheet = {"usq573046640.jpg", 17, 573000, 573750, 4664000, 4664500};
  target.name = "usq573046640";
  target.path = path;
  target.width = 4;
  target.height = 2;
  target.epsg = 32617;
  target.source = "mosaic.tif";
  return target;
}

// A warped sheet of TARGET's size: red 200, green 100, blue 0 where
// covered, black elsewhere (as the warper leaves it), and ALPHA.
Dataset Warped(const SheetTarget& target,
               const std::vector<unsigned char>& alpha) {
  Dataset dataset(GDALCreate(GDALGetDriverByName("MEM"), "", target.width,
                             target.height, 4, GDT_Byte, nullptr));
  std::array<double, 6> transform = SheetGeoTransform(target);
  GDALSetGeoTransform(dataset.get(), transform.data());
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, target.epsg);
  GDALSetSpatialRef(dataset.get(), srs);
  OSRDestroySpatialReference(srs);
  const unsigned char colour[3] = {200, 100, 0};
  for (int band = 1; band <= 3; ++band) {
    std::vector<unsigned char> values(alpha.size());
    for (size_t i = 0; i < alpha.size(); ++i) {
      values[i] = alpha[i] == 0 ? 0 : colour[band - 1];
    }
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), band), GF_Write, 0,
                           0, target.width, target.height, values.data(),
                           target.width, target.height, GDT_Byte, 0, 0),
              CE_None);
  }
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), 4), GF_Write, 0, 0,
                         target.width, target.height,
                         const_cast<unsigned char*>(alpha.data()), target.width,
                         target.height, GDT_Byte, 0, 0),
            CE_None);
  return dataset;
}

std::vector<unsigned char> Band(void* dataset, int band, int width,
                                int height) {
  std::vector<unsigned char> values(static_cast<size_t>(width * height));
  EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, band), GF_Read, 0, 0, width,
                         height, values.data(), width, height, GDT_Byte, 0, 0),
            CE_None);
  return values;
}

TEST(SheetfetchCoverage, UncoveredPartFilled) {
  SheetTarget target = SmallTarget("unused.jpg");
  // Covered, uncovered, half covered at the kernel's edge, barely.
  Dataset warped = Warped(target, {255, 0, 128, 127, 255, 255, 0, 0});
  EXPECT_EQ(FillUncovered(warped.get(), target, FillRgb{10, 20, 250}), 4u);
  EXPECT_EQ(Band(warped.get(), 1, 4, 2),
            (std::vector<unsigned char>{200, 10, 105, 105, 200, 200, 10, 10}));
  EXPECT_EQ(Band(warped.get(), 3, 4, 2),
            (std::vector<unsigned char>{0, 250, 125, 125, 0, 0, 250, 250}));
  // A wholly covered sheet is left as the warper made it.
  Dataset whole = Warped(target, std::vector<unsigned char>(8, 255));
  EXPECT_EQ(FillUncovered(whole.get(), target, FillRgb{}), 8u);
  EXPECT_EQ(Band(whole.get(), 2, 4, 2), std::vector<unsigned char>(8, 100));
}

TEST(SheetfetchCoverage, MadeInPartThenSuitsTheRuleOrNot) {
  test::TempFolder folder;
  SheetTarget target = SmallTarget(folder / "usq573046640.jpg");
  Dataset warped = Warped(target, {255, 0, 255, 255, 255, 255, 0, 0});
  size_t covered = FillUncovered(warped.get(), target, FillRgb{});
  RecordCoverage(warped.get(), covered, 8, FillRgb{});
  WriteSheetImage(warped.get(), target);

  CoverageRule plain;
  CoverageRule other_fill;
  other_fill.fill = FillRgb{0, 0, 0};
  CoverageRule higher;
  higher.minimum_percent = 70;
  CoverageRule strict;
  strict.strict = true;
  const std::pair<const CoverageRule*, bool> cases[] = {
      {&plain, true}, {&other_fill, false}, {&higher, false}, {&strict, false}};
  for (const auto& [rule, suits] : cases) {
    double percent = 0;
    EXPECT_EQ(ImageSuitsRule(target, *rule, &percent), suits);
    EXPECT_EQ(percent, 62.5);
  }

  // A wholly covered image records nothing and suits every rule.
  Dataset whole = Warped(target, std::vector<unsigned char>(8, 255));
  RecordCoverage(whole.get(), 8, 8, FillRgb{});
  WriteSheetImage(whole.get(), target);
  double percent = 0;
  EXPECT_TRUE(ImageSuitsRule(target, strict, &percent));
  EXPECT_EQ(percent, 100);
}

// The coverage is recorded exactly and judged again on that number: an
// image of 2 covered pixels of 6,000,000 (0.0000333 %) suits the rule, and
// so does one just at a minimum given in more than four decimals.  The
// four decimals older sidecars hold may be rounded: such an image is
// taken at the highest coverage its text may stand for, so that images
// made before stay up to date.
TEST(SheetfetchCoverage, RecordedCoverageJudgedExactly) {
  test::TempFolder folder;
  SheetTarget target = SmallTarget(folder / "usq573046640.jpg");
  const double tiny = CoveragePercent(2, 6000000);
  const double four_of_99 = CoveragePercent(4, 99);
  const struct {
    size_t covered, total;  // recorded by RecordCoverage, or
    const char* text;       // the item as an older sidecar holds it
    double minimum;
    bool suits;
    double percent;
  } cases[] = {
      {2, 6000000, nullptr, 0, true, tiny},
      {2, 6000000, nullptr, tiny, true, tiny},
      {2, 6000000, nullptr, std::nextafter(tiny, 1.0), false, tiny},
      {4, 99, nullptr, four_of_99, true, four_of_99},
      {4, 99, nullptr, 4.0404040405, false, four_of_99},
      {0, 0, "0.0000", 0, true, 0.00005},
      {0, 0, "0.0000", 0.00003, true, 0.00005},
      {0, 0, "4.0404", 4.04040404, true, 4.04045},
      {0, 0, "4.0404", 4.0405, false, 4.04045},
      {0, 0, "100.0000", 0, true, std::nextafter(100.0, 0.0)},
      // Not four decimals: exact.
      {0, 0, "4.04", 4.0400001, false, 4.04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? std::to_string(c.covered) : c.text);
    Dataset warped = Warped(target, {255, 0, 255, 255, 255, 255, 0, 0});
    if (c.text == nullptr) {
      RecordCoverage(warped.get(), c.covered, c.total, FillRgb{});
    } else {
      RecordCoverage(warped.get(), 1, 2, FillRgb{});
      GDALSetMetadataItem(warped.get(), kCoverageItem, c.text, nullptr);
    }
    WriteSheetImage(warped.get(), target);
    CoverageRule rule;
    rule.minimum_percent = c.minimum;
    double percent = -1;
    EXPECT_EQ(ImageSuitsRule(target, rule, &percent), c.suits);
    EXPECT_NEAR(percent, c.percent, 1e-12);
  }
}

// A "us" sheet (3000 x 2000 pixels of 0.25 m) of which a GeoTIFF of two
// such pixels, on the sheet's pixel grid, covers two: fetched once, then
// kept on the next run, and --status calls it up to date as the run does.
TEST(SheetfetchCoverage, ImageOfAFewPixelsIsKept) {
  test::TempFolder root;
  test::MakeFolder(root / "run");
  test::MakeFolder(root / "work");
  test::WriteFile(root / "work/terrafetcher.txt",
                  "usq573046640.jpg = 17 573000 4664499 573749 4664000\n");
  test::WriteFile(root / "skysheet.ini",
                  "ChartType=us\nWorkPath=../work\nImageSource=../two.tif\n");
  {
    Dataset memory(
        GDALCreate(GDALGetDriverByName("MEM"), "", 2, 1, 3, GDT_Byte, nullptr));
    double transform[6] = {573100, 0.25, 0, 4664300, 0, -0.25};
    GDALSetGeoTransform(memory.get(), transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32617);
    GDALSetSpatialRef(memory.get(), srs);
    OSRDestroySpatialReference(srs);
    const std::string path = root / "two.tif";
    ASSERT_TRUE(Dataset(GDALCreateCopy(GDALGetDriverByName("GTiff"),
                                       path.c_str(), memory.get(), FALSE,
                                       nullptr, nullptr, nullptr)));
  }
  auto run = [&](bool status) {
    Options options;
    options.jobs = 1;
    options.status = status;
    options.chatter = Chatter::kQuiet;
    std::ostringstream out, err;
    int exit_status = -1;
    std::string error = test::ErrorOf([&] {
      exit_status = sheetfetch::Run(options, root / "run", out, err, false);
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(exit_status, kExitOk) << out.str() << err.str();
    return out.str();
  };
  std::string out = run(false);
  EXPECT_NE(out.find("Fetched 1, kept 0, failed 0 of 1 sheets"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Partly covered: usq573046640 0.1 %"), std::string::npos)
      << out;
  {
    const std::string image = root / "work/usq573046640.jpg";
    Dataset fetched(GDALOpen(image.c_str(), GA_ReadOnly));
    ASSERT_TRUE(fetched);
    const char* item =
        GDALGetMetadataItem(fetched.get(), kCoverageItem, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ParsePercent(item), CoveragePercent(2, 6000000)) << item;
  }
  out = run(true);
  EXPECT_EQ(out.rfind("1 sheet: 1 up to date", 0), 0u) << out;
  out = run(false);
  EXPECT_NE(out.find("Fetched 0, kept 1, failed 0 of 1 sheets"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace chartkit::sheetfetch
