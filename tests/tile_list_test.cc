// The tile list: the line the planner writes and every other program
// reads, and the whole file read at once.
#include "common/tile_list.h"

#include <cstdint>
#include <string>
#include <utility>

#include "common/error.h"
#include "common/number_text.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::ErrorOf;

// The pointer from FindChartType is dereferenced with no check, so the code "us" must be known
// before any test runs. The tests below rely on this type needing a sheet of at least 750 x 500 m.
const ChartType& kUs = *FindChartType("us");

// The four numbers after the zone are low easting, high northing, high easting and low northing,
// so the two corners run from top left to bottom right. The line names the last metre inside the
// sheet; the parser adds one to both high values, 573749 becoming 573750 and 4664499 becoming
// 4664500, and takes the low ones as written.
TEST(ParseSheetLineTest, ReadsZoneAndBoundsOneMetrePastTheLastWritten) {
  Sheet sheet =
      ParseSheetLine("usq573046640.jpg = 17 573000 4664499 573749 4664000");
  EXPECT_EQ(sheet.image_name, "usq573046640.jpg");
  EXPECT_EQ(sheet.zone, 17);
  EXPECT_EQ(sheet.east_min, 573000);
  EXPECT_EQ(sheet.east_max, 573750);
  EXPECT_EQ(sheet.north_min, 4664000);
  EXPECT_EQ(sheet.north_max, 4664500);
  // Separators of any kind, a line end included.
  EXPECT_EQ(ParseSheetLine("a.jpg\t=  1 0 9999999 999999 0\r\n").zone, 1);
}

TEST(ParseSheetLineTest, ErrorsNameTheLineAndTheValue) {
  // Each message is a part of the error text, not the whole. The zone must be in plain form, so
  // '017' is refused although its value is 17. The last two cases miss by one metre: a low bound
  // may equal the high one as written, but not pass it.
  const std::pair<const char*, const char*> cases[] = {
      {"a.jpg = 17 573000 4664499 573749",
       "expected 'NAME = ZONE XS YE XE YS'"},
      {"a.jpg 17 573000 4664499 573749 4664000 x",
       "expected 'NAME = ZONE XS YE XE YS'"},
      {"a.jpg = 61 0 1 1 0", "zone '61' is not a UTM zone from 1 to 60"},
      {"a.jpg = q 0 1 1 0", "zone 'q' is not a UTM zone"},
      {"a.jpg = 017 0 1 1 0", "zone '017' is not a UTM zone"},
      {"a.jpg = 17 57300x 4664499 573749 4664000",
       "low easting '57300x' is not a whole number of metres"},
      {"a.jpg = 17 573000 4664499.5 573749 4664000",
       "high northing '4664499.5' is not a whole number"},
      {"a.jpg = 17 -1 4664499 573749 4664000", "low easting '-1'"},
      {"a.jpg = 17 573000 4664499 1000000 4664000", "high easting '1000000'"},
      {"a.jpg = 17 573750 4664499 573749 4664000",
       "low easting 573750 lies above high easting 573749"},
      {"a.jpg = 17 573000 4663999 573749 4664000",
       "low northing 4664000 lies above high northing 4663999"},
  };
  for (auto [line, message] : cases) {
    // The init capture gives the lambda an ordinary reference, because C++17 does not let a lambda
    // capture a structured binding by its own name.
    std::string error = ErrorOf([&l = line] { ParseSheetLine(l); });
    // rfind with position 0 can match only at the start, so this tests for a prefix: the error
    // must open with the whole faulty line in quotes.
    EXPECT_EQ(error.rfind(std::string("tile-list line '") + line + "': ", 0),
              0u)
        << error;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(TileListTest, WrittenLinesReadBack) {
  std::string text;
  // The writer takes the name without its extension and adds ".jpg" and the line end itself. The
  // numbers go in as text, in the order in which the line holds them.
  AppendTileListLine(&text, "usq573046640", "17", "573000", "4664499", "573749",
                     "4664000");
  EXPECT_EQ(text, "usq573046640.jpg = 17 573000 4664499 573749 4664000\n");
  // The text still ends in its newline, which the parser takes as one more separator.
  Sheet sheet = ParseSheetLine(text);
  EXPECT_EQ(SheetName(sheet), "usq573046640");
  // Since the high ends lie one past the last metre, plain subtraction gives the size: 573750 -
  // 573000 = 750, with no one to add.
  EXPECT_EQ(sheet.east_max - sheet.east_min, 750);
  EXPECT_EQ(sheet.north_max - sheet.north_min, 500);
  // A line does not say which hemisphere it means, so the caller supplies it. The parentheses keep
  // the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ(SheetZone(sheet, Hemisphere::kSouth), (UtmZone{17, true}));
}

// A sheet written through the writer's side of the bounds rule reads back
// with the same ends, up to the largest bounds a line may hold.
TEST(TileListTest, SheetEndsSurviveTheBoundsRuleBothWays) {
  // The ends here are one past the last metre. The second case is a sheet of one metre, written
  // with 0 for all four bounds; the third is written with the highs 999999 and 9999999, the
  // largest that six and seven digits hold.
  const struct {
    int64_t east_min, east_end, north_min, north_end;
  } cases[] = {
      {573000, 573750, 4664000, 4664500},
      {0, 1, 0, 1},
      {999000, 1'000'000, 9'999'000, 10'000'000},
  };
  for (const auto& c : cases) {
    std::string text;
    // High ends go through TileListHighBound, which undoes the parser's added metre: 573750 is
    // written as 573749 and read back as 573750. Low ends are written unchanged.
    AppendTileListLine(&text, "usq1", "17", IntegerText(c.east_min),
                       IntegerText(TileListHighBound(c.north_end)),
                       IntegerText(TileListHighBound(c.east_end)),
                       IntegerText(c.north_min));
    SCOPED_TRACE(text);
    Sheet sheet = ParseSheetLine(text);
    EXPECT_EQ(sheet.east_min, c.east_min);
    EXPECT_EQ(sheet.east_max, c.east_end);
    EXPECT_EQ(sheet.north_min, c.north_min);
    EXPECT_EQ(sheet.north_max, c.north_end);
  }
}

// The image name is a path the programs write to: only a plain NAME.jpg
// inside WorkPath passes.
TEST(ParseSheetLineTest, RefusesNamesThatAreNoPlainImageFile) {
  // The control-byte names are split into two literals because a hex escape takes every hex digit
  // that follows, and the 'b' would become part of it. In the expected text the byte shows as the
  // four characters \x01.
  const std::pair<std::string, const char*> cases[] = {
      {"terrafetcher.txt", "image name 'terrafetcher.txt' is not NAME.jpg"},
      {"a.png", "is not NAME.jpg"},
      {".jpg", "is not NAME.jpg"},
      {"a.jpg.aux.xml", "is not NAME.jpg"},
      {"../x.jpg", "image name '../x.jpg' holds a '/'"},
      {"/etc/x.jpg", "holds a '/'"},
      {"sub/x.jpg", "holds a '/'"},
      {".x.jpg", "begins with '.'"},
      {"-x.jpg", "begins with '-'"},
      {std::string("a\x01"
                   "b.jpg"),
       "image name 'a\\x01b.jpg' holds a control"},
      {std::string("a\x7f"
                   "b.jpg"),
       "holds a control character"},
  };
  for (const auto& [name, message] : cases) {
    // Zone and bounds are valid in every line built here, so the name alone can cause the error.
    std::string line = name + " = 17 0 499 749 0";
    std::string error = ErrorOf([&] { ParseSheetLine(line); });
    EXPECT_NE(error.find(message), std::string::npos) << name << ": " << error;
  }
  // Dots, hyphens and underscores are allowed inside a name, and just the final ".jpg" is taken
  // off.
  EXPECT_EQ(SheetName(ParseSheetLine("a-b_c.d.jpg = 1 0 1 1 0")), "a-b_c.d");
}

TEST(TileListTest, ReadsEveryLineAndNamesTheFaultyOne) {
  test::TempFolder folder;
  const std::string path = folder / "terrafetcher.txt";
  test::WriteFile(path,
                  "a.jpg = 17 0 499 749 0\r\n\n"
                  "b.jpg = 17 0 999 749 500\n   \n");
  std::vector<TileListEntry> entries = ReadTileList(path, kUs);
  ASSERT_EQ(entries.size(), 2u);
  // The entry keeps its line as text without the carriage return and newline that ended it. The
  // empty line and the one of blanks gave no entry.
  EXPECT_EQ(entries[0].line, "a.jpg = 17 0 499 749 0");
  EXPECT_EQ(entries[1].sheet.image_name, "b.jpg");
  EXPECT_EQ(entries[1].sheet.north_min, 500);

  test::WriteFile(path, "a.jpg = 17 0 499 749 0\nb.jpg = 70 0 999 749 500\n");
  std::string error = ErrorOf([&] { ReadTileList(path, kUs); });
  // Lines are counted from 1, and the position goes in front of the message that the line parser
  // gives.
  EXPECT_EQ(error.rfind(path + ":2: tile-list line 'b.jpg = 70", 0), 0u)
      << error;
  EXPECT_NE(ErrorOf([&] { ReadTileList(folder / "missing.txt", kUs); }), "");
}

// Hand-edited lists: the first faulty line is named, with what is wrong.
TEST(TileListTest, RefusesBadNamesDuplicatesAndTinySheets) {
  test::TempFolder folder;
  const std::string path = folder / "terrafetcher.txt";
  const std::string good = "a.jpg = 17 0 499 749 0\n";
  // The error is what must follow the path at the start of the message. The sheet in c.jpg runs
  // from 0 to 748, so it is 749 m wide, one short of what "us" needs; in one.jpg equal bounds make
  // a sheet of 1 x 1 m.
  const struct {
    std::string text;
    const ChartType& type;
    std::string error;
  } cases[] = {
      {good + "terrafetcher.txt = 17 0 499 749 0\n", kUs,
       ":2: tile-list line 'terrafetcher.txt = 17 0 499 749 0': image name "
       "'terrafetcher.txt' is not NAME.jpg"},
      {good + "../x.jpg = 17 0 499 749 0\n", kUs, ":2: tile-list line"},
      {good + "b.jpg = 17 0 999 749 500\n" + good, kUs,
       ":3: tile-list line 'a.jpg = 17 0 499 749 0': image name 'a.jpg' is "
       "given on line 1 too"},
      {"one.jpg = 17 1000 1000 1000 1000\n", kUs,
       ":1: tile-list line 'one.jpg = 17 1000 1000 1000 1000': the sheet is "
       "1 x 1 m, smaller than the 750 x 500 m that chart type us needs"},
      {good + "c.jpg = 17 0 499 748 0\n", kUs, ":2: tile-list line 'c.jpg"},
      {good, *FindChartType("ps"),
       ":1: tile-list line 'a.jpg = 17 0 499 749 0': the sheet is 750 x 500 "
       "m, smaller than the 3000 x 2000 m that chart type ps needs for its "
       "3000 x 2000 pixel images"},
  };
  for (const auto& c : cases) {
    test::WriteFile(path, c.text);
    std::string error = ErrorOf([&] { ReadTileList(path, c.type); });
    EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << c.text << error;
  }
  // Each type's own sheets pass, and a "ub" sheet down to a metre a pixel.
  for (const ChartType& type : ChartTypes()) {
    // The highs are written as size minus one, so each sheet has exactly its type's size. For "us"
    // the line is "a.jpg = 17 0 499 749 0", which reads back as 750 x 500 m.
    test::WriteFile(path, "a.jpg = 17 0 " +
                              std::to_string(type.sheet_height - 1) + " " +
                              std::to_string(type.sheet_width - 1) + " 0\n");
    EXPECT_EQ(ReadTileList(path, type).size(), 1u) << type.code;
  }
  // Highs of 2999 east and 1999 north make a sheet of 3000 x 2000 m.
  test::WriteFile(path, "a.jpg = 17 0 1999 2999 0\n");
  EXPECT_EQ(ReadTileList(path, *FindChartType("ub")).size(), 1u);
}

}  // namespace
}  // namespace chartkit
