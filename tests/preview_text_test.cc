// Text pieces of the preview files: numbers, and input texts made safe for
// JSON strings and XML whatever bytes they hold.
#include "gridplan/preview_text.h"

#include <string>

#include "common/number_text.h"
#include "gtest/gtest.h"

namespace chartkit::gridplan {
namespace {

TEST(PreviewTextTest, Numbers) {
  std::string text;
  AppendInteger(text, -2147483648LL);
  text += ' ';
  AppendFixed(text, -0.5, 2);
  text += ' ';
  AppendFixed(text, 42.12345678951, 9);
  text += ' ';
  AppendShortest(text, 0.1);
  text += ' ';
  AppendShortest(text, 573112);
  EXPECT_EQ(text, "-2147483648 -0.50 42.123456790 0.1 573112");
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
}  // namespace chartkit::gridplan
