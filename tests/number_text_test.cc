/*
 * Checks the number conversions in both directions: text is read up to the end of its longest
 * numeric start, and values are written as text. Tables pin the readings and the integer texts.
 * Fixed-precision texts of doubles are compared with snprintf at the same precision, and the
 * shortest texts are read back with strtod. The tests share no state, and doubles are compared
 * exactly, with no tolerance.
 */
#include "common/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace chartkit {
namespace {

// Leading white space is skipped and whatever follows the number is ignored: "2.5e+2x" gives 250.
// Text that starts with no number gives 0 rather than an error.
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
  // Letter case does not matter here, and trailing text is dropped as it is after digits.
  for (const char* text : {"inf", "INF", "Infinity", "infinityx", "+iNf"}) {
    EXPECT_EQ(NumberFromText(text), inf) << text;
  }
  EXPECT_EQ(NumberFromText("-inf"), -inf);
  for (const char* text : {"nan", "NaN", "-nan", "nan(123)"}) {
    EXPECT_TRUE(std::isnan(NumberFromText(text))) << text;
  }
  // A value too large for a double reads as infinity, not as an error or the largest finite value.
  EXPECT_EQ(NumberFromText("1e999"), inf);
}

TEST(NumberFromTextTest, StopsAtNulByte) {
  // The length 5 keeps the NUL and the "34" in the string. The literal is split because "\034"
  // would be a single octal escape.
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
    // The capacity has to hold the longest text, the 20 characters of the smallest int64_t.
    char buffer[kIntegerTextCapacity];
    EXPECT_EQ(IntegerTextInto(c.value, buffer), c.text);
    // Starting from "x" shows that the call appends and does not replace.
    std::string appended = "x";
    AppendInteger(appended, c.value);
    EXPECT_EQ(appended, "x" + c.text);
  }
}

// The texts of doubles agree with what the C library's printf writes for
// the same conversion: "%.6g", "%.10f" and "%.17g".
TEST(DoubleTextTest, AgreesWithPrintf) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {
      0,         -0.0,          0.5,  0.504166666666, 1.0 / 60, 1e-5 / 0.6,
      0.9999995, 0.99999949999, 41.5, -2147483648,    1e300,    -1e-300,
      0.1,       4664126.25,    inf,  -inf,           nan,      -nan};
  for (double value : values) {
    SCOPED_TRACE(value);
    // The longest text is 1e300 under "%.10f": 301 digits, the point and 10 decimals, 312
    // characters.
    char expected[512];
    std::snprintf(expected, sizeof expected, "%.6g", value);
    EXPECT_EQ(SignificantText(value, 6), expected);
    std::snprintf(expected, sizeof expected, "%.17g", value);
    EXPECT_EQ(RoundTripText(value), expected);
    EXPECT_EQ(std::strtod(RoundTripText(value).c_str(), nullptr) == value,
              value == value);  // NaN never compares equal
    // The fixed-point texts are checked for finite values only.
    if (!std::isfinite(value)) continue;
    std::snprintf(expected, sizeof expected, "%.10f", value);
    EXPECT_EQ(FixedText(value, 10), expected);
    std::string appended;
    AppendFixed(appended, value, 2);
    std::snprintf(expected, sizeof expected, "%.2f", value);
    EXPECT_EQ(appended, expected);
  }
}

// The shortest texts read back as the value and lose any digit they drop.
TEST(DoubleTextTest, ShortestTextsReadBack) {
  const struct {
    double value;
    std::string shortest;
    std::string fixed;
  } cases[] = {
      {0.1, "0.1", "0.1"},
      {573112, "573112", "573112"},
      {1e20, "1e+20", "100000000000000000000"},
      {-0.5, "-0.5", "-0.5"},
      {2e-7, "2e-07", "0.0000002"},
      {1.0 / 3, "0.3333333333333333", "0.3333333333333333"},
  };
  for (const auto& c : cases) {
    std::string shortest;
    // The two forms part where general notation needs an exponent: 1e20 is "1e+20" here but 21
    // plain digits from AppendShortestFixed.
    AppendShortest(shortest, c.value);
    EXPECT_EQ(shortest, c.shortest);
    std::string fixed;
    AppendShortestFixed(fixed, c.value);
    EXPECT_EQ(fixed, c.fixed);
    EXPECT_EQ(std::strtod(fixed.c_str(), nullptr), c.value);
  }
}

}  // namespace
}  // namespace chartkit
