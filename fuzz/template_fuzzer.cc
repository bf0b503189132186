// Template expansion.  The first input bytes pick the chart type, the sizes
// of the chunks the template is fed in and the length of one position field;
// the rest is the template.
// - The output equals that of a plain byte-by-byte reading of the rules.
// - It does not depend on where the template is split into chunks.
// - It never holds a separator that no placeholder or field wrote: no field
//   holds a tab, carriage return, vertical tab or form feed, so none may
//   appear; line ends come only from placeholder z.
// - A field's text is written as it is, never expanded again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/tokens.h"
#include "fuzz/fuzz_check.h"
#include "tplfill/expand.h"
#include "tplfill/header_fields.h"

namespace {

using chartkit::tplfill::HeaderFields;

std::string Reference(std::string_view text, const HeaderFields& fields) {
  std::string out;
  size_t i = 0;
  auto next = [&](char* c) {
    while (i < text.size() && chartkit::IsSeparator(text[i])) ++i;
    if (i == text.size()) return false;
    *c = text[i++];
    return true;
  };
  char c;
  while (next(&c)) {
    if (c != '%') {
      out += c;
      continue;
    }
    char letter;
    if (!next(&letter)) break;
    if (letter == 'z') {
      out += '\n';
    } else if (letter == '4') {
      out += "    ";
    } else if (letter >= 'a' && letter <= 'l') {
      if (letter == 'a') out += ' ';
      out += fields[letter];
    }
  }
  return out;
}

class Collect : public chartkit::tplfill::ExpansionSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  std::string text_;
};

// TEXT fed to the expander whole.
std::string ExpandWhole(std::string_view text,
                        const chartkit::tplfill::HeaderFields& fields) {
  Collect sink;
  chartkit::tplfill::TemplateExpander expander(fields, &sink);
  expander.Feed(text);
  expander.Finish();
  return sink.text_;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const char* const kCodes[] = {"us", "ub", "ps", "pb",
                                       "ts", "tb", "xx"};
  HeaderFields fields;
  chartkit::tplfill::ApplyChartTypeProfile(kCodes[data[0] % 7], &fields);
  chartkit::tplfill::ApplyFixedFields(&fields);
  fields['i'] = "41.504167";
  fields['j'] = "-071.258333";
  fields['l'] = "%z%a";
  // Mostly short; for one input in sixteen up to 128 KB, longer than the
  // expander's own buffer.
  size_t k_size = data[3] < 0xf0 ? data[3] : (data[3] - 0xef) * 8000;
  std::string& k = fields['k'];
  k.reserve(k_size + 8);
  while (k.size() < k_size) k += "-0%41.5";
  size_t chunk_a = 1 + data[1];
  size_t chunk_b = 1 + size_t{data[2]} * 257;
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

  std::string expected = Reference(text, fields);
  Check(ExpandWhole(text, fields) == expected,
        "the expansion follows the rules");

  Collect sink;
  {
    chartkit::tplfill::TemplateExpander expander(fields, &sink);
    size_t at = 0;
    for (bool odd = false; at < text.size(); odd = !odd) {
      size_t take = std::min(odd ? chunk_b : chunk_a, text.size() - at);
      expander.Feed(text.substr(at, take));
      at += take;
    }
    expander.Finish();
  }
  Check(sink.text_ == expected, "chunk boundaries change nothing");

  size_t line_ends = 0;
  for (char c : expected) {
    Check(c != '\t' && c != '\r' && c != '\v' && c != '\f',
          "no separator that nothing wrote");
    if (c == '\n') ++line_ends;
  }
  auto z_letters =
      static_cast<size_t>(std::count(text.begin(), text.end(), 'z'));
  Check(line_ends <= z_letters, "line ends come only from placeholder z");
  return 0;
}
