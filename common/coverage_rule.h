// The rule for imagery its source covers in part: the fill colour the
// uncovered part is painted in, each pixel's colour blended over it by the
// share of the pixel the source covers, and the minimum coverage and
// strictness that decide whether a sheet is made at all.  The image
// fetcher applies it to the sheet image and records it with the image; the
// chart maker, resampling a chart straight from the same source, reads it
// back from that record and blends alike.
#ifndef CHARTKIT_COMMON_COVERAGE_RULE_H_
#define CHARTKIT_COMMON_COVERAGE_RULE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chartkit {

struct FillRgb {
  unsigned char red = 255;
  unsigned char green = 255;
  unsigned char blue = 255;
  bool operator==(const FillRgb&) const = default;
};

// "#RRGGBB" (hexadecimal digits in either case); nullopt for anything else.
std::optional<FillRgb> ParseFillColour(std::string_view text);
// "#RRGGBB" in capitals.
std::string FillColourText(FillRgb colour);

// "--min-coverage" and MinCoverage: a plain number from 0 to 100.
std::optional<double> ParsePercent(std::string_view text);

// What to do with a sheet its source covers in part.
struct CoverageRule {
  FillRgb fill;                // the uncovered part, white by default
  double minimum_percent = 0;  // below it (or at 0 %) a sheet has no imagery
  bool strict = false;         // every sheet must be wholly covered
};

// A coverage in percent for people, "45.3 %": rounded down to a tenth, so
// that a sheet not wholly covered never shows "100.0 %", but "0.1 %" for
// one with any data at all.
std::string CoverageText(double percent);

// RULE as an image's build record keeps it: "fill #FFFFFF minimum 0.0 %",
// " strict" added for a strict rule.  The minimum is written exactly, a
// whole tenth with one decimal ("5.0 %", "2.5 %", "100 %") and any other
// minimum in as many digits as it takes ("4.02 %").
std::string CoverageRuleText(const CoverageRule& rule);

// The fill colour of a text CoverageRuleText wrote; nullopt for another
// text.
std::optional<FillRgb> FillOfCoverageRuleText(std::string_view text);

// A pixel counts as covered when the source holds data for at least this
// share (of 255) of what the cubic kernel reads for it.
inline constexpr unsigned char kCoveredOpacity = 128;

// COLOUR blended over FILL by OPACITY (255: COLOUR, 0: FILL).
inline uint8_t BlendOverFill(uint8_t colour, uint8_t fill, uint8_t opacity) {
  return static_cast<uint8_t>(
      (colour * opacity + fill * (255 - opacity) + 127) / 255);
}

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_COVERAGE_RULE_H_
