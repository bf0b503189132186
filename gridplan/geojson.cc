#include "gridplan/geojson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/number_text.h"
#include "gridplan/preview_layout.h"
#include "gridplan/preview_text.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan {

namespace {

// One projected corner as its GeoJSON position text, "[lon,lat]", written
// once and copied into each of the up to four rings that use it.  The
// transformation keeps longitudes within +-360 degrees and latitudes within
// +-90, so the text takes at most 3 + 14 + 13 characters.
struct CornerText {
  char text[32];
  unsigned char size = 0;
  std::string_view view() const { return {text, size}; }
};

// Writes DEGREES with kDegreeDecimals decimals at OUT and returns the end.
// The value is rounded to a whole number of units of the last decimal and
// written as two integers, which is several times faster than formatting
// the double in fixed notation; degrees stay far from where the scaled
// value could lose precision.
char* WriteDegrees(char* out, double degrees) {
  static_assert(kDegreeDecimals == 9);
  constexpr int64_t kUnitsPerDegree = 1'000'000'000;
  int64_t units = std::llround(degrees * kUnitsPerDegree);
  if (units < 0) {
    *out++ = '-';
    units = -units;
  }
  out = std::to_chars(out, out + 20, units / kUnitsPerDegree).ptr;
  *out++ = '.';
  int64_t fraction = units % kUnitsPerDegree;
  for (int i = kDegreeDecimals - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + kDegreeDecimals;
}

void SetCornerText(CornerText& corner, double lon, double lat) {
  char* out = corner.text;
  *out++ = '[';
  out = WriteDegrees(out, lon);
  *out++ = ',';
  out = WriteDegrees(out, lat);
  *out++ = ']';
  corner.size = static_cast<unsigned char>(out - corner.text);
}

[[noreturn]] void FailToProject(const OutputFile& file, int zone, double x,
                                double y) {
  std::string message = file.path() + ": cannot project the point (";
  AppendShortest(message, x);
  message += ", ";
  AppendShortest(message, y);
  message +=
      ") of UTM zone " + IntegerText(zone) + " to longitude and latitude";
  throw Error(message);
}

// Projects the corners (X, y0 + row * h) for rows FIRST to FIRST + COUNT - 1
// into CORNERS.
class ColumnProjector {
 public:
  ColumnProjector(UtmToLonLat& projection, const Grid& grid,
                  const OutputFile& file)
      : projection_(projection), grid_(grid), file_(file) {}

  void Project(int64_t x, int64_t first, size_t count,
               std::vector<CornerText>& corners) {
    xs_.assign(count, static_cast<double>(x));
    ys_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      ys_[i] = CornerY(first, i);
    }
    size_t failed = projection_.Transform(xs_.data(), ys_.data(), count);
    if (failed < count) {
      FailToProject(file_, projection_.zone(), static_cast<double>(x),
                    CornerY(first, failed));
    }
    corners.resize(count);
    for (size_t i = 0; i < count; ++i) {
      SetCornerText(corners[i], xs_[i], ys_[i]);
    }
  }

 private:
  // The northing of corner row FIRST + I.
  double CornerY(int64_t first, size_t i) const {
    return static_cast<double>(grid_.y0 +
                               (first + static_cast<int64_t>(i)) * grid_.h);
  }

  UtmToLonLat& projection_;
  const Grid& grid_;
  const OutputFile& file_;
  std::vector<double> xs_;
  std::vector<double> ys_;
};

void AppendRing(std::string& text, std::string_view a, std::string_view b,
                std::string_view c, std::string_view d) {
  text += "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
  for (std::string_view corner : {a, b, c, d, a}) {
    text += corner;
    text += ',';
  }
  text.back() = ']';
  text += "]}}";
}

void WriteRegionFeature(const Plan& plan, UtmToLonLat& projection,
                        OutputFile& file) {
  Box box = RegionBox(plan.region);
  double xs[4] = {box.min_x, box.max_x, box.max_x, box.min_x};
  double ys[4] = {box.min_y, box.min_y, box.max_y, box.max_y};
  const double kOriginalX[4] = {xs[0], xs[1], xs[2], xs[3]};
  const double kOriginalY[4] = {ys[0], ys[1], ys[2], ys[3]};
  size_t failed = projection.Transform(xs, ys, 4);
  if (failed < 4) {
    FailToProject(file, projection.zone(), kOriginalX[failed],
                  kOriginalY[failed]);
  }
  CornerText corners[4];
  for (int i = 0; i < 4; ++i) SetCornerText(corners[i], xs[i], ys[i]);

  const Region& region = plan.region;
  std::string text =
      "{\"type\":\"Feature\",\"properties\":{\"role\":\"region\",\"region\":";
  AppendJsonString(text, region.number);
  text += ",\"left\":";
  AppendShortest(text, region.left);
  text += ",\"bottom\":";
  AppendShortest(text, region.bottom);
  text += ",\"right\":";
  AppendShortest(text, region.right);
  text += ",\"top\":";
  AppendShortest(text, region.top);
  text += "},";
  AppendRing(text, corners[0].view(), corners[1].view(), corners[2].view(),
             corners[3].view());
  file.Write(text);
}

}  // namespace

void WriteGeoJson(const Plan& plan, UtmToLonLat& projection, OutputFile& file,
                  int64_t rows_per_block) {
  const Grid& grid = plan.grid;
  const Box region = RegionBox(plan.region);
  file.Write("{\"type\":\"FeatureCollection\",\"features\":[\n");
  WriteRegionFeature(plan, projection, file);

  const int64_t rows = RowCount(grid);
  const int64_t block_rows = rows_per_block - 1;  // sheets per block
  const bool whole_columns = rows + 1 <= rows_per_block;
  ColumnProjector projector(projection, grid, file);
  SheetNamer namer(plan.chart_type, plan.zone_letter);
  std::vector<CornerText> left;
  std::vector<CornerText> right;
  std::string text;
  ForEachSheet(
      grid, [&](int64_t x) { namer.SetColumn(x); },
      [&](const SheetPlace& sheet) {
        const int64_t x = sheet.x;
        const int64_t y = sheet.y;
        const int64_t i = sheet.row % block_rows;
        if (i == 0) {
          // Sheets FIRST to FIRST + COUNT - 1 need corner rows up to
          // FIRST + COUNT.
          const int64_t first = sheet.row;
          const int64_t count = std::min(block_rows, rows - first);
          const auto corners = static_cast<size_t>(count + 1);
          if (!whole_columns || sheet.column == 0) {
            projector.Project(x, first, corners, left);
          }
          projector.Project(x + grid.w, first, corners, right);
        }
        const std::string_view name = namer.Name(y);
        text.clear();
        // A sheet name holds a chart type code, a zone letter, digits and
        // '-', none of which needs escaping in a JSON string.
        text += ",\n{\"type\":\"Feature\",\"properties\":{\"name\":\"";
        text += name;
        text += "\",\"image\":\"";
        text += name;
        text += ".jpg\"";
        text += ",\"x_min\":";
        AppendInteger(text, x);
        text += ",\"y_min\":";
        AppendInteger(text, y);
        text += ",\"x_max\":";
        AppendInteger(text, x + grid.w - 1);
        text += ",\"y_max\":";
        AppendInteger(text, y + grid.h - 1);
        text += SheetOutside(region, SheetBox(grid, x, y))
                    ? ",\"outside\":true},"
                    : ",\"outside\":false},";
        const auto at = static_cast<size_t>(i);
        AppendRing(text, left[at].view(), right[at].view(),
                   right[at + 1].view(), left[at + 1].view());
        file.Write(text);
        // A column's right edge is the next column's left edge.
        if (whole_columns && sheet.row == rows - 1) std::swap(left, right);
      });
  file.Write("\n]}\n");
}

}  // namespace chartkit::gridplan
