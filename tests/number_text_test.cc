#include "common/number_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace chartkit {
namespace {

TEST(NumberFromTextTest, Table) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-17.5", -17.5},
      {"+3", 3},
      {" \t\n12", 12},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"2.5e+2x", 250},
      {"1e", 1},       // an exponent without digits is not part of it
      {"1.2.3", 1.2},  // only one '.'
      {"12abc", 12},
      {"0x1A", 26},
      {"0X10", 16},
      {"0x1.8p1", 3},
      {"-0x10", -16},
      {"0xg", 0},  // "0" is the longest number
      {"749.9999999999999", 749.9999999999999},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"e5", 0},
      {"1,5", 1},  // the C locale's decimal point is '.'
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberFromText(c.text), c.value) << "text: " << c.text;
  }
}

TEST(NumberFromTextTest, InfinityAndNan) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* text : {"inf", "INF", "Infinity", "infinityx", "+iNf"}) {
    EXPECT_EQ(NumberFromText(text), inf) << text;
  }
  EXPECT_EQ(NumberFromText("-inf"), -inf);
  for (const char* text : {"nan", "NaN", "-nan", "nan(123)"}) {
    EXPECT_TRUE(std::isnan(NumberFromText(text))) << text;
  }
  EXPECT_EQ(NumberFromText("1e999"), inf);
}

TEST(NumberFromTextTest, StopsAtNulByte) {
  EXPECT_EQ(NumberFromText(std::string("12\0"
                                       "34",
                                       5)),
            12);
}

TEST(IntegerTextTest, Table) {
  const struct {
    int64_t value;
    std::string text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-750, "-750"},
      {128000, "128000"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntegerText(c.value), c.text);
    char buffer[kIntegerTextCapacity];
    EXPECT_EQ(IntegerTextInto(c.value, buffer), c.text);
  }
}

}  // namespace
}  // namespace chartkit
