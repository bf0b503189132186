/*
 * Feeds region texts to ParseRegion through Parse and checks the fields filled from tokens 3, 4,
 * 5, 10 and 11, or the Error raised when there are fewer than eleven. Tokens are counted across
 * line breaks, so position alone decides their meaning.
 */
#include "gridplan/region.h"

#include <cmath>
#include <string>

#include "common/error.h"
#include "common/tokens.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan {
namespace {

// The path is just a label here: the text comes from the argument, and the path returns at the
// front of error messages.
Region Parse(std::string_view text) {
  TokenReader reader(text);
  return ParseRegion(&reader, "work/TerraFetcherRegion.txt");
}

TEST(RegionTest, Table) {
  const struct {
    std::string text;
    Region region;
  } cases[] = {
      {"a b 17 100 400 x x x x 700 100", {"17", 100, 400, 700, 100}},
      // Any separators; tokens after the eleventh are not read.
      {"1\n2\r\n017\t-1.5e3\n\n-2 6 7 8 9 0x10 .25 12 junk",
       {"017", -1500, -2, 16, 0.25}},
      // Bounds use the longest leading number; none gives 0.
      {"a b 17a 12abc west 6 7 8 9 1e2x 5,5", {"17a", 12, 0, 100, 5}},
  };
  for (const auto& c : cases) {
    // The number stays text, so "017" keeps its zero, while 0x10 is read as 16. Bottom may exceed
    // top, as 400 and 100 do in the first row.
    Region region = Parse(c.text);
    EXPECT_EQ(region.number, c.region.number) << c.text;
    EXPECT_EQ(region.left, c.region.left) << c.text;
    EXPECT_EQ(region.bottom, c.region.bottom) << c.text;
    EXPECT_EQ(region.right, c.region.right) << c.text;
    EXPECT_EQ(region.top, c.region.top) << c.text;
  }
}

TEST(RegionTest, NonFiniteBoundsAreReadAsSuch) {
  Region region = Parse("a b 17 inf -INFINITY 6 7 8 9 nan 0");
  // isinf accepts either sign, so the minus of -INFINITY goes unchecked; NaN equals nothing,
  // itself included, hence isnan.
  EXPECT_TRUE(std::isinf(region.left));
  EXPECT_TRUE(std::isinf(region.bottom));
  EXPECT_TRUE(std::isnan(region.right));
}

TEST(RegionTest, FewerThanElevenTokensIsAnError) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"",
       "work/TerraFetcherRegion.txt: holds 0 tokens, a region file needs "
       "11"},
      {"one\n",
       "work/TerraFetcherRegion.txt: holds 1 token, a region file "
       "needs 11"},
      {"1 2 3 4 5 6 7 8 9 10\n\n",
       "work/TerraFetcherRegion.txt: holds 10 "
       "tokens, a region file needs 11"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.text);
      // Reached only if Parse returns; the failure is recorded and the loop goes on to the next
      // row.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace chartkit::gridplan
