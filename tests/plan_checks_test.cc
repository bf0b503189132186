// The planner's checks of a grid before anything is written: sheets that
// would share a name, and why a grid is empty.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/chart_type.h"
#include "gridplan/empty_grid.h"
#include "gridplan/grid.h"
#include "gridplan/name_collision.h"
#include "gridplan/sheet_name.h"
#include "gridplan/zone_range.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan {
namespace {

// The chart-type row of CODE, one of the six codes.
const ChartType& Type(std::string_view code) {
  // FindChartType gives null for a code it does not know. Throwing turns a mistyped code in a test
  // into a failure that names it, where returning the reference would dereference null.
  const ChartType* type = FindChartType(code);
  if (type == nullptr) throw std::invalid_argument(std::string(code));
  return *type;
}

// The bounds go in as pairs, both x before both y, and all four are inclusive: x0 and x1 are the
// lower corners of the first and last columns. With w 750, x0 0 and x1 750 there are two columns.
Grid MakeGrid(int32_t w, int32_t h, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1) {
  Grid grid;
  grid.w = w;
  grid.h = h;
  grid.x0 = x0;
  grid.x1 = x1;
  grid.y0 = y0;
  grid.y1 = y1;
  return grid;
}

// Every sheet's name, the slow way: the first two sheets in walk order
// whose names are equal.
std::optional<NameCollision> BruteForce(const Grid& grid,
                                        const std::string& type,
                                        const std::string& zone) {
  // Maps each name to the lower corner of the first sheet that had it.
  std::map<std::string, std::pair<int64_t, int64_t>> seen;
  // The walk goes up each column before moving east. The 64-bit counters let the last step pass
  // the bound without overflow: 2147328000 + 192000 no longer fits in 32 bits.
  for (int64_t x = grid.x0; x <= grid.x1; x += grid.w) {
    for (int64_t y = grid.y0; y <= grid.y1; y += grid.h) {
      std::string name = SheetName(Type(type), zone, x, y);
      // When the name is already present, emplace changes nothing and the iterator points at the
      // earlier entry, so the corner of the first sheet is still there to report.
      auto [it, inserted] = seen.emplace(name, std::make_pair(x, y));
      if (!inserted) {
        return NameCollision{it->second.first, it->second.second, x, y, name};
      }
    }
  }
  return std::nullopt;
}

// A corner belongs to the grid when it lies within the bounds and a whole number of steps from the
// origin. The bounds are tested first, so the remainder is taken of a difference that is not
// negative: for x0 -7500, w 750 and x -750 it is 6750 % 750 = 0.
bool OnGrid(const Grid& grid, int64_t x, int64_t y) {
  return x >= grid.x0 && x <= grid.x1 && (x - grid.x0) % grid.w == 0 &&
         y >= grid.y0 && y <= grid.y1 && (y - grid.y0) % grid.h == 0;
}

// The collision found is real: two different sheets of the grid whose
// names are both the name reported.
void ExpectRealCollision(const Grid& grid, const std::string& type,
                         const std::string& zone, const NameCollision& c) {
  EXPECT_TRUE(OnGrid(grid, c.first_x, c.first_y));
  EXPECT_TRUE(OnGrid(grid, c.second_x, c.second_y));
  // One differing coordinate is enough. Without this check a sheet paired with itself would pass,
  // since its name trivially equals itself.
  EXPECT_TRUE(c.first_x != c.second_x || c.first_y != c.second_y);
  EXPECT_EQ(SheetName(Type(type), zone, c.first_x, c.first_y), c.name);
  EXPECT_EQ(SheetName(Type(type), zone, c.second_x, c.second_y), c.name);
}

// A name joins the cut text of x to the cut text of y with nothing between them, so two sheets can
// clash in two ways. Either a cut drops the digits that differ, as with 1500 and 15000, both
// "1500" for type us, or the digits shift from one text to the other, as with 12 + 34567 and 123 +
// 4567.
TEST(NameCollisionTest, Cases) {
  const struct Case {
    const char* what;
    const char* type;
    const char* zone;
    Grid grid;
    std::optional<NameCollision> expected;
  } cases[] = {
      {"x 1500 and 15000 keep the same four characters", "us", "q",
       MakeGrid(750, 500, 0, 1500000, 0, 500000),
       NameCollision{1500, 0, 15000, 0, "usq15000"}},
      {"y 8000 and 80000 keep the same four characters", "ts", "",
       MakeGrid(12000, 8000, 396000, 396000, 8000, 80000),
       NameCollision{396000, 8000, 396000, 80000, "ts3968000"}},
      {"negative x: -750 whole and -7500 cut to -750", "us", "q",
       MakeGrid(750, 500, -7500, 0, 0, 0),
       NameCollision{-7500, 0, -750, 0, "usq-7500"}},
      {"negative y near the equator: -5000 whole, -50000 cut", "us", "q",
       MakeGrid(750, 500, 0, 0, -50000, 500),
       NameCollision{0, -50000, 0, -5000, "usq0-5000"}},
      {"ub x 12000 and 120000 keep 120", "ub", "l",
       MakeGrid(12000, 8000, 0, 120000, 0, 8000),
       NameCollision{12000, 0, 120000, 0, "ubl1200"}},
      {"across the boundary: 12 + 34567 and 123 + 4567", "us", "q",
       MakeGrid(111, 30000, 12, 123, 4567, 34567),
       NameCollision{12, 34567, 123, 4567, "usq1234567"}},
      {"the benchmark grid", "us", "q",
       MakeGrid(750, 500, 150000, 900000, 1000000, 2000000), std::nullopt},
      {"near the equator and the meridian, both signs", "us", "q",
       MakeGrid(750, 500, -3000, 3000, -4500, 9500), std::nullopt},
      {"y from 0 up to 10000: texts of four and five characters", "us", "q",
       MakeGrid(750, 500, 0, 750, 0, 10000), std::nullopt},
      {"tb over the whole 32-bit range", "tb", "",
       MakeGrid(192000, 128000, -2147328000, 2147328000, 0, 0),
       NameCollision{-2147328000, 0, -2147136000, 0, "tb-210"}},
      {"one sheet", "ps", "", MakeGrid(3000, 2000, 3000, 3000, 2000, 2000),
       std::nullopt},
      {"no sheets", "us", "q", MakeGrid(750, 500, 0, 750, 1000, 500),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<NameCollision> found =
        FindNameCollision(c.grid, Type(c.type), c.zone);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    // Both sides are empty here, because the assertion above has already compared their presence.
    if (!found) continue;
    EXPECT_EQ(found->name, c.expected->name);
    // Either sheet may be reported first, so the coordinates are compared in sorted order. Sorting
    // x and y separately loses which x goes with which y; ExpectRealCollision below restores that,
    // because a wrongly paired corner would give another name.
    EXPECT_EQ(std::minmax(found->first_x, found->second_x),
              std::minmax(c.expected->first_x, c.expected->second_x));
    EXPECT_EQ(std::minmax(found->first_y, found->second_y),
              std::minmax(c.expected->first_y, c.expected->second_y));
    ExpectRealCollision(c.grid, c.type, c.zone, *found);
  }
}

// Small grids of many steps and origins, near zero and near the places
// where the texts grow by a character, each checked against every name.
TEST(NameCollisionTest, AgreesWithEveryNameOfSmallGrids) {
  // Origins such as 994 and 9990 lie just below a power of ten and the negative ones just below
  // zero, so that a few steps change the length or the sign of the text.
  const int32_t origins[] = {-1210, -130, -15, -1, 0, 7, 95, 994, 9990};
  // Two is the smallest count that has a step at all. With both types the loops make 3888 grids of
  // at most 23 x 23 = 529 sheets, few enough to name every sheet.
  const int32_t counts[] = {2, 23};
  const std::pair<int32_t, int32_t> steps[] = {
      {1, 1}, {7, 3}, {37, 53}, {111, 1000}, {750, 500}, {3000, 2000}};
  bool collisions_seen = false;
  bool cross_boundary_seen = false;
  for (const std::string type : {"us", "ts"}) {
    for (auto [w, h] : steps) {
      for (int32_t x0 : origins) {
        for (int32_t columns : counts) {
          for (int32_t y0 : origins) {
            for (int32_t rows : counts) {
              // The last bound is inclusive, so it lies one step less than the count from the
              // origin: x0 -15, w 7 and 23 columns end at 139.
              const Grid grid = MakeGrid(w, h, x0, x0 + (columns - 1) * w, y0,
                                         y0 + (rows - 1) * h);
              std::optional<NameCollision> brute = BruteForce(grid, type, "q");
              std::optional<NameCollision> found =
                  FindNameCollision(grid, Type(type), "q");
              // Only whether a collision exists must agree. The two searches may report different
              // pairs, so the pair found is checked on its own below.
              ASSERT_EQ(found.has_value(), brute.has_value())
                  << type << " w " << w << " h " << h << " x0 " << x0
                  << " columns " << columns << " y0 " << y0 << " rows " << rows
                  << (brute ? " brute: " + brute->name : "");
              if (!found) continue;
              ExpectRealCollision(grid, type, "q", *found);
              collisions_seen = true;
              // A pair that differs in both x and y, as 12 + 34567 and 123 + 4567 do, is counted
              // apart from one that shares a coordinate.
              if (found->first_x != found->second_x &&
                  found->first_y != found->second_y) {
                cross_boundary_seen = true;
              }
            }
          }
        }
      }
    }
  }
  // The grids reach both kinds of collision.
  EXPECT_TRUE(collisions_seen);
  // If the tables above were changed so that no such pair occurred, the comparisons would still
  // pass while testing less; this makes that change fail.
  EXPECT_TRUE(cross_boundary_seen);
}

// The character counts in the message follow the chart type: 4 and 5 for us, 3 and 4 for ts. With
// ts, y 80000 is cut to 8000, which is why both sheets are named ts08000.
TEST(NameCollisionTest, MessageNamesBothCornersAndTheName) {
  EXPECT_EQ(NameCollisionMessage({1500, 0, 15000, 0, "usq15000"}, Type("us")),
            "the sheets with lower corners (1500, 0) and (15000, 0) would "
            "both be named usq15000: a name keeps only the first 4 characters "
            "of x and 5 of y, so plan this region in parts whose names stay "
            "apart");
  EXPECT_NE(NameCollisionMessage({0, 8000, 0, 80000, "ts08000"}, Type("ts"))
                .find("first 3 characters of x and 4 of y"),
            std::string::npos);
}

// Region's numbers run Left, Bottom, Right, Top. Bottom is the northern bound and gives y1, while
// Top gives y0, so the first case, with Bottom 400 and Top 100, is the right way round. The grids
// are written out by hand, already snapped, and the reason quotes both the region's number and the
// snapped one.
TEST(EmptyGridTest, SaysWhichBoundsAreTheWrongWayRound) {
  const struct {
    Region region;
    Grid grid;
    std::string reason;
  } cases[] = {
      {{"17", 100, 400, 700, 100}, MakeGrid(750, 500, 0, 750, 0, 500), ""},
      {{"17", 0, -600, 0, 600},
       MakeGrid(750, 500, 0, 750, 500, 0),
       "the grid has no sheets: Top 600 (token 11) snaps to 500, north of "
       "Bottom -600 (token 5), which snaps to 0; token 5, Bottom, is the "
       "northern bound and must lie north of token 11, Top"},
      {{"17", 2000, 400, 100.5, 100},
       MakeGrid(750, 500, 1500, 750, 0, 500),
       "the grid has no sheets: Left 2000 (token 4) snaps to 1500, east of "
       "Right 100.5 (token 10), which snaps to 750; token 10, Right, is the "
       "eastern bound and must lie east of token 4, Left"},
      {{"17", 2000, -600, 100, 600},
       MakeGrid(750, 500, 1500, 750, 500, 0),
       "the grid has no sheets: Left 2000 (token 4) snaps to 1500, east of "
       "Right 100 (token 10), which snaps to 750; token 10, Right, is the "
       "eastern bound and must lie east of token 4, Left; and Top 600 "
       "(token 11) snaps to 500, north of Bottom -600 (token 5), which "
       "snaps to 0; token 5, Bottom, is the northern bound and must lie "
       "north of token 11, Top"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EmptyGridReason(c.region, c.grid), c.reason);
    // The reason is given exactly when the grid is empty.
    EXPECT_EQ(c.reason.empty(), SheetCount(c.grid) > 0);
  }
}

// Sheets the snapping pushes past the zone's range are named before
// anything is fetched: the column a region near the east edge gets.
TEST(ZoneRangeTest, SheetsOutsideTheZoneAreNamed) {
  Plan plan;
  plan.chart_type = *FindChartType("tb");
  // These grids are filled in member order: w, h, x0, x1, y0, y1. A sheet reaches from its corner
  // to one metre short of the next, so the first case ends exactly at 750000 + 250000 - 1 = 999999
  // and 9000000 + 1000000 - 1 = 9999999. In the last case the upper row ends at 9984000 + 128000 -
  // 1 = 10111999, which puts its five sheets outside.
  const struct {
    const char* name;
    Grid grid;
    std::string start;  // "" for none outside
  } cases[] = {
      {"inside, touching both ends",
       {250000, 1000000, 0, 750000, 0, 9000000},
       ""},
      {"one column past 999999",
       {192000, 128000, 576000, 960000, 5120000, 5120000},
       "1 of the 3 sheets reach outside the UTM zone's eastings 0 to 999999 "
       "and northings 0 to 9999999: tb9605120 (eastings 960000 to 1151999, "
       "northings 5120000 to 5247999); the image fetcher"},
      {"a row past 9999999, named up to three",
       {192000, 128000, 0, 768000, 9856000, 9984000},
       "5 of the 10 sheets reach outside the UTM zone's eastings 0 to 999999 "
       "and northings 0 to 9999999: tb09984 (eastings 0 to 191999, northings "
       "9984000 to 10111999), tb1929984 (eastings 192000 to 383999, "
       "northings 9984000 to 10111999), tb3849984 (eastings 384000 to "
       "575999, northings 9984000 to 10111999) and 2 more; the image"},
  };
  for (const auto& c : cases) {
    plan.grid = c.grid;
    std::string reason = SheetsOutsideZoneReason(plan);
    // An empty start needs its own check, since the prefix comparison below would accept every
    // reason for it.
    if (c.start.empty()) {
      EXPECT_EQ(reason, "") << c.name;
    } else {
      // Only the beginning is compared; the wording after it is left open.
      EXPECT_EQ(reason.substr(0, c.start.size()), c.start) << c.name;
    }
  }
}

}  // namespace
}  // namespace chartkit::gridplan
