#include "kapmake/header_finish.h"

#include <cmath>
#include <ctime>

#include "common/error.h"
#include "common/number_text.h"
#include "common/spatial_ref.h"
#include "kapmake/chart_header.h"
#include "kapmake/header_records.h"

namespace chartkit::kapmake {

namespace {

// WGS 84's first eccentricity squared, for the ellipsoidal Mercator's scale.
constexpr double kEccentricitySquared = 0.00669437999014;

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string TwoDigits(int value) {
  std::string text = IntegerText(value);
  return text.size() < 2 ? "0" + text : text;
}

// Where the fields of LINE begin: after the tag's '/' on a record's first
// line, after the indent on a continuation line.
size_t FieldsStart(const std::string& line, bool first) {
  if (first) return line.find('/') + 1;
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) {
    ++start;
  }
  return start;
}

// Sets KEY=VALUE in the record LINES[FIRST..END): replaced where it is,
// else added to the first line (at its start when AT_START).
void SetField(std::vector<std::string>* lines, size_t first, size_t end,
              std::string_view key, const std::string& value, bool at_start) {
  for (size_t i = first; i < end; ++i) {
    std::string& line = (*lines)[i];
    if (std::optional<ValueSpan> span =
            FindValue(line, FieldsStart(line, i == first), key)) {
      line.replace(span->begin, span->end - span->begin, value);
      return;
    }
  }
  std::string& line = (*lines)[first];
  std::string field = std::string(key) + "=" + value;
  size_t start = line.find('/') + 1;
  if (at_start) {
    line.insert(start, start == line.size() ? field : field + ",");
  } else {
    line.append(start == line.size() ? field : "," + field);
  }
}

// The record LINES[FIRST..END) with its RA= field moved to the start of its
// first line, wherever the field stood: GDAL takes a file for a chart only
// when RA= follows "BSB/" closely, and the fields kapmake writes (the title
// NA= and the number NU=) may be long.  Readers take the record's fields in
// any order.  A continuation line left without fields is dropped, since a
// blank header line makes the chart plotter refuse the chart.  A value
// broken over two lines is left where it is, as the line break is part of
// it.
void MoveSizeFirst(std::vector<std::string>* lines, size_t first, size_t end) {
  bool found = false;
  const std::string value =
      FieldValue(RecordFields(*lines, first, end), "RA", &found);
  for (size_t i = first; i < end && found; ++i) {
    std::string& line = (*lines)[i];
    size_t start = FieldsStart(line, i == first);
    std::optional<FieldText> size =
        FindField(std::string_view(line).substr(start), "RA");
    if (!size) continue;
    size_t begin = static_cast<size_t>(size->raw_key.data() - line.data());
    const std::string_view& last = size->pieces.back();
    size_t stop = static_cast<size_t>(last.data() + last.size() - line.data());
    std::string field = line.substr(begin, stop - begin);
    if (field.substr(field.find('=') + 1) != value) return;
    // The field goes with the comma before it, or after it when it is the
    // line's first.
    if (begin > start) {
      --begin;
    } else if (stop < line.size()) {
      ++stop;
    }
    line.erase(begin, stop - begin);
    if (i != first && TrimBlanks(line).empty()) {
      lines->erase(lines->begin() + static_cast<ptrdiff_t>(i));
    }
    std::string& head = (*lines)[first];
    size_t head_start = head.find('/') + 1;
    head.insert(head_start, head_start == head.size() ? field : field + ",");
    return;
  }
}

// The first record tagged TAG in LINES: its first line and the index past
// it; nothing when there is none.
std::optional<std::pair<size_t, size_t>> FindRecord(
    const std::vector<std::string>& lines, std::string_view tag) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (RecordTag(lines[i]) == tag) return std::pair{i, RecordEnd(lines, i)};
  }
  return std::nullopt;
}

// The value of KEY in the first record tagged TAG, "" when absent.
std::string RecordValue(const std::vector<std::string>& lines,
                        std::string_view tag, std::string_view key) {
  std::optional<std::pair<size_t, size_t>> record = FindRecord(lines, tag);
  if (!record) return {};
  bool found = false;
  return FieldValue(RecordFields(lines, record->first, record->second), key,
                    &found);
}

}  // namespace

std::optional<Date> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  int parts[3] = {0, 0, 0};
  size_t part = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    parts[part] = parts[part] * 10 + (text[i] - '0');
  }
  Date date{parts[0], parts[1], parts[2]};
  if (date.year < 1000 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

Date TodayUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
}

void CheckFinishOptions(const FinishOptions& options) {
  const std::string& scale = options.scale;
  if (!scale.empty() && scale != kKeepTemplate) {
    bool digits = scale.size() <= 9 && scale.front() != '0';
    for (char c : scale) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
      throw Error("--scale='" + scale +
                  "' is neither a whole number from 1 to 999999999 nor '" +
                  std::string(kKeepTemplate) + "'");
    }
  }
  const std::string& edition = options.edition;
  if (!edition.empty() && edition != kKeepTemplate && !ParseIsoDate(edition)) {
    throw Error("--edition='" + edition +
                "' is neither a date YYYY-MM-DD nor '" +
                std::string(kKeepTemplate) + "'");
  }
}

int64_t TrueScale(double ground_metres, double dots_per_inch) {
  return std::llround(ground_metres * dots_per_inch / kMetresPerInch);
}

double GroundPixelSize(const MercatorGrid& grid) {
  std::vector<double> x = {grid.left + grid.width * grid.pixel_width / 2};
  std::vector<double> y = {grid.top - grid.height * grid.pixel_height / 2};
  TransformPoints(kWorldMercator, kWgs84, &x, &y);
  // The ellipsoidal Mercator stretches the ground at latitude phi by
  // sqrt(1 - e^2 sin^2 phi) / cos phi.
  double phi = y[0] * M_PI / 180;
  double sine = std::sin(phi);
  double shrink =
      std::cos(phi) / std::sqrt(1 - kEccentricitySquared * sine * sine);
  return std::sqrt(grid.pixel_width * grid.pixel_height) * shrink;
}

std::string CleanTitleText(std::string_view text) {
  std::string clean;
  bool space = false;
  for (char c : text) {
    if (c == '&') {
      c = '+';
    } else if (c == ',' || c == '/' || c == '=' || c == '\\' || c == ' ' ||
               c == '\t' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      space = true;
      continue;
    }
    if (space && !clean.empty()) clean += ' ';
    space = false;
    clean += c;
  }
  return clean;
}

std::string ChartTitle(std::string_view place, std::string_view sheet_name,
                       std::string_view template_title) {
  std::string title(place);
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  title.append(" ").append(sheet_name);
  title = CleanTitleText(title);
  std::string suffix = CleanTitleText(template_title);
  if (!suffix.empty()) title.append(" - ").append(suffix);
  return title;
}

HeaderFinish FinishFor(const std::vector<std::string>& header_lines,
                       const MercatorGrid& grid, std::string_view sheet_name,
                       const FinishOptions& options) {
  HeaderFinish finish;
  finish.title = ChartTitle(options.place, sheet_name,
                            RecordValue(header_lines, "BSB", "NA"));
  if (options.scale.empty()) {
    double dots_per_inch =
        NumberFromText(TrimBlanks(RecordValue(header_lines, "BSB", "DU")));
    if (!(dots_per_inch > 0 && dots_per_inch < 1e6)) {
      dots_per_inch = kDefaultDotsPerInch;
    }
    finish.scale = IntegerText(TrueScale(GroundPixelSize(grid), dots_per_inch));
  } else if (options.scale != kKeepTemplate) {
    finish.scale = options.scale;
  }
  if (options.edition != kKeepTemplate) {
    Date date = options.edition.empty() ? options.today
                                        : *ParseIsoDate(options.edition);
    finish.edition_year = IntegerText(date.year);
    finish.edition_date = TwoDigits(date.month) + "/" + TwoDigits(date.day) +
                          "/" + IntegerText(date.year);
  }
  return finish;
}

std::vector<std::string> FinishHeaderLines(std::vector<std::string> lines,
                                           const HeaderFinish& finish) {
  if (auto bsb = FindRecord(lines, "BSB")) {
    if (!finish.title.empty()) {
      SetField(&lines, bsb->first, bsb->second, "NA", finish.title, true);
    }
    MoveSizeFirst(&lines, bsb->first, bsb->second);
  }
  auto knp = FindRecord(lines, "KNP");
  if (knp && !finish.scale.empty()) {
    SetField(&lines, knp->first, knp->second, "SC", finish.scale, true);
  }
  if (finish.edition_date.empty()) return lines;
  auto ced = FindRecord(lines, "CED");
  if (!ced) {
    size_t at = knp ? knp->second : lines.size();
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), "CED/");
    ced = std::pair{at, at + 1};
  }
  SetField(&lines, ced->first, ced->second, "SE", finish.edition_year, false);
  SetField(&lines, ced->first, ced->second, "ED", finish.edition_date, false);
  return lines;
}

}  // namespace chartkit::kapmake
