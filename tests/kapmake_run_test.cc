// The kapmake program as a user meets it: its command line, and every
// failure as one line naming the file, exit status 1 and no chart left.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/chart_type.h"
#include "common/sheet_margin.h"
#include "common/tile_list.h"
#include "gtest/gtest.h"
#include "kapmake/chart.h"
#include "kapmake/chart_header.h"
#include "kapmake/corners.h"
#include "kapmake/header_finish.h"
#include "kapmake/header_limits.h"
#include "tests/kapmake_fixture.h"
#include "tests/test_support.h"

namespace chartkit::kapmake {
namespace {

// The tile-list fields are NAME = ZONE XS YE XE YS, in metres. The end values name the last metre
// inside the sheet, so 573000 to 573749 is 750 m wide and 4664000 to 4664499 is 500 m high. That
// 3:2 shape matches the 600 x 400 charts and the 300 x 200 images below.
constexpr char kLine[] = "usq573046640.jpg = 17 573000 4664499 573749 4664000";

std::string SheetOption() { return std::string("--sheet=") + kLine; }

// The rectangle of the sheet alone, without the margin that GrownSheet adds for the corner file.
// The headers built from it therefore describe a chart that ends at the sheet's own edges.
LatLonBox SheetBox() {
  return SheetLatLonBox(ParseSheetLine(kLine), Hemisphere::kNorth);
}

// A folder with a good sheet image and header for a 600 x 400 chart.
class KapmakeRunTest : public ::testing::Test {
 protected:
  // FailuresNameTheFileAndLeaveNoChart also calls this directly, once for each case, to put back
  // an image or header that the case before it spoilt. It must therefore work in a folder already
  // in use, and it leaves any other files there alone.
  void SetUp() override {
    // The image has half the chart's pixels in each direction: 750 m over 300 pixels is 2.5 m a
    // pixel, against 1.25 m over the chart's 600. Chart pixels thus have to be resampled from the
    // image and cannot be copied one for one.
    test::WriteSheetImage(folder_ / "sheet.jpg", ParseSheetLine(kLine), 300,
                          200, {}, 0);
    test::WriteFile(folder_ / "new.hdr",
                    test::HeaderText(SheetBox(), 600, 400));
  }

  // The program runs inside the test's folder, so arguments can be bare file names, and the error
  // messages can be compared with those same short names whatever the folder is called.
  test::RunResult Run(const std::vector<std::string>& args,
                      const test::RunOptions& options = {}) {
    return test::RunProgramIn(KAPMAKE_PROGRAM, args, folder_.path(), options);
  }

  // GoogleTest builds a new fixture object for each TEST_F, so no test sees files that another one
  // made.
  test::TempFolder folder_;
};

TEST_F(KapmakeRunTest, MakesAChartThatGdalReadsAsMade) {
  test::RunResult run =
      Run({SheetOption(), "sheet.jpg", "new.hdr", "chart.kap"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // Comparing the whole listing, not just looking for chart.kap, also catches temporary or sidecar
  // files left beside the chart.
  EXPECT_EQ(test::FolderEntries(folder_.path()),
            (std::set<std::string>{"chart.kap", "new.hdr", "sheet.jpg"}));

  // The same chart made in-process: GDAL must read back exactly it.
  ChartHeader header = ReadChartHeader(folder_ / "new.hdr");
  // The last argument is the number of threads. One will do whatever number the program itself
  // uses, because ChartsAreByteIdenticalForAnyNumberOfThreads holds the chart to be the same for
  // 1, 2, 3 and 8.
  PaletteImage made = BuildChart(folder_ / "sheet.jpg", ParseSheetLine(kLine),
                                 Hemisphere::kNorth, header, "new.hdr", 1);
  test::KapReading kap = test::ReadKap(folder_ / "chart.kap");
  ASSERT_TRUE(kap.opened);
  EXPECT_EQ(kap.width, 600);
  EXPECT_EQ(kap.height, 400);
  EXPECT_EQ(kap.colour_table, made.palette);
  EXPECT_GT(made.palette.size(), 100u) << "a photograph needs many colours";
  // The sizes must agree before the loop below may use one index for both arrays.
  ASSERT_EQ(kap.values.size(), made.indices.size());
  // Differences are counted and checked once: with 600 x 400 = 240000 pixels, a check for each of
  // them could bury the log in failures.
  size_t wrong = 0;
  for (size_t i = 0; i < made.indices.size(); ++i) {
    // The chart's colour indices start at 1 and the ones GDAL hands back start at 0, so an index
    // of 5 in the chart has to read back as 4.
    if (kap.values[i] + 1 != made.indices[i]) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  ASSERT_EQ(kap.gcps.size(), header.refs.size());
  for (size_t i = 0; i < kap.gcps.size(); ++i) {
    double lon = kap.gcps[i].x;
    double lat = kap.gcps[i].y;
    // The control points come in the coordinate system of gcp_wkt. ToLatLon overwrites both
    // variables with degrees, so they start out as plain x and y despite their names.
    test::ToLatLon(kap.gcp_wkt, &lon, &lat);
    EXPECT_EQ(kap.gcps[i].pixel, header.refs[i].x);
    EXPECT_EQ(kap.gcps[i].line, header.refs[i].y);
    // A tolerance of 1e-9 degrees is about 0.1 mm of latitude. It leaves room for rounding in the
    // conversion there and back, but not for a position that was shortened on the way.
    EXPECT_NEAR(lat, header.refs[i].lat, 1e-9);
    EXPECT_NEAR(lon, header.refs[i].lon, 1e-9);
  }
  // Working out a checksum makes gdalinfo read every pixel, so a damaged raster row shows up here
  // even where opening the file would succeed.
  test::RunResult info = test::RunProgramIn(
      GDALINFO_PROGRAM, {"-checksum", "chart.kap"}, folder_.path());
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Checksum="), std::string::npos);
  EXPECT_EQ(info.out.find("ERROR"), std::string::npos) << info.out;
  EXPECT_EQ(info.err, "");
}

TEST_F(KapmakeRunTest, ReadsGreyColourTableAndAlphaImages) {
  struct Case {
    const char* name;
    const char* translate;  // gdal_translate options from the RGB sheet
    const char* file;
    // Whether every colour of the finished chart should be a grey. Only the one-band image expects
    // it; the other two carry the sheet's colours.
    bool grey;
  };
  const Case cases[] = {
      {"grey JPEG", "-b 2", "grey.jpg", true},
      {"colour table", "-of GTiff", "table.tif", false},
      {"red, green, blue and alpha", "-b 1 -b 2 -b 3 -b mask", "alpha.png",
       false},
  };
  // PNG keeps the samples exactly, so the three variants all start from the same picture and owe
  // nothing to an earlier JPEG compression.
  test::WriteSheetImage(folder_ / "sheet.png", ParseSheetLine(kLine), 300, 200,
                        {}, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = "sheet.png";
    if (std::string(c.file) == "table.tif") {
      // A colour table made by GDAL's own tool from the colour picture.
      test::RunResult made = test::RunProgramIn(
          RGB2PCT_PROGRAM, {"-n", "64", "sheet.png", c.file}, folder_.path());
      ASSERT_EQ(made.status, 0) << made.err;
    } else {
      std::vector<std::string> args;
      std::istringstream options(c.translate);
      // The options are split at white space: "-b 2" becomes the two arguments "-b" and "2",
      // followed by "-q", "sheet.png" and "grey.jpg". No shell is involved, so an option holding a
      // space could not be written this way.
      for (std::string word; options >> word;) args.push_back(word);
      // Without -of, gdal_translate picks the output format from the file's extension, which is
      // why the names in the table end in .jpg and .png.
      args.insert(args.end(), {"-q", source, c.file});
      test::RunResult made =
          test::RunProgramIn(GDAL_TRANSLATE_PROGRAM, args, folder_.path());
      ASSERT_EQ(made.status, 0) << made.err;
    }
    // From the second case on chart.kap already exists, so these runs also have to replace an
    // earlier chart. A grey chart left over from the first case would fail the colour check of the
    // second.
    test::RunResult run = Run({SheetOption(), c.file, "new.hdr", "chart.kap"});
    ASSERT_EQ(run.status, 0) << run.err;
    test::KapReading kap = test::ReadKap(folder_ / "chart.kap");
    // An empty table would leave all_grey true without a single colour having been looked at.
    ASSERT_FALSE(kap.colour_table.empty());
    bool all_grey = true;
    for (const Rgb& colour : kap.colour_table) {
      all_grey = all_grey && colour.r == colour.g && colour.g == colour.b;
    }
    EXPECT_EQ(all_grey, c.grey);
    if (std::string(c.file) == "table.tif") {
      // The image has at most 64 colours but the bound is 127: blending neighbouring pixels can
      // make new colours, so the chart is not held to the image's own table.
      EXPECT_LE(kap.colour_table.size(), 127u);
    }
  }
}

TEST_F(KapmakeRunTest, RefusesSamplesOfMoreThanEightBits) {
  // Without -scale the values stay between 0 and 255 and only the sample type changes. The refusal
  // must therefore come from the type of the band, not from finding a large value.
  test::RunResult made = test::RunProgramIn(
      GDAL_TRANSLATE_PROGRAM, {"-q", "-ot", "UInt16", "sheet.jpg", "deep.tif"},
      folder_.path());
  ASSERT_EQ(made.status, 0) << made.err;
  test::RunResult run =
      Run({SheetOption(), "deep.tif", "new.hdr", "chart.kap"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "kapmake: error: deep.tif: band 1 holds UInt16 samples; the sheet "
            "image needs 8-bit samples\n");
  EXPECT_FALSE(test::FileExists(folder_ / "chart.kap"));
}

TEST_F(KapmakeRunTest, FailuresNameTheFileAndLeaveNoChart) {
  struct Case {
    const char* name;
    // Runs after SetUp has restored the good files and before the folder is listed, so whatever it
    // adds counts as part of the folder the program must leave unchanged.
    std::function<void(const test::TempFolder&)> spoil;
    std::vector<std::string> files;  // IMAGE HEADER OUTPUT
    // A prefix is enough because some messages go on with text from GDAL or with long excerpts of
    // the header.
    std::string message;             // the start of the error line
    int64_t file_size_limit = -1;
    // A write past the size limit raises SIGXFSZ, whose default action kills the process. If the
    // signal is ignored, the write fails with EFBIG instead. The last case sets this to false, and
    // the run must still end with status 1 and a message.
    bool ignore_file_size_signal = true;
  };
  auto header_with = [](std::string from, std::string to) {
    // Both strings are captured by value, because the returned function runs long after
    // header_with's own parameters are gone.
    return [from, to](const test::TempFolder& folder) {
      std::string text = test::HeaderText(SheetBox(), 600, 400);
      size_t at = text.find(from);
      // If the wording of HeaderText changes and the text to replace is no longer there, this
      // fails openly; otherwise the program would be given an unspoilt header. Only the first
      // occurrence is replaced.
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
      test::WriteFile(folder / "new.hdr", text);
    };
  };
  auto nothing = [](const test::TempFolder&) {};
  const std::vector<std::string> good = {"sheet.jpg", "new.hdr", "chart.kap"};
  const Case cases[] = {
      {"missing image",
       nothing,
       {"gone.jpg", "new.hdr", "chart.kap"},
       "gone.jpg: cannot open: No such file or directory"},
      {"image that is a folder",
       [](const test::TempFolder& folder) {
         mkdir((folder / "folder.jpg").c_str(), 0755);
       },
       {"folder.jpg", "new.hdr", "chart.kap"},
       "folder.jpg: cannot open: is a folder"},
      {"image that is a FIFO",
       [](const test::TempFolder& folder) {
         // A plain open of a FIFO for reading waits until something opens it for writing, and
         // nothing here does. The expected message thus also shows that the program does not hang
         // on such a file.
         mkfifo((folder / "fifo.jpg").c_str(), 0644);
       },
       {"fifo.jpg", "new.hdr", "chart.kap"},
       "fifo.jpg: cannot open: is not a regular file"},
      {"image that is not a picture",
       [](const test::TempFolder& folder) {
         test::WriteFile(folder / "sheet.jpg", "no picture here\n");
       },
       good, "sheet.jpg: cannot read the sheet image: "},
      {"missing header",
       nothing,
       {"sheet.jpg", "gone.hdr", "chart.kap"},
       "gone.hdr: cannot open: "},
      {"header without RA=", header_with("RA=600,400,", ""), good,
       "new.hdr: no BSB/ record with the raster size RA=WIDTH,HEIGHT"},
      {"RA= of one number", header_with("RA=600,400,", "RA=600,"), good,
       "new.hdr: RA='600' is not a width and a height"},
      {"too few REF/ points",
       [](const test::TempFolder& folder) {
         std::string text = test::HeaderText(SheetBox(), 600, 400);
         size_t ref3 = text.find("REF/3");
         size_t ply = text.find("PLY/1");
         // Cutting from REF/3 up to PLY/1 removes REF/3 and REF/4 and leaves two points, one below
         // the minimum of three.
         text.erase(ref3, ply - ref3);
         test::WriteFile(folder / "new.hdr", text);
       },
       good, "new.hdr: 2 REF/ point(s); at least 3 are needed"},
      {"REF/ points of no single grid",
       header_with("REF/3,600,400,", "REF/3,600,398,"), good,
       "new.hdr: REF/ point 3 (600.000,398.000 at "},
      {"unsupported projection",
       header_with("PR=MERCATOR", "PR=TRANSVERSE MERCATOR"), good,
       "new.hdr: projection PR=TRANSVERSE MERCATOR is not supported"},
      // Headers GDAL or the chart plotter would read otherwise.
      {"space before RA=", header_with(",RA=600,400", ", RA=600,400"), good,
       "new.hdr: line 3 'BSB/NA= Color Photo - not for navigational use, "
       "RA=600,400,D...' holds a space in its RA= field"},
      {"REF/ indented by one space", header_with("REF/4", " REF/4"), good,
       "new.hdr: line 10 ' REF/4,0,400,"},
      {"PLY/3 indented", header_with("PLY/3", "    PLY/3"), good,
       "new.hdr: line 13 '    PLY/3,"},
      {"lines ended by CR CR LF",
       [](const test::TempFolder& folder) {
         std::string text = test::HeaderText(SheetBox(), 600, 400);
         // The reader takes one CR as part of a CR LF line end, so of the two written here one is
         // left over on the line; the message shows it as \x0d.
         test::WriteFile(folder / "new.hdr",
                         std::regex_replace(text, std::regex("\n"), "\r\r\n"));
       },
       good,
       "new.hdr: line 1 '!Color Photo - not for navigational use\\x0d' holds "
       "a carriage return (CR) besides its line end"},
      {"VER/1.1, whose rows plotters number from 0",
       header_with("VER/3.0", "VER/1.1"), good,
       "new.hdr: line 2 'VER/1.1' gives the chart a version before 2"},
      // Headers GDAL's chart reader cannot read: a record past its line
      // buffer, or a chart it does not take for one.
      {"1,200-character comment",
       header_with("DTM/0.0,0.0\n",
                   "DTM/0.0,0.0\n!" + std::string(1199, 'x') + "\n"),
       good,
       "new.hdr: line 16: the record is 1200 characters long (its "
       "continuation lines joined); GDAL's chart reader reads at most 998"},
      {"continuation making a record too long",
       header_with("    SK=0.0,",
                   "    SK=0.0,ZZ=" + std::string(940, 'y') + ","),
       good, "new.hdr: line 4: the record is 1"},
      // Lines of the template above BSB/ that keep RA= out of GDAL's reach,
      // which the message names.
      {"long comment before BSB/",
       header_with("VER/3.0\n", "VER/3.0\n!" + std::string(990, 'x') + "\n"),
       good,
       "chart.kap: the chart's header would not be taken for a chart: GDAL "
       "looks for RA= within 100 bytes after the file's first \"BSB/\" or "
       "\"NOS/\" and within its first 1024 bytes, and the template's 3 "
       "line(s) above its BSB/ record take 1043 bytes (the longest, '!xxx"},
      {"comment holding BSB/ before the record",
       header_with("VER/3.0\n", "VER/3.0\n! made from a BSB/ template by " +
                                    std::string(100, 'x') + "\n"),
       good,
       "chart.kap: the chart's header would not be taken for a chart: GDAL "
       "looks for RA= within 100 bytes after the file's first \"BSB/\" or "
       "\"NOS/\" and within its first 1024 bytes, and the template's line "
       "'! made from a BSB/ template by xxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' "
       "holds \"BSB/\" above the record itself"},
      {"full disk", nothing, good, "chart.kap: cannot write: ", 20000},
      // As under a shell's ulimit -f: SIGXFSZ at its default action.
      {"file size limit", nothing, good,
       "chart.kap: cannot write: File too large", 20000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Repairs what the case before may have spoilt, such as the sheet.jpg that was overwritten
    // with text. The folder and the FIFO made by earlier cases remain, but no later case names
    // them.
    SetUp();
    c.spoil(folder_);
    // With an older chart in place, a failure has to leave its bytes as they were, so a program
    // that emptied the output file before it had a complete new chart would fail here.
    test::WriteFile(folder_ / "chart.kap", "previous chart\n");
    // Must be listed after the spoiling and after the old chart is written, since the comparison
    // at the end of the loop expects no difference at all.
    std::set<std::string> before = test::FolderEntries(folder_.path());
    test::RunOptions options;
    options.file_size_limit = c.file_size_limit;
    options.ignore_file_size_signal = c.ignore_file_size_signal;
    std::vector<std::string> args = {SheetOption()};
    args.insert(args.end(), c.files.begin(), c.files.end());
    test::RunResult run = Run(args, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // rfind with start position 0 can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(run.err.rfind("kapmake: error: " + c.message, 0), 0u) << run.err;
    // The first newline has to be the last character: one line in all, with nothing from GDAL or
    // the system before or after it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(test::ReadFile(folder_ / "chart.kap"), "previous chart\n");
    EXPECT_EQ(test::FolderEntries(folder_.path()), before);
  }
}

// Records up to the longest GDAL reads make charts it opens: a comment of
// 998 characters, and a KNP/ record that its continuation line makes 998
// characters long.
TEST_F(KapmakeRunTest, RecordsJustUnderGdalsLimitMakeChartsItOpens) {
  std::string text = test::HeaderText(SheetBox(), 600, 400);
  size_t knp = text.find("KNP/");
  size_t knp_length = text.find('\n', knp) - knp;
  size_t sk = text.find("    SK=");
  // Taken up to but not including the newline, and still with its four-space indent, which the sum
  // below subtracts again.
  std::string continuation = text.substr(sk, text.find('\n', sk) - sk);
  // Joined: the KNP/ line, one character, the continuation without indent.
  size_t joined = knp_length + 1 + continuation.size() - 4;
  // ",ZZ=" accounts for 4 characters and the y's for the rest. If the joined record had 120
  // characters, 874 y's would bring it to 120 + 4 + 874 = 998. The joined record must not exceed
  // 994 characters, or the unsigned subtraction would wrap round.
  text.replace(sk, continuation.size(),
               continuation + ",ZZ=" + std::string(998 - joined - 4, 'y'));
  // "!" and 997 letters make 998 characters, the most the program accepts; its message for the
  // 1,200-character comment names the same limit.
  text += "!" + std::string(997, 'x') + "\n";
  test::WriteFile(folder_ / "new.hdr", text);
  test::RunResult run =
      Run({SheetOption(), "sheet.jpg", "new.hdr", "chart.kap"});
  ASSERT_EQ(run.status, 0) << run.err;
  test::KapReading kap = test::ReadKap(folder_ / "chart.kap");
  EXPECT_TRUE(kap.opened);
  EXPECT_EQ(kap.width, 600);
  test::RunResult info =
      test::RunProgramIn(GDALINFO_PROGRAM, {"chart.kap"}, folder_.path());
  EXPECT_EQ(info.status, 0) << info.err;
  // Empty standard error matters as much as the status, since GDAL can warn about a file and still
  // open it.
  EXPECT_EQ(info.err, "");
}

// The header's own PLY/ records are replaced by kapmake's outline, so a
// header without any gets the outline after its last REF/ record.
TEST_F(KapmakeRunTest, HeaderWithoutPlyGetsTheOutlineAfterTheLastRef) {
  std::string text = test::HeaderText(SheetBox(), 600, 400);
  size_t ply = text.find("PLY/1");
  // Everything from the first PLY/ record up to DTM/ goes, so any PLY/ line found in the chart
  // must have been written by kapmake.
  text.erase(ply, text.find("DTM/") - ply);
  test::WriteFile(folder_ / "new.hdr", text);
  test::RunResult run =
      Run({SheetOption(), "sheet.jpg", "new.hdr", "chart.kap"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string chart = test::ReadFile(folder_ / "chart.kap");
  std::vector<std::string> lines;
  // The text header of a KAP file ends at the byte 0x1A and binary data follows, which must not be
  // split into lines.
  std::istringstream header(chart.substr(0, chart.find('\x1a')));
  for (std::string line; std::getline(header, line);) {
    // Header lines end in CR LF and getline removes only the LF. With the CR left on, the
    // comparison with "DTM/0.0,0.0" would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  size_t after = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("REF/")) after = i + 1;
  }
  ASSERT_EQ(after, 10u) << chart.substr(0, 2000);
  size_t polygon = 0;
  while (after + polygon < lines.size() &&
         lines[after + polygon].starts_with("PLY/")) {
    ++polygon;
  }
  EXPECT_GE(polygon, 4u) << chart.substr(0, 2000);
  // DTM/ directly after the outline shows that the new records stand where the old ones were cut
  // out, with nothing lost or added in between.
  EXPECT_EQ(lines[after + polygon], "DTM/0.0,0.0");
  test::KapReading kap = test::ReadKap(folder_ / "chart.kap");
  EXPECT_TRUE(kap.opened);
}

// A place name of any length, in the title kapmake writes, leaves RA= where
// GDAL finds it: the headers of every type from the example's template,
// with the whole title, pass the checks measured against GDAL's reader;
// and the chart with the longest name opens in GDAL at its size and place.
TEST(PlaceNameTest, AnyLengthMakesChartsGdalOpens) {
  for (const ChartType& type : ChartTypes()) {
    SCOPED_TRACE(std::string(type.code));
    test::TempFolder folder;
    const std::string name = std::string(type.code) + "q573046640";
    // The sheet's upper limits lie one metre beyond the last metre named in a tile-list line, so
    // the option below subtracts 1 from each. A type 750 m wide has its limit at 573750 here and
    // 573749 there.
    Sheet sheet = {name + ".jpg", 17,
                   573000,        573000.0 + type.sheet_width,
                   4664000,       4664000.0 + type.sheet_height};
    const std::string sheet_option =
        "--sheet=" + name + ".jpg = 17 573000 " +
        std::to_string(4664000 + type.sheet_height - 1) + " " +
        std::to_string(573000 + type.sheet_width - 1) + " 4664000";
    // The 8 characters skipped are "--sheet=". The check ties the two ways of writing the sheet
    // together before both are used below.
    ASSERT_EQ(ParseSheetLine(sheet_option.substr(8)), sheet);
    // This has to run before the filler: --corners writes tplfill.inf into the folder, and the
    // filler turns that, gridplan.ini and the template into new.hdr.
    test::RunResult corners = test::RunProgramIn(
        KAPMAKE_PROGRAM, {"--corners", "--hemisphere=N", sheet_option},
        folder.path());
    ASSERT_EQ(corners.status, 0) << corners.err;
    test::WriteFile(folder / "gridplan.ini", std::string(type.code) + "\n");
    test::WriteFile(folder / "tplfill.hdr", test::ReadFile(EXAMPLE_TEMPLATE));
    test::RunResult fill =
        test::RunProgramIn(TPLFILL_PROGRAM, {}, folder.path());
    ASSERT_EQ(fill.status, 0) << fill.err;
    const ChartHeader header = ReadChartHeader(folder / "new.hdr");
    // The template's title, with the '&' that plotters' labels drop as '+'.
    std::string template_title(type.title);
    std::replace(template_title.begin(), template_title.end(), '&', '+');
    // Declared outside the loop because the run of the program further down uses the name left by
    // the last round. The lengths must therefore stay in rising order for that to be the longest,
    // 300 letters.
    std::string place;
    for (size_t length : {0u, 22u, 23u, 60u, 300u}) {
      SCOPED_TRACE(length);
      place.clear();
      for (size_t i = 0; i < length; ++i) {
        // Letters only, repeating a to z. A comma in the name would end the NA= field early, and
        // the comparison of titles below would break.
        place += static_cast<char>('a' + i % 26);
      }
      FinishOptions finish;
      finish.place = place;
      // A fixed date keeps the header lines the same on whatever day the test runs.
      finish.today = {2026, 12, 18};
      std::vector<std::string> lines;
      // ErrorOf gives back the text of an error, so an empty string means that both calls went
      // through. The lines are filled in by reference because the checks after it need them.
      ASSERT_EQ(test::ErrorOf([&] {
                  lines = BuildHeaderLines(sheet, Hemisphere::kNorth, header,
                                           "new.hdr", finish);
                  CheckChartHeaderLines(lines, "chart.kap");
                }),
                "");
      // NA= read back as the chart plotter reads it: up to the first comma.
      auto bsb = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.starts_with("BSB/");
      });
      ASSERT_NE(bsb, lines.end());
      // The template has NA= before RA=. With RA= moved to the front, a title of any length comes
      // after it and cannot push it out of the 100 bytes in which GDAL looks.
      EXPECT_TRUE(bsb->starts_with("BSB/RA=")) << *bsb;
      size_t title = bsb->find("NA=");
      ASSERT_NE(title, std::string::npos) << *bsb;
      title += 3;
      EXPECT_EQ(
          bsb->substr(title, bsb->find(',', title) - title),
          (place.empty() ? "" : place + " ") + name + " - " + template_title);
    }

    // The longest name through the program: GDAL opens the chart at its
    // size, north up, every REF/ point where the geotransform puts its
    // pixel, within half a pixel.
    test::WriteSheetImage(folder / (name + ".jpg"), sheet, 300, 200, {}, 0);
    test::RunResult run =
        test::RunProgramIn(KAPMAKE_PROGRAM,
                           {"--hemisphere=N", sheet_option, "--place=" + place,
                            name + ".jpg", "new.hdr", "chart.kap"},
                           folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    test::KapReading kap = test::ReadKap(folder / "chart.kap");
    ASSERT_TRUE(kap.opened);
    EXPECT_EQ(kap.width, type.pixel_width);
    EXPECT_EQ(kap.height, type.pixel_height);
    ASSERT_TRUE(kap.has_geotransform);
    const double* t = kap.geotransform;
    // Elements 2 and 4 of a GDAL geotransform are its rotation terms. With both at zero, x depends
    // on the pixel alone and y on the line alone, as the sums in the loop below assume.
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(t[4], 0);
    ASSERT_EQ(kap.gcps.size(), 4u);
    for (const test::KapGcp& gcp : kap.gcps) {
      EXPECT_NEAR(t[0] + gcp.pixel * t[1], gcp.x, std::fabs(t[1]) / 2);
      // In a north-up image t[5] is negative, since y falls as the line number grows; fabs keeps
      // the tolerance positive.
      EXPECT_NEAR(t[3] + gcp.line * t[5], gcp.y, std::fabs(t[5]) / 2);
    }
  }
}

TEST_F(KapmakeRunTest, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    // 2 is for a command line that is itself wrong, 1 for a value or file that cannot be used. A
    // tile-list line one number short gives 1, an unknown option gives 2.
    int status;
    std::string message;  // the start of standard error
  };
  // The first case lacks both the option and the files, which fixes the order of the checks: the
  // missing --sheet is reported before the missing file names.
  const Case cases[] = {
      {{},
       2,
       "kapmake: usage error: option '--sheet' ('TILE-LIST LINE') is missing"},
      {{"sheet.jpg", "new.hdr", "chart.kap"},
       2,
       "kapmake: usage error: option '--sheet' ('TILE-LIST LINE') is missing"},
      {{SheetOption(), "sheet.jpg", "new.hdr"},
       2,
       "kapmake: usage error: expected three files"},
      {{"--corners", SheetOption(), "sheet.jpg"},
       2,
       "kapmake: usage error: option '--corners' takes no file arguments"},
      {{SheetOption(), SheetOption(), "--corners"},
       2,
       "kapmake: usage error: option '--sheet' given twice"},
      {{"--zone=17", SheetOption(), "--corners"},
       2,
       "kapmake: usage error: unknown option '--zone'"},
      {{"--corners", "--sheet=usq.jpg = 17 573000 4664499 573749"},
       1,
       "kapmake: error: tile-list line 'usq.jpg = 17 573000 4664499 "
       "573749': expected 'NAME = ZONE XS YE XE YS'"},
      {{"--corners", "--hemisphere=E", SheetOption()},
       1,
       "kapmake: error: hemisphere 'E' is neither N nor S"},
      {{"--setting=Zone"},
       2,
       "kapmake: usage error: option '--setting': 'Zone' is no setting; the "
       "keys are "
       "ChartType, "},
      {{"--setting="},
       2,
       "kapmake: usage error: option '--setting': '' is no setting"},
      {{"--setting=Hemisphere", "--corners"},
       2,
       "kapmake: usage error: option '--setting' takes no other argument"},
      {{"--pixels-from=both", SheetOption(), "sheet.jpg", "new.hdr",
        "chart.kap"},
       1,
       "kapmake: error: --pixels-from 'both' is none of auto, image and "
       "source"},
      // An image from elsewhere has no source to resample the chart from.
      {{"--pixels-from=source", SheetOption(), "sheet.jpg", "new.hdr",
        "chart.kap"},
       1,
       "kapmake: error: sheet.jpg: the chart cannot be resampled from the "
       "image's source: the image has no sidecar sheet.jpg.aux.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    test::RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // Only usage errors are followed by the hint about --help; the other failures are not checked
    // for it.
    if (c.status == 2) {
      EXPECT_NE(run.err.find("\nTry 'kapmake --help' for more information.\n"),
                std::string::npos);
    }
    // As no case may change the folder, the good files of SetUp serve for the whole loop without
    // being written again.
    EXPECT_EQ(test::FolderEntries(folder_.path()),
              (std::set<std::string>{"new.hdr", "sheet.jpg"}));
  }
  test::RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: kapmake --corners", 0), 0u) << help.out;
  test::RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kapmake (chartkit) ", 0), 0u) << version.out;
}

// An option's value given as the next argument means what it means after
// '=', and after "--" an argument is a file even when it begins with '-'.
TEST_F(KapmakeRunTest, ValuesAfterTheOptionAndFilesAfterTheEnd) {
  std::string corners[2];
  const std::vector<std::string> forms[] = {
      {"--corners", "--hemisphere=S", SheetOption()},
      {"--corners", "--hemisphere", "S", "--sheet", kLine},
  };
  for (int i = 0; i < 2; ++i) {
    test::RunResult run = Run(forms[i]);
    ASSERT_EQ(run.status, 0) << run.err;
    // Both runs write the same tplfill.inf, so the first result has to be read before the second
    // run replaces it.
    corners[i] = test::ReadFile(folder_ / "tplfill.inf");
  }
  EXPECT_EQ(corners[0], corners[1]);
  // Agreement between the two forms would not show that either was understood. This compares them
  // with the southern rectangle, so a hemisphere ignored in both would fail. The 2.0 is the margin
  // in metres.
  EXPECT_EQ(corners[0],
            CornerFileText(SheetLatLonBox(
                GrownSheet(ParseSheetLine(kLine), 2.0), Hemisphere::kSouth)));

  // A copy of the good image under a name that would be taken for an option if it did not follow
  // "--".
  test::WriteFile(folder_ / "-image.jpg",
                  test::ReadFile(folder_ / "sheet.jpg"));
  test::RunResult run =
      Run({SheetOption(), "--", "-image.jpg", "new.hdr", "chart.kap"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(test::ReadKap(folder_ / "chart.kap").opened);
}

// --config sets a GDAL configuration option before GDAL is set up:
// GDAL_SKIP, read only when the drivers are registered, leaves the image
// unreadable.  --debug shows GDAL's debug messages, which are kept quiet
// otherwise.
TEST_F(KapmakeRunTest, GdalConfigurationAndDebugMessages) {
  const std::vector<std::string> files = {"sheet.jpg", "new.hdr", "chart.kap"};
  auto with = [&](std::vector<std::string> args) {
    args.push_back(SheetOption());
    args.insert(args.end(), files.begin(), files.end());
    return Run(args);
  };
  // The three spellings must mean the same: key and value as two arguments, joined by '=' after a
  // space, and with the key attached to the option.
  for (const std::vector<std::string>& skip :
       {std::vector<std::string>{"--config", "GDAL_SKIP", "JPEG"},
        std::vector<std::string>{"--config", "GDAL_SKIP=JPEG"},
        std::vector<std::string>{"--config=GDAL_SKIP", "JPEG"}}) {
    SCOPED_TRACE(::testing::PrintToString(skip));
    test::RunResult skipped = with(skip);
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.err.rfind("kapmake: error: ", 0), 0u) << skipped.err;
    EXPECT_NE(skipped.err.find("sheet.jpg"), std::string::npos) << skipped.err;
    EXPECT_EQ(test::FolderEntries(folder_.path()),
              (std::set<std::string>{"new.hdr", "sheet.jpg"}));
  }
  // Has to come after the loop, because this run succeeds and leaves a chart.kap that the loop's
  // folder check does not allow for.
  test::RunResult quiet = with({});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  test::RunResult debug = with({"--debug"});
  ASSERT_EQ(debug.status, 0) << debug.err;
  EXPECT_NE(debug.err.find("GDALOpen("), std::string::npos) << debug.err;
  // The key stands last on purpose. With another argument after it, that argument would be taken
  // as the value, as in the first spelling above.
  EXPECT_EQ(Run({SheetOption(), "--config", "GDAL_SKIP"}).err,
            "kapmake: usage error: option '--config' needs a key and a value\n"
            "Try 'kapmake --help' for more information.\n");
}

// Without PROJ's data, GDAL and PROJ print nothing themselves: the one line
// is ours, and it says what is missing and how to point PROJ at it.
TEST_F(KapmakeRunTest, MissingProjDataIsOneLineSayingHowToSetProjData) {
  test::RunOptions options;
  // PROJ_LIB is the older name of PROJ_DATA. Setting both keeps PROJ from finding its data through
  // either, whichever name the installed release looks at.
  options.environment = {"PROJ_DATA=/nowhere", "PROJ_LIB=/nowhere"};
  // Both ways of running the program convert positions and so need PROJ: writing the corner file
  // and making a chart.
  const std::vector<std::string> runs[] = {
      {"--corners", SheetOption()},
      {SheetOption(), "sheet.jpg", "new.hdr", "chart.kap"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(::testing::PrintToString(args));
    test::RunResult run = Run(args, options);
    test::CheckFailedRun("kapmake", run,
                         "PROJ's data is missing: install it (Debian: "
                         "proj-data) or set PROJ_DATA to the folder that "
                         "holds proj.db (usually /usr/share/proj); PROJ_DATA "
                         "is now '/nowhere'",
                         false);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::FolderEntries(folder_.path()),
              (std::set<std::string>{"new.hdr", "sheet.jpg"}));
  }
}

TEST_F(KapmakeRunTest, CornersWritesThePositionFile) {
  // No --hemisphere is given, and the rectangle expected below is the northern one, so this also
  // fixes north as the default.
  test::RunResult run = Run({"--corners", SheetOption()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string text = test::ReadFile(folder_ / "tplfill.inf");
  // regex_match has to cover the whole text: exactly two lines, each a latitude and then a
  // longitude, with nothing after the second newline.
  EXPECT_TRUE(std::regex_match(
      text, std::regex("([0-9]{1,3}\\.[0-9]{2}\\.[0-9]{6}[NS] "
                       "[0-9]{1,3}\\.[0-9]{2}\\.[0-9]{6}[EW]\n){2}")))
      << text;
  // The rectangle holds the sheet and its margin of 8 pixels of 0.25 m.
  EXPECT_EQ(text,
            CornerFileText(SheetLatLonBox(
                GrownSheet(ParseSheetLine(kLine), 2.0), Hemisphere::kNorth)));
}

}  // namespace
}  // namespace chartkit::kapmake

namespace chartkit::kapmake {
namespace {

// The same image and header give the same chart, byte for byte, whatever
// the number of threads the warper and the colour mapping run on; the
// chart is large enough for the mapping to share it out.
TEST(ChartThreadsTest, ChartsAreByteIdenticalForAnyNumberOfThreads) {
  test::TempFolder folder;
  Sheet sheet = ParseSheetLine(kLine);
  test::WriteRgbImage(folder / "sheet.jpg", test::PhotoTexture(1500, 1000, 4));
  test::WriteFile(folder / "new.hdr", test::HeaderText(SheetBox(), 1500, 1000));
  ChartHeader header = ReadChartHeader(folder / "new.hdr");
  // Built once and written into every chart, so a difference between the files can come only from
  // the pixels and colours that BuildChart makes.
  std::vector<std::string> lines =
      BuildHeaderLines(sheet, Hemisphere::kNorth, header, "new.hdr", {});
  std::string first;
  // One thread comes first, since its chart is the one the others are compared with.
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    std::string path = folder / ("chart" + std::to_string(threads) + ".kap");
    WriteBsb(path, lines,
             BuildChart(folder / "sheet.jpg", sheet, Hemisphere::kNorth, header,
                        "new.hdr", threads));
    std::string bytes = test::ReadFile(path);
    if (first.empty()) {
      first = bytes;
      // Reading one chart back is enough, as the others must equal it byte for byte.
      test::ReadKap(path);  // GDAL and the plotter's rules read it
    } else {
      // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both files, binary data
      // and all, when they differ.
      EXPECT_TRUE(bytes == first) << "differs from the one-thread chart";
    }
  }
}

}  // namespace
}  // namespace chartkit::kapmake
