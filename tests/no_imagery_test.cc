// The no-imagery marker: written and read back with its exact coverage,
// refused when it is anything else, and PlainDecimal, which reads its
// coverage.
#include "common/no_imagery.h"

#include "common/number_text.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

TEST(NoImagery, WrittenReadAndRemoved) {
  test::TempFolder folder;
  std::string image = folder / "psq5704662.jpg";
  EXPECT_EQ(ReadNoImagery(image), std::nullopt);
  // A source name may hold anything, inline XML's line ends included.
  NoImagery record = {0.4, "<GDAL_WMS>\n<a>c:\\tiles\\n</a>"};
  WriteNoImagery(image, record);
  EXPECT_EQ(test::FolderEntries(folder.path()),
            (std::set<std::string>{"psq5704662.jpg.noimagery"}));
  EXPECT_EQ(test::ReadFile(NoImageryPath(image)),
            "chartkit no imagery\ncoverage 0.4\n"
            "source <GDAL_WMS>\\n<a>c:\\\\tiles\\\\n</a>\n");
  EXPECT_EQ(ReadNoImagery(image), record);
  RemoveNoImagery(image);
  RemoveNoImagery(image);  // none is no error
  EXPECT_TRUE(test::FolderEntries(folder.path()).empty());
}

// The coverage is written exactly: a marker is judged against the
// minimum as the sheet itself is, so 4.96 % must not read back as 5 %.
// Markers written with a tenth are still read.
TEST(NoImagery, CoverageReadsBackExactly) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {100, "100"},
      {4.96, "4.96"},
      {4.04, "4.04"},
      {5.0 / 101 * 100, "4.9504950495049505"},
      {100.0 / 6000000, "0.000016666666666666667"},
  };
  for (const auto& [percent, written] : cases) {
    NoImagery record = {percent, "tiles.xml 0123"};
    std::string text = NoImageryText(record);
    EXPECT_EQ(text, std::string("chartkit no imagery\ncoverage ") + written +
                        "\nsource tiles.xml 0123\n");
    EXPECT_EQ(ParseNoImagery(text), record) << text;
  }
  EXPECT_EQ(ParseNoImagery("chartkit no imagery\ncoverage 5.0\nsource a\n"),
            (NoImagery{5, "a"}));
}

TEST(NoImagery, OtherTextIsNoMarker) {
  const char* cases[] = {
      "",
      "chartkit no imagery\ncoverage 0.0\n",
      "chartkit no imagery\ncoverage 0.0\nsource a\nmore\n",
      "chartkit no imagery\ncoverage x\nsource a\n",
      "chartkit no imagery\ncoverage 101\nsource a\n",
      "chartkit no imagery\ncoverage 0.0\nsource a\\q\n",
      "chartkit no imagery\ncoverage 0.0\nsource a",
      "no imagery\ncoverage 0.0\nsource a\n",
  };
  for (const char* text : cases) {
    EXPECT_EQ(ParseNoImagery(text), std::nullopt) << text;
  }
  EXPECT_EQ(ParseNoImagery("chartkit no imagery\ncoverage 2.5\nsource \n"),
            (NoImagery{2.5, ""}));
}

TEST(NumberText, PlainDecimal) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"12", 12},
      {"-0.5", -0.5},
      {"7.25", 7.25},
      {".5", 0.5},
      {"5.", 5},
      {"", std::nullopt},
      {".", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"+1", std::nullopt},
      {"0x10", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(PlainDecimal(text), value) << text;
  }
}

}  // namespace
}  // namespace chartkit
