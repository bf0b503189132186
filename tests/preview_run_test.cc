// End-to-end tests of gridplan --preview: the built program run in
// temporary folder layouts, its output lines, its two files, and that the
// planner's own outputs are never touched.
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "tests/gridplan_fixture.h"
#include "tests/preview_xml.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr char kReport[] =
    "r_file=../work/TerraFetcherRegion.txt\n"
    "tf_file=../work/terrafetcher.txt\n"
    "Region    =17\n"
    "Left      =573000\n"
    "Bottom    =4666500\n"
    "Right     =576000\n"
    "Top       =4664000\n";

// WorkPath is ../work; its region file gives 30 sheets in zone 17 unless a
// test writes another region number.
class PreviewRunTest : public test::GridplanFixture {
 protected:
  void SetUp() override {
    GridplanFixture::SetUp();
    WriteSettings("ChartType=us WorkPath=../work ChartPath=../charts\n");
    WriteRegion("17");
  }

  void WriteRegion(const std::string& number) {
    WriteFile(root_ / "work/TerraFetcherRegion.txt",
              "UTM zone " + number + "\n573112 4666087\n" +
                  "datum WGS84 hemisphere N\n575394 4664126\n");
  }
};

TEST_F(PreviewRunTest, WritesBothFilesAndLeavesThePlanAlone) {
  // The outputs of an earlier planner run, which a preview must not touch.
  WriteFile(root_ / "work/terrafetcher.txt", "earlier tile list\n", 0640);
  WriteFile(root_ / "runall.sh", "earlier batch script\n", 0750);
  struct stat before;
  ASSERT_EQ(stat((root_ / "work/terrafetcher.txt").c_str(), &before), 0);

  test::RunResult result = Run({"--preview"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, std::string(kReport) +
                            "Preview of 30 charts, 10 wholly outside the "
                            "region, written to "
                            "../work/gridplan-preview.svg and "
                            "../work/gridplan-preview.geojson\n");

  EXPECT_EQ(ReadFile(root_ / "work/terrafetcher.txt"), "earlier tile list\n");
  EXPECT_EQ(ReadFile(root_ / "runall.sh"), "earlier batch script\n");
  EXPECT_EQ(test::FileMode(root_ / "runall.sh"), 0750);
  struct stat after;
  ASSERT_EQ(stat((root_ / "work/terrafetcher.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // No temporary file left behind.
  EXPECT_EQ(test::FolderEntries(root_ / "work"),
            (std::set<std::string>{"TerraFetcherRegion.txt", "terrafetcher.txt",
                                   "gridplan-preview.svg",
                                   "gridplan-preview.geojson"}));
  EXPECT_EQ(
      test::FolderEntries(root_.path()),
      (std::set<std::string>{"skysheet.ini", "runall.sh", "run", "work"}));

  test::XmlDocument svg =
      test::ParseXml(ReadFile(root_ / "work/gridplan-preview.svg"));
  EXPECT_TRUE(svg.well_formed) << svg.error;
  nlohmann::json geojson =
      nlohmann::json::parse(ReadFile(root_ / "work/gridplan-preview.geojson"));
  EXPECT_EQ(geojson["features"].size(), 31u);
}

TEST_F(PreviewRunTest, AbsoluteWorkPath) {
  WriteSettings("ChartType=us WorkPath=" + root_.path() + "/work\n");
  test::RunResult result = Run({"--preview"});
  EXPECT_EQ(result.status, 0) << result.err;
  std::string work = root_.path() + "/work";
  EXPECT_TRUE(
      result.out.ends_with("\nPreview of 30 charts, 10 wholly outside "
                           "the region, written to " +
                           work + "/gridplan-preview.svg and " + work +
                           "/gridplan-preview.geojson\n"))
      << result.out;
  EXPECT_TRUE(test::FileExists(work + "/gridplan-preview.geojson"));
  EXPECT_FALSE(test::FileExists(work + "/terrafetcher.txt"));
  EXPECT_FALSE(test::FileExists(root_ / "runall.sh"));
}

TEST_F(PreviewRunTest, RegionNumberThatIsNoUtmZone) {
  // Without a zone there is no GeoJSON; one of an earlier run is removed
  // so that it does not stand beside a picture of another grid.
  struct Case {
    const char* number;
    bool earlier_geojson;
  };
  const Case kCases[] = {
      {"61", false}, {"0", true}, {"017", false}, {"North", true}};
  for (const Case& c : kCases) {
    if (c.earlier_geojson) {
      WriteRegion("17");
      ASSERT_EQ(Run({"--preview"}).status, 0);
      ASSERT_TRUE(test::FileExists(root_ / "work/gridplan-preview.geojson"));
    }
    WriteRegion(c.number);
    test::RunResult result = Run({"--preview"});
    EXPECT_EQ(result.status, 0) << c.number << ": " << result.err;
    EXPECT_EQ(result.err,
              std::string("gridplan: warning: region number '") + c.number +
                  "' is no UTM zone from 1 to 60; "
                  "../work/gridplan-preview.geojson is not written" +
                  (c.earlier_geojson ? " and the older one was removed" : "") +
                  "\n");
    EXPECT_TRUE(result.out.ends_with(
        "\nPreview of 30 charts, 10 wholly outside the region, written to "
        "../work/gridplan-preview.svg\n"))
        << result.out;
    EXPECT_TRUE(test::FileExists(root_ / "work/gridplan-preview.svg"));
    EXPECT_FALSE(test::FileExists(root_ / "work/gridplan-preview.geojson"));
  }
}

TEST_F(PreviewRunTest, SouthernHemisphere) {
  // The same numbers in zone 17 south: 4664000 m north of the false
  // northing's origin, about 48 degrees south of the equator.
  WriteSettings("ChartType=us WorkPath=../work Hemisphere=S\n");
  test::RunResult result = Run({"--preview"});
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json geojson =
      nlohmann::json::parse(ReadFile(root_ / "work/gridplan-preview.geojson"));
  const nlohmann::json& corner =
      geojson["features"][1]["geometry"]["coordinates"][0][0];
  EXPECT_NEAR(corner[1].get<double>(), -48.0, 0.5) << corner;
  EXPECT_NEAR(corner[0].get<double>(), -80.0, 0.5) << corner;
  test::XmlDocument svg =
      test::ParseXml(ReadFile(root_ / "work/gridplan-preview.svg"));
  ASSERT_TRUE(svg.well_formed) << svg.error;
  ASSERT_GT(svg.elements.size(), 1u);
  EXPECT_EQ(svg.elements[1].name, "title");
  EXPECT_EQ(svg.elements[1].text, "UTM zone 17S, chart type us");
}

TEST_F(PreviewRunTest, FailuresLeaveEarlierPreviewsAsTheyWere) {
  struct Case {
    const char* what;
    std::string settings;
    int64_t file_size_limit;
    const char* message;
    std::vector<std::string> environment = {};
  };
  // PROJ without its data fails before either file is opened.
  test::TempFolder no_proj_data;
  const Case kCases[] = {
      {"bad chart type", "ChartType=xx WorkPath=../work\n", -1,
       "gridplan: error: ../skysheet.ini: ChartType 'xx'"},
      {"missing region file", "ChartType=us WorkPath=../elsewhere\n", -1,
       "gridplan: error: ../elsewhere/TerraFetcherRegion.txt"},
      {"bad hemisphere", "ChartType=us WorkPath=../work Hemisphere=south\n", -1,
       "gridplan: error: ../skysheet.ini: Hemisphere 'south' is neither N "
       "nor S\n"},
      // The GeoJSON (about 11.5 KB) fits, the picture (about 11.9 KB) does
      // not: neither replaces its earlier file.
      {"SVG write fails", "ChartType=us WorkPath=../work\n", 11600,
       "gridplan: error: ../work/gridplan-preview.svg"},
      {"PROJ without its data",
       "ChartType=us WorkPath=../work\n",
       -1,
       "gridplan: error: PROJ cannot transform EPSG:32617 to EPSG:4326: ",
       {"PROJ_DATA=" + no_proj_data.path(), "PROJ_LIB=" + no_proj_data.path()}},
  };
  for (const Case& c : kCases) {
    WriteSettings(c.settings);
    WriteFile(root_ / "work/gridplan-preview.svg", "earlier picture\n");
    WriteFile(root_ / "work/gridplan-preview.geojson", "earlier sheets\n");
    test::RunOptions options;
    options.file_size_limit = c.file_size_limit;
    options.environment = c.environment;
    test::RunResult result = Run({"--preview"}, options);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_TRUE(result.err.starts_with(c.message))
        << c.what << ": " << result.err;
    EXPECT_EQ(ReadFile(root_ / "work/gridplan-preview.svg"),
              "earlier picture\n")
        << c.what;
    EXPECT_EQ(ReadFile(root_ / "work/gridplan-preview.geojson"),
              "earlier sheets\n")
        << c.what;
    EXPECT_EQ(
        test::FolderEntries(root_ / "work"),
        (std::set<std::string>{"TerraFetcherRegion.txt", "gridplan-preview.svg",
                               "gridplan-preview.geojson"}))
        << c.what;
  }
}

TEST_F(PreviewRunTest, PreviewIsTheOnlyExtraOption) {
  EXPECT_NE(Run({"--help"}).out.find("--preview"), std::string::npos);
  EXPECT_EQ(Run({"--preview", "--preview"}).status, 2);
  EXPECT_EQ(Run({"--preview=1"}).status, 2);
  EXPECT_FALSE(test::FileExists(root_ / "work/gridplan-preview.svg"));
}

}  // namespace
}  // namespace chartkit
