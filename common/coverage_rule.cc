#include "common/coverage_rule.h"

#include <cmath>

#include "common/number_text.h"

namespace chartkit {

namespace {

constexpr std::string_view kFillWord = "fill ";

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The minimum coverage as a rule's text holds it: any minimum exactly
// ("4.02 %"), so that a change of it, however small, changes the text; but
// a whole tenth as CoverageText writes it ("5.0 %", "100 %"), the text
// records made before hold, so that their images stay up to date.
// CoverageText rounds down, which for a whole tenth gives that tenth.
std::string MinimumText(double percent) {
  std::string exact;
  AppendShortestFixed(exact, percent);
  size_t point = exact.find('.');
  if (point == std::string::npos || exact.size() - point <= 2) {
    return CoverageText(percent);
  }
  return exact + " %";
}

}  // namespace

std::optional<FillRgb> ParseFillColour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned char parts[3];
  for (size_t i = 0; i < 3; ++i) {
    std::optional<int> high = HexDigit(text[1 + 2 * i]);
    std::optional<int> low = HexDigit(text[2 + 2 * i]);
    if (!high || !low) return std::nullopt;
    parts[i] = static_cast<unsigned char>(*high * 16 + *low);
  }
  return FillRgb{parts[0], parts[1], parts[2]};
}

std::string FillColourText(FillRgb colour) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (unsigned char part : {colour.red, colour.green, colour.blue}) {
    text += kHex[part >> 4];
    text += kHex[part & 15];
  }
  return text;
}

std::optional<double> ParsePercent(std::string_view text) {
  std::optional<double> value = PlainDecimal(text);
  if (!value || *value < 0 || *value > 100) return std::nullopt;
  return value;
}

std::string CoverageText(double percent) {
  if (percent >= 100) return "100 %";
  double tenths = std::floor(percent * 10);
  if (tenths < 1 && percent > 0) tenths = 1;
  return FixedText(tenths / 10, 1) + " %";
}

std::string CoverageRuleText(const CoverageRule& rule) {
  return std::string(kFillWord) + FillColourText(rule.fill) + " minimum " +
         MinimumText(rule.minimum_percent) + (rule.strict ? " strict" : "");
}

std::optional<FillRgb> FillOfCoverageRuleText(std::string_view text) {
  constexpr size_t kColourSize = 7;
  if (!text.starts_with(kFillWord) ||
      text.size() < kFillWord.size() + kColourSize + 1 ||
      text[kFillWord.size() + kColourSize] != ' ') {
    return std::nullopt;
  }
  return ParseFillColour(text.substr(kFillWord.size(), kColourSize));
}

}  // namespace chartkit
