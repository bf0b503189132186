#include "tplfill/expand.h"

#include <string>

#include "gtest/gtest.h"
#include "tplfill/header_fields.h"

namespace chartkit::tplfill {
namespace {

const std::string kColorTitle = "Color Photo - not for navigational use";

HeaderFields FieldsFor(std::string_view code) {
  HeaderFields fields;
  ApplyChartTypeProfile(code, &fields);
  ApplyFixedFields(&fields);
  fields['i'] = "41.5";
  fields['j'] = "-071.25";
  fields['k'] = "-070.5";
  fields['l'] = "40.75";
  return fields;
}

class CollectingSink : public ExpansionSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Feeds TEXT in pieces of PIECE bytes, the first piece FIRST bytes long.
std::string ExpandInPieces(std::string_view text, const HeaderFields& fields,
                           size_t first, size_t piece) {
  CollectingSink sink;
  TemplateExpander expander(fields, &sink);
  expander.Feed(text.substr(0, first));
  for (size_t at = first; at < text.size(); at += piece) {
    expander.Feed(text.substr(at, piece));
  }
  expander.Finish();
  return sink.text();
}

// TEXT fed to the expander whole.
std::string ExpandTemplate(std::string_view text, const HeaderFields& fields) {
  return ExpandInPieces(text, fields, text.size(), 1);
}

TEST(ExpandTest, Expands) {
  struct Case {
    const char* code;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"ts", "SC=%e%zDATE=%h%z", "SC=30000\nDATE=10/10/2009\n"},
      {"us", "NA= %a", "NA= " + kColorTitle},
      {"us", "%a|%b|%c|%d|%e|%f|%g|%h|%i|%j|%k|%l|%z|%4|",
       " " + kColorTitle + "|" + kColorTitle +
           "|3000|2000|15000|2009|12|10/10/2009|41.5|-071.25|-070.5|40.75|\n|"
           "    |"},
      // Separators are dropped everywhere, also between '%' and its letter.
      {"us", " A B\tC\r\nD\vE\fF ", "ABCDEF"},
      {"us", "%z|% z|%\t\n\r\v\f z|%\n   c", "\n|\n|\n|3000"},
      {"us", "BSB/NA=%a%z\n    RA=%c,%d%z\n\tKNP/SC=%e%z\n",
       "BSB/NA= " + kColorTitle + "\nRA=3000,2000\nKNP/SC=15000\n"},
      {"us", "no line end at all", "nolineendatall"},
      // Capitals and other letters write nothing and are consumed.
      {"us", "%A%B%C%Z%L%I.", "."},
      {"us", "%m%y%0%5%!%.x", "x"},
      {"us", "%%z", "z"},
      {"us", "%%%%", ""},
      {"us", "a%% %z", "a\n"},
      // A trailing escape character writes nothing.
      {"us", "abc%", "abc"},
      {"us", "abc% \n\t", "abc"},
      {"us", "%", ""},
      {"us", "", ""},
      // Bytes 0x80 to 0xFF and NUL are ordinary characters.
      {"us", "\x80\x85\xA0\xFF%z\xC3\xA9", "\x80\x85\xA0\xFF\n\xC3\xA9"},
      {"us", "%\xE9x%\xA0y", "xy"},
      {"us", std::string("a\0b", 3), std::string("a\0b", 3)},
      // A code that matches no profile leaves a to e empty; a still writes
      // its space.
      {"xx", "[%a][%b][%c][%d][%e][%f]", "[ ][][][][][2009]"},
      {"ts", "%a%b%c%d%e",
       " Topo Chart - not for navigational use"
       "Topo Chart - not for navigational use3000200030000"},
      {"pb", "%a", " B&W Photo - not for navigational use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.text);
    HeaderFields fields = FieldsFor(c.code);
    EXPECT_EQ(ExpandTemplate(c.text, fields), c.expected);
    // The result must not depend on where the template is split.
    EXPECT_EQ(ExpandInPieces(c.text, fields, 0, 1), c.expected);
    for (size_t split = 1; split < c.text.size(); ++split) {
      EXPECT_EQ(ExpandInPieces(c.text, fields, split, c.text.size()),
                c.expected)
          << "split at " << split;
    }
  }
}

TEST(ExpandTest, LargeOutputAndLongFieldsPassThroughTheBuffer) {
  HeaderFields fields = FieldsFor("us");
  fields['i'] = std::string(100000, '7') + "END";
  const std::string piece = "  PLY/%i,%j%z\t%4X\xF0%a";
  const std::string piece_output =
      "PLY/" + fields['i'] + ",-071.25\n    X\xF0 " + kColorTitle;
  std::string text, expected;
  for (int i = 0; i < 50; ++i) {
    text += piece;
    expected += piece_output;
  }
  for (size_t chunk :
       {size_t{1000}, size_t{4093}, size_t{65536}, text.size()}) {
    SCOPED_TRACE(chunk);
    std::string output = ExpandInPieces(text, fields, chunk, chunk);
    ASSERT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected);
  }
}

TEST(ExpandTest, UnknownPlaceholdersAreListed) {
  const std::pair<const char*, const char*> kCases[] = {
      {"%a%b%l%z%4", ""},         {"", ""},       {"%m", "%m"},
      {"%Y%q%A%q", "%A, %Y, %q"}, {"%a%%", "%%"}, {"%1%z", "%1"},
  };
  for (auto [text, unknown] : kCases) {
    struct Sink : ExpansionSink {
      void Write(std::string_view) override {}
    } sink;
    TemplateExpander expander(FieldsFor("us"), &sink);
    expander.Feed(text);
    expander.Finish();
    EXPECT_EQ(UnknownPlaceholders(expander.letters_used()), unknown) << text;
  }
}

}  // namespace
}  // namespace chartkit::tplfill
