// The header fields that tell one chart from another and rank it among
// others, finished by the chart maker whatever the template wrote: the
// title (NA= of BSB/), the scale (SC= of KNP/) and the edition (SE= and ED=
// of CED/).
#ifndef CHARTKIT_KAPMAKE_HEADER_FINISH_H_
#define CHARTKIT_KAPMAKE_HEADER_FINISH_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kapmake/chart_grid.h"

namespace chartkit::kapmake {

// The word that keeps the template's own value (--scale=template,
// --edition=template).
inline constexpr std::string_view kKeepTemplate = "template";
// Dots per inch taken when the BSB/ record has no DU=.
inline constexpr double kDefaultDotsPerInch = 254;
inline constexpr double kMetresPerInch = 0.0254;

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  bool operator==(const Date&) const = default;
};

// What the user asked for, as the command line gives it.
struct FinishOptions {
  // A place name put before the sheet's name in the title; '_' stands for
  // a space (settings values hold none).  "" for none.
  std::string place;
  // "" for the chart's true scale, kKeepTemplate for the header's SC=, or a
  // whole number from 1 up: that scale.
  std::string scale;
  // "" for TODAY, kKeepTemplate for the header's SE= and ED=, or a date
  // YYYY-MM-DD.
  std::string edition;
  // The day the chart is made (UTC), set where the program starts.
  Date today;
};

// Throws Error naming the option when OPTIONS.scale or OPTIONS.edition
// has another form than the ones above.
void CheckFinishOptions(const FinishOptions& options);

// The date of the text "YYYY-MM-DD" when it is a date of the Gregorian
// calendar from year 1000 to 9999.
std::optional<Date> ParseIsoDate(std::string_view text);

// Today's date in UTC.
Date TodayUtc();

// The scale 1:N of a chart whose pixels are GROUND_METRES wide when shown
// at DOTS_PER_INCH: the ground one inch of screen shows, in inches.
int64_t TrueScale(double ground_metres, double dots_per_inch);

// The ground size of one pixel of GRID, in metres, at the chart's centre
// (the geometric mean of its width and height there).  Throws Error when
// PROJ cannot convert the centre.
double GroundPixelSize(const MercatorGrid& grid);

// TEXT made safe for the title: '&' (which plotters' labels take for a
// key mark) as '+', ',' '/' '=' '\' and control characters (which end a
// field) as spaces, runs of spaces as one, none at either end.
std::string CleanTitleText(std::string_view text);

// The chart's title: PLACE (its '_' as spaces) and SHEET_NAME, then " - "
// and TEMPLATE_TITLE when that is not empty; all cleaned as above.
std::string ChartTitle(std::string_view place, std::string_view sheet_name,
                       std::string_view template_title);

// The fields the chart maker writes; an empty one is left as it is.
struct HeaderFinish {
  std::string title;         // NA=
  std::string scale;         // SC=
  std::string edition_year;  // SE=
  std::string edition_date;  // ED=, "MM/DD/YYYY"
};

// What HEADER_LINES (a header read, without palette records) get under
// OPTIONS for the chart GRID of the sheet SHEET_NAME.  Throws Error when
// PROJ cannot convert the chart's centre.
HeaderFinish FinishFor(const std::vector<std::string>& header_lines,
                       const MercatorGrid& grid, std::string_view sheet_name,
                       const FinishOptions& options);

// LINES with FINISH's fields set: each replaces the field's value where
// the first record of its kind (BSB/, KNP/, CED/) has it, on whichever of
// the record's lines; a field the record lacks is added at the end of its
// first line (NA= at its start).  Without a CED/ record, one with SE= and
// ED= is added after the KNP/ record.  Last, the BSB/ record's RA= is
// moved to the start of its first line, so that the title and the other
// fields never push it out of GDAL's reach (see header_limits.h); a
// continuation line it leaves empty is dropped.  Every other line is kept.
std::vector<std::string> FinishHeaderLines(std::vector<std::string> lines,
                                           const HeaderFinish& finish);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_HEADER_FINISH_H_
