// The chart writer: exact bytes of coded rows, and whole charts read back
// through GDAL's BSB reader, gdalinfo and a failing disk.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "gtest/gtest.h"
#include "kapmake/bsb_writer.h"
#include "kapmake/chart_header.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

TEST(ColourDepthTest, SmallestDepthLeavingIndexZeroUnused) {
  const std::pair<size_t, int> cases[] = {{1, 1},  {2, 2},  {3, 2},  {4, 3},
                                          {7, 3},  {8, 4},  {15, 4}, {16, 5},
                                          {63, 6}, {64, 7}, {127, 7}};
  for (auto [colours, depth] : cases) {
    EXPECT_EQ(ColourDepth(colours), depth) << colours << " colours";
  }
}

TEST(AppendRowTest, CodesRowNumberRunsAndEnd) {
  struct Case {
    const char* name;
    int row;
    std::vector<uint8_t> indices;
    int depth;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"one pixel", 1, {5}, 7, {0x01, 0x05, 0x00}},
      // Depth 7 leaves no length bits in the first byte.
      {"run of three at depth 7", 1, {1, 1, 1}, 7, {0x01, 0x81, 0x02, 0x00}},
      {"two runs at depth 4", 1, {3, 3, 9}, 4, {0x01, 0x19, 0x48, 0x00}},
      // Row 200 needs two bytes; a run of 100 overflows depth 1's six bits.
      {"row 200, run of 100 at depth 1",
       200,
       std::vector<uint8_t>(100, 1),
       1,
       {0x81, 0x48, 0xC0, 0x63, 0x00}},
      {"run of 20000 at depth 2",
       1,
       std::vector<uint8_t>(20000, 3),
       2,
       {0x01, 0xE1, 0x9C, 0x1F, 0x00}},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendRow(c.row, c.indices.data(), static_cast<int>(c.indices.size()),
              c.depth, &out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.bytes) << c.name;
  }
}

// A chart image of WIDTH x HEIGHT with COLOURS palette colours whose rows
// mix runs of RUN pixels on average with single pixels.
PaletteImage TestImage(int width, int height, size_t colours, int run,
                       uint32_t seed) {
  std::mt19937 random(seed);
  PaletteImage image;
  image.width = width;
  image.height = height;
  for (size_t i = 0; i < colours; ++i) {
    image.palette.push_back({static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random()),
                             static_cast<uint8_t>(random())});
  }
  std::uniform_int_distribution<int> index(1, static_cast<int>(colours));
  std::uniform_int_distribution<int> length(1, 2 * run);
  while (image.indices.size() < image.pixel_count()) {
    uint8_t value = static_cast<uint8_t>(index(random));
    size_t count = static_cast<size_t>(length(random));
    for (size_t i = 0; i < count && image.indices.size() < image.pixel_count();
         ++i) {
      image.indices.push_back(value);
    }
  }
  return image;
}

std::vector<std::string> HeaderLines(int width, int height) {
  LatLonBox box{42.129217, 42.124633, -80.116767, -80.10775};
  return ParseChartHeader(test::HeaderText(box, width, height), "test.hdr")
      .lines;
}

TEST(WriteBsbTest, GdalReadsSizePaletteEveryPixelAndReferencePoints) {
  struct Case {
    const char* name;
    int width;
    int height;
    size_t colours;
    int run;
  };
  // GDAL's reader opens only files of 1000 bytes or more (a chart plotter's
  // 2000), and reads the
  // header in blocks of 1024 bytes, stopping early when the block that
  // ends the header is also the file's last; each case's raster reaches
  // past that block, as any real chart's does.
  const Case cases[] = {
      {"one colour, one pixel wide", 1, 2000, 1, 1},
      {"two colours, odd width", 61, 141, 2, 3},
      {"depth 3, runs past 127", 300, 200, 7, 200},
      {"127 colours, mostly single pixels", 200, 100, 127, 1},
      // Runs of up to 20000 need three length bytes at depth 7.
      {"rows of long runs", 20000, 80, 100, 15000},
      {"tall and narrow, many row numbers of two bytes", 3, 700, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    std::string path = folder / "chart.kap";
    PaletteImage image = TestImage(c.width, c.height, c.colours, c.run, 7);
    WriteBsb(path, HeaderLines(c.width, c.height), image);

    test::KapReading kap = test::ReadKap(path);
    if (!kap.opened) continue;  // ReadKap has failed the test
    EXPECT_EQ(kap.width, c.width);
    EXPECT_EQ(kap.height, c.height);
    // GDAL numbers the palette from 0: entry i is RGB/i+1, and a pixel of
    // index i reads as i - 1.
    EXPECT_EQ(kap.colour_table, image.palette);
    ASSERT_EQ(kap.values.size(), image.indices.size());
    size_t wrong = 0;
    for (size_t i = 0; i < image.indices.size(); ++i) {
      if (kap.values[i] + 1 != image.indices[i]) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "pixels read back differently";

    // Each REF/ line is a GCP: its pixel and line as written, its position
    // in GDAL's Mercator the REF/ latitude and longitude.
    ChartHeader header = ParseChartHeader(
        test::HeaderText({42.129217, 42.124633, -80.116767, -80.10775}, c.width,
                         c.height),
        "test.hdr");
    ASSERT_EQ(kap.gcps.size(), header.refs.size());
    for (size_t i = 0; i < kap.gcps.size(); ++i) {
      EXPECT_EQ(kap.gcps[i].pixel, header.refs[i].x);
      EXPECT_EQ(kap.gcps[i].line, header.refs[i].y);
      double lon = kap.gcps[i].x;
      double lat = kap.gcps[i].y;
      test::ToLatLon(kap.gcp_wkt, &lon, &lat);
      EXPECT_NEAR(lat, header.refs[i].lat, 1e-9) << "GCP " << i;
      EXPECT_NEAR(lon, header.refs[i].lon, 1e-9) << "GCP " << i;
    }
  }
}

TEST(WriteBsbTest, GdalinfoChecksumRunsClean) {
  test::TempFolder folder;
  std::string path = folder / "chart.kap";
  WriteBsb(path, HeaderLines(500, 300), TestImage(500, 300, 127, 4, 3));
  test::RunResult run =
      test::RunProgramIn(GDALINFO_PROGRAM, {"-checksum", path}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Checksum="), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

// The reader must notice a damaged file, or the checks above prove little.
TEST(WriteBsbTest, GdalinfoNoticesATruncatedChart) {
  test::TempFolder folder;
  std::string path = folder / "chart.kap";
  WriteBsb(path, HeaderLines(500, 300), TestImage(500, 300, 127, 4, 3));
  std::string bytes = test::ReadFile(path);
  test::WriteFile(path, bytes.substr(0, bytes.size() * 2 / 3));
  test::RunResult run =
      test::RunProgramIn(GDALINFO_PROGRAM, {"-checksum", path}, folder.path());
  EXPECT_TRUE(run.status != 0 || !run.err.empty() ||
              run.out.find("ERROR") != std::string::npos)
      << run.out;
}

TEST(WriteBsbTest, RejectsImagesTheFormatCannotHold) {
  struct Case {
    const char* name;
    size_t colours;
    uint8_t bad_index;  // 0: none
    const char* message;
  };
  const Case cases[] = {
      {"no colours", 0, 0, "0 palette colours"},
      {"128 colours", 128, 0, "128 palette colours"},
      {"index 0", 5, 0xff, "palette index 0"},
      {"index past the palette", 5, 6, "palette index 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    std::string path = folder / "chart.kap";
    PaletteImage image = TestImage(10, 4, c.colours == 0 ? 1 : c.colours, 2, 1);
    image.palette.resize(c.colours);
    if (c.bad_index == 0xff) image.indices[17] = 0;
    if (c.bad_index != 0 && c.bad_index != 0xff)
      image.indices[17] = c.bad_index;
    std::string error =
        test::ErrorOf([&] { WriteBsb(path, HeaderLines(10, 4), image); });
    EXPECT_EQ(error.rfind(path + ": " + c.message, 0), 0u) << error;
    EXPECT_TRUE(test::FolderEntries(folder.path()).empty());
  }
}

// A real write failure: in a child process limited to a small file size,
// with SIGXFSZ ignored so that the write fails with EFBIG.
TEST(WriteBsbTest, FullDiskLeavesPreviousChartAndNoTemporary) {
  test::TempFolder folder;
  std::string path = folder / "chart.kap";
  test::WriteFile(path, "previous chart\n");
  PaletteImage image = TestImage(2000, 2000, 127, 1, 5);
  std::vector<std::string> lines = HeaderLines(2000, 2000);
  EXPECT_EQ(test::WriteUnderFileSizeLimit(
                64 * 1024, path, [&] { WriteBsb(path, lines, image); }),
            test::LimitedWrite::kFailedAsExpected);
  EXPECT_EQ(test::ReadFile(path), "previous chart\n");
  EXPECT_EQ(test::FolderEntries(folder.path()),
            std::set<std::string>{"chart.kap"});
}

}  // namespace
}  // namespace chartkit::kapmake
