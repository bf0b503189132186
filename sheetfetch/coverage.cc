#include "sheetfetch/coverage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "cpl_error.h"
#include "gdal.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

namespace {

constexpr unsigned char kCovered = kCoveredOpacity;
constexpr int kColourBands = 3;
constexpr int kCoverageBand = 4;

// Sidecars written before the coverage was recorded exactly hold it
// rounded to this many decimals ("0.0000" for 2 pixels of 6,000,000).
constexpr size_t kRoundedDecimals = 4;
constexpr double kRoundedSlack = 0.00005;

// The highest coverage TEXT, the sidecar's item read as VALUE, may stand
// for: VALUE itself, or for a text of kRoundedDecimals decimals, which may
// be rounded, half a unit of its last decimal more (yet below 100 %: the
// item is only written for a sheet not wholly covered).  Judged again by
// the rounded text, an image with a coverage of a few pixels ("0.0000"),
// or just above a minimum given in more decimals, would read as not
// suiting the rule it was made under and be fetched again on every run.
// An exact coverage that happens to have that many decimals gets the same
// slack, which can only keep an image whose record says it was made under
// this very rule.
double HighestCoverage(std::string_view text, double value) {
  size_t point = text.find('.');
  if (point == std::string_view::npos ||
      text.size() - point - 1 != kRoundedDecimals) {
    return value;
  }
  return std::min(value + kRoundedSlack, std::nextafter(100.0, 0.0));
}

[[noreturn]] void BadSetting(std::string_view key, const std::string& value,
                             std::string_view wanted) {
  throw Error(std::string(kSettingsPath) + ": " + std::string(key) + " '" +
              value + "' is not " + std::string(wanted));
}

}  // namespace

CoverageRule MakeCoverageRule(const Settings& settings,
                              const std::string& fill_option,
                              std::optional<double> minimum_option,
                              bool strict_option) {
  CoverageRule rule;
  std::string fill = fill_option.empty() ? settings.FillColour : fill_option;
  if (!fill.empty()) {
    std::optional<FillRgb> colour = ParseFillColour(fill);
    if (!colour) BadSetting("FillColour", fill, "a colour #RRGGBB");
    rule.fill = *colour;
  }
  if (minimum_option) {
    rule.minimum_percent = *minimum_option;
  } else if (!settings.MinCoverage.empty()) {
    std::optional<double> minimum = ParsePercent(settings.MinCoverage);
    if (!minimum) {
      BadSetting("MinCoverage", settings.MinCoverage,
                 "a percentage from 0 to 100");
    }
    rule.minimum_percent = *minimum;
  }
  const std::string& strict = settings.StrictCoverage;
  if (!strict.empty() && strict != "0" && strict != "1") {
    BadSetting("StrictCoverage", strict, "0 or 1");
  }
  rule.strict = strict_option || strict == "1";
  return rule;
}

CoverageVerdict JudgeCoverage(size_t covered, size_t total,
                              const CoverageRule& rule) {
  if (covered >= total) return CoverageVerdict::kMake;
  if (rule.strict) return CoverageVerdict::kRefuse;
  if (covered == 0 || CoveragePercent(covered, total) < rule.minimum_percent) {
    return CoverageVerdict::kNoImagery;
  }
  return CoverageVerdict::kMake;
}

double CoveragePercent(size_t covered, size_t total) {
  if (total == 0 || covered >= total) return 100;
  return 100.0 * static_cast<double>(covered) / static_cast<double>(total);
}

size_t FillUncovered(void* warped, const SheetTarget& target, FillRgb fill) {
  // The whole image is filled, its margin too; only the sheet's own pixels
  // count towards its coverage.
  const int image_width = ImageWidth(target);
  const size_t width = static_cast<size_t>(image_width);
  const size_t margin = static_cast<size_t>(target.margin);
  std::vector<unsigned char> rows(width * (kColourBands + 1));
  const unsigned char colour[kColourBands] = {fill.red, fill.green, fill.blue};
  int bands[kColourBands + 1] = {1, 2, 3, kCoverageBand};
  size_t covered = 0;
  for (int y = 0; y < ImageHeight(target); ++y) {
    if (GDALDatasetRasterIO(warped, GF_Read, 0, y, image_width, 1, rows.data(),
                            image_width, 1, GDT_Byte, kColourBands + 1, bands,
                            0, 0, 0) != CE_None) {
      throw Error("cannot read the warped sheet back: " +
                  GdalErrorMessage("unknown failure"));
    }
    const unsigned char* alpha = rows.data() + kColourBands * width;
    const bool sheet_row =
        y >= target.margin && y < target.margin + target.height;
    bool partial = false;
    for (size_t x = 0; x < width; ++x) {
      if (sheet_row && x >= margin &&
          x < margin + static_cast<size_t>(target.width)) {
        covered += alpha[x] >= kCovered ? 1 : 0;
      }
      partial = partial || alpha[x] != 255;
    }
    if (!partial) continue;
    for (int b = 0; b < kColourBands; ++b) {
      unsigned char* values = rows.data() + static_cast<size_t>(b) * width;
      for (size_t x = 0; x < width; ++x) {
        values[x] = BlendOverFill(values[x], colour[b], alpha[x]);
      }
    }
    if (GDALDatasetRasterIO(warped, GF_Write, 0, y, image_width, 1, rows.data(),
                            image_width, 1, GDT_Byte, kColourBands, bands, 0, 0,
                            0) != CE_None) {
      throw Error("cannot fill the warped sheet: " +
                  GdalErrorMessage("unknown failure"));
    }
  }
  return covered;
}

void RecordCoverage(void* warped, size_t covered, size_t total, FillRgb fill) {
  if (covered >= total) return;
  // Exactly, as the no-imagery marker holds it, so that the image is
  // judged again (ImageSuitsRule) on the very number the run judged.
  std::string percent;
  AppendShortestFixed(percent, CoveragePercent(covered, total));
  GDALSetMetadataItem(warped, kCoverageItem, percent.c_str(), nullptr);
  GDALSetMetadataItem(warped, kFillItem, FillColourText(fill).c_str(), nullptr);
}

bool ImageSuitsRule(const SheetTarget& target, const CoverageRule& rule,
                    double* percent) {
  const char* drivers[] = {"JPEG", nullptr};
  Dataset dataset(GDALOpenEx(target.path.c_str(),
                             GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                             nullptr, nullptr));
  if (!dataset) return false;
  const char* coverage =
      GDALGetMetadataItem(dataset.get(), kCoverageItem, nullptr);
  const char* fill = GDALGetMetadataItem(dataset.get(), kFillItem, nullptr);
  if (coverage == nullptr) {
    *percent = 100;
    return true;
  }
  std::optional<double> value = ParsePercent(coverage);
  if (!value || fill == nullptr) return false;
  *percent = HighestCoverage(coverage, *value);
  return !rule.strict && *percent > 0 && *percent >= rule.minimum_percent &&
         ParseFillColour(fill) == rule.fill;
}

}  // namespace chartkit::sheetfetch
