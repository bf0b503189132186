// ApplyChartTypeProfile: only an exact code sets the fields a to e; the
// values of each type are checked through the programs in
// chart_type_test.cc.
#include "tplfill/header_fields.h"

#include "gtest/gtest.h"

namespace chartkit::tplfill {
namespace {

TEST(HeaderFieldsTest, ProfilesMatchOnlyTheExactCodes) {
  for (const char* code : {"us", "ub", "ps", "pb", "ts", "tb"}) {
    SCOPED_TRACE(code);
    HeaderFields fields;
    EXPECT_TRUE(ApplyChartTypeProfile(code, &fields));
    EXPECT_NE(fields['a'], "");
    EXPECT_EQ(fields['b'], fields['a']);
    for (char letter : {'c', 'd', 'e'}) {
      EXPECT_NE(fields[letter], "") << letter;
    }
    for (char letter = 'f'; letter <= 'l'; ++letter) {
      EXPECT_EQ(fields[letter], "") << letter;
    }
  }
  for (const char* code : {"US", "tsx", "ts,", "ChartType=ts", "t", ""}) {
    SCOPED_TRACE(code);
    HeaderFields fields;
    fields['a'] = "kept";
    EXPECT_FALSE(ApplyChartTypeProfile(code, &fields));
    EXPECT_EQ(fields['a'], "kept");
    for (char letter = 'b'; letter <= 'l'; ++letter) {
      EXPECT_EQ(fields[letter], "") << letter;
    }
  }
}

}  // namespace
}  // namespace chartkit::tplfill
