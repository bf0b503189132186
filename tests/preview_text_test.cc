// Text pieces of the preview files: degrees, and input texts made safe for
// JSON strings and XML whatever bytes they hold.
#include <cstdlib>
#include <string>

#include "common/number_text.h"
#include "gridplan/preview/text_escape.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan::preview {
namespace {

// Degrees as the GeoJSON writes them: nine decimals, rounded to the
// nearest unit of the last one, and read back by a JSON reader's strtod.
TEST(PreviewTextTest, DegreesRoundToNineDecimals) {
  struct Case {
    double degrees;
    const char* text;
  };
  const Case kCases[] = {
      {0, "0.000000000"},
      {180, "180.000000000"},
      {-180, "-180.000000000"},
      {-80.1168221139, "-80.116822114"},
      {42.1247083954, "42.124708395"},
      {0.0000000014, "0.000000001"},
      {0.0000000016, "0.000000002"},
      // Below half a unit: zero, written without a sign.
      {-0.0000000004, "0.000000000"},
      {-0.0000000006, "-0.000000001"},
      // Rounding carries into the whole degrees.
      {-179.9999999996, "-180.000000000"},
      {89.9999999995, "90.000000000"},
  };
  for (const Case& c : kCases) {
    char buffer[kMaxDegreeChars];
    char* end = WriteDegrees(buffer, c.degrees);
    std::string text(buffer, end);
    EXPECT_EQ(text, c.text) << c.degrees;
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), c.degrees, 0.5001e-9)
        << c.degrees;
  }
}

TEST(PreviewTextTest, Utf8SequenceLength) {
  struct Case {
    std::string text;
    size_t length;
  };
  const Case kCases[] = {
      {"", 0},
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE2\x82\xAC", 3},      // €
      {"\xF0\x9F\x97\xBA", 4},  // U+1F5FA
      {"\x80", 0},              // stray continuation byte
      {"\xC0\xAF", 0},          // overlong '/'
      {"\xE0\x80\xAF", 0},      // overlong '/'
      {"\xED\xA0\x80", 0},      // surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xC3", 0},              // truncated
      {"\xE2\x82"
       "a",
       0},  // continuation missing
      {"\xFF", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Utf8SequenceLength(c.text), c.length)
        << testing::PrintToString(c.text);
  }
}

TEST(PreviewTextTest, JsonAndXmlEscaping) {
  struct Case {
    std::string value;
    std::string json;
    std::string xml;
  };
  const Case kCases[] = {
      {"17", "\"17\"", "17"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "a&quot;b\\c"},
      {"<&>'", "\"<&>'\"", "&lt;&amp;&gt;&apos;"},
      {"x\x01y\x1f", "\"x\\u0001y\\u001f\"", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},
      // A Latin-1 byte is not UTF-8: it becomes U+FFFD.
      {"caf\xE9", "\"caf\xEF\xBF\xBD\"", "caf\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE", "\"\xEF\xBF\xBE\"", "\xEF\xBF\xBD"},
  };
  for (const Case& c : kCases) {
    std::string json;
    AppendJsonString(json, c.value);
    EXPECT_EQ(json, c.json) << testing::PrintToString(c.value);
    std::string xml;
    AppendXmlText(xml, c.value);
    EXPECT_EQ(xml, c.xml) << testing::PrintToString(c.value);
  }
}

}  // namespace
}  // namespace chartkit::gridplan::preview
