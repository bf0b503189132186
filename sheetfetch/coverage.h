// How much of a sheet its image source covers with data, and what is made
// of a sheet covered in part: the share counted from the warped sheet's
// coverage band (no-data values, masks, alpha and empty tiles all count as
// no data, black pixels do not), the uncovered part painted in the fill
// colour, and the rules that decide whether a sheet is made, has no
// imagery, or (with --strict) fails.
#ifndef CHARTKIT_SHEETFETCH_COVERAGE_H_
#define CHARTKIT_SHEETFETCH_COVERAGE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/coverage_rule.h"
#include "common/settings.h"
#include "sheetfetch/sheet_image.h"

namespace chartkit::sheetfetch {

// The rule from the settings (FillColour, MinCoverage, StrictCoverage) and
// the command line (--fill, --min-coverage, --strict; each wins over its
// key).  Throws Error naming the settings file for a setting that is not
// "#RRGGBB", a percentage from 0 to 100, or 0 or 1; the options are
// checked when parsed.
CoverageRule MakeCoverageRule(const Settings& settings,
                              const std::string& fill_option,
                              std::optional<double> minimum_option,
                              bool strict_option);

enum class CoverageVerdict { kMake, kNoImagery, kRefuse };

// The verdict for a sheet of TOTAL pixels of which COVERED hold data.
CoverageVerdict JudgeCoverage(size_t covered, size_t total,
                              const CoverageRule& rule);

// COVERED of TOTAL pixels in percent.
double CoveragePercent(size_t covered, size_t total);

// Paints the uncovered part of WARPED (from WarpSheet: colour bands and a
// coverage band) in FILL, in place: each pixel's colour blended over FILL
// by its coverage.  Returns how many pixels are covered (a coverage of at
// least half).  Throws Error when the dataset cannot be read or written.
size_t FillUncovered(void* warped, const SheetTarget& target, FillRgb fill);

// The metadata items, in the image's sidecar, that record the coverage of
// a sheet made in part, in percent (exactly: the shortest plain decimal
// that reads back as the same number; older sidecars hold it rounded to
// four decimals), and the fill it was made with.
inline constexpr char kCoverageItem[] = "SHEETFETCH_COVERAGE";
inline constexpr char kFillItem[] = "SHEETFETCH_FILL";

// Sets those items on WARPED before it is written.
void RecordCoverage(void* warped, size_t covered, size_t total, FillRgb fill);

// Whether an image already made for TARGET (up to date otherwise) still
// suits RULE: wholly covered, or, without --strict, covered at least the
// minimum and filled with RULE's colour.  An image without the items was
// made wholly covered.  A coverage of four decimals may be rounded and is
// taken at the highest it may stand for.  Sets *PERCENT to its coverage.
bool ImageSuitsRule(const SheetTarget& target, const CoverageRule& rule,
                    double* percent);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_COVERAGE_H_
