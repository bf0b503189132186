#include "tplfill/header_fields.h"

#include "gtest/gtest.h"

namespace chartkit::tplfill {
namespace {

TEST(HeaderFieldsTest, ProfilesMatchOnlyTheExactCodes) {
  struct Case {
    const char* code;
    bool known;
    const char* title;
    const char* scale;
  };
  const Case cases[] = {
      {"us", true, "Color Photo - not for navigational use", "15000"},
      {"ub", true, "Color Photo - not for navigational use", "15000"},
      {"ps", true, "B&W Photo - not for navigational use", "15000"},
      {"pb", true, "B&W Photo - not for navigational use", "15000"},
      {"ts", true, "Topo Chart - not for navigational use", "30000"},
      {"tb", true, "Topo Chart - not for navigational use", "30000"},
      {"US", false, "", ""},
      {"tsx", false, "", ""},
      {"ts,", false, "", ""},
      {"ChartType=ts", false, "", ""},
      {"t", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    HeaderFields fields;
    EXPECT_EQ(ApplyChartTypeProfile(c.code, &fields), c.known);
    EXPECT_EQ(fields['a'], c.title);
    EXPECT_EQ(fields['b'], c.title);
    EXPECT_EQ(fields['c'], c.known ? "3000" : "");
    EXPECT_EQ(fields['d'], c.known ? "2000" : "");
    EXPECT_EQ(fields['e'], c.scale);
  }
}

}  // namespace
}  // namespace chartkit::tplfill
