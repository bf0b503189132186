#include "gridplan/preview/geojson.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/number_text.h"
#include "gridplan/preview/antimeridian.h"
#include "gridplan/preview/layout.h"
#include "gridplan/preview/text_escape.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan::preview {

namespace {

// One projected corner: its longitude unwrapped around the zone's central
// meridian, its latitude, and its GeoJSON position text "[lon,lat]",
// written once and copied into each of the up to four rings that use it.
// The text holds the longitude moved into [-180, 180] on its own
// (PointShift); a ring that does not cross the antimeridian moves the same
// way as its corners, except where a corner lies exactly on +-180 and the
// ring on its far side (see AppendGeometry).
struct Corner {
  LonLat at;
  char text[2 * kMaxDegreeChars + 3];
  unsigned char size = 0;
  std::string_view view() const { return {text, size}; }
};

void AppendPosition(std::string& text, LonLat at) {
  char buffer[2 * kMaxDegreeChars + 3];
  char* out = buffer;
  *out++ = '[';
  out = WriteDegrees(out, at.lon);
  *out++ = ',';
  out = WriteDegrees(out, at.lat);
  *out++ = ']';
  text.append(buffer, out);
}

void SetCorner(Corner& corner, double lon, double lat, double centre) {
  corner.at = {UnwrapLongitude(lon, centre), lat};
  char* out = corner.text;
  *out++ = '[';
  out = WriteDegrees(out, corner.at.lon + PointShift(corner.at.lon));
  *out++ = ',';
  out = WriteDegrees(out, lat);
  *out++ = ']';
  corner.size = static_cast<unsigned char>(out - corner.text);
}

// The extent of everything written, in unwrapped longitudes.
struct Extent {
  double west = INFINITY;
  double east = -INFINITY;
  double south = INFINITY;
  double north = -INFINITY;

  void Add(LonLat at) {
    west = std::min(west, at.lon);
    east = std::max(east, at.lon);
    south = std::min(south, at.lat);
    north = std::max(north, at.lat);
  }
};

// ,"bbox":[west,south,east,north] with both longitudes within [-180, 180];
// an extent across the antimeridian has its west greater than its east.
void AppendBbox(std::string& text, const Extent& extent) {
  const double west = extent.west + PointShift(extent.west);
  const double east = extent.east + PointShift(extent.east);
  char buffer[4 * (kMaxDegreeChars + 1)];
  char* out = buffer;
  for (double degrees : {west, extent.south, east, extent.north}) {
    out = WriteDegrees(out, degrees);
    *out++ = ',';
  }
  text += ",\"bbox\":[";
  text.append(buffer, out - 1);
  text += ']';
}

// Appends the geometry of the ring A B C D (counter-clockwise) and closes
// the feature: a Polygon, or a MultiPolygon with a bbox when the ring
// crosses the antimeridian.
void AppendGeometry(std::string& text, const Corner& a, const Corner& b,
                    const Corner& c, const Corner& d) {
  const Corner* ring[] = {&a, &b, &c, &d};
  double west = a.at.lon;
  double east = a.at.lon;
  for (const Corner* corner : ring) {
    west = std::min(west, corner->at.lon);
    east = std::max(east, corner->at.lon);
  }
  if (!CrossesAntimeridian(west, east)) {
    text += "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    const double shift = ShiftIntoRange(west, east);
    for (const Corner* corner : {&a, &b, &c, &d, &a}) {
      if (PointShift(corner->at.lon) == shift) {
        text += corner->view();
      } else {  // a corner on +-180 of a ring that lies on its far side
        AppendPosition(text, {corner->at.lon + shift, corner->at.lat});
      }
      text += ',';
    }
    text.back() = ']';
    text += "]}}";
    return;
  }
  const LonLat corners[] = {a.at, b.at, c.at, d.at};
  Extent extent;
  for (const LonLat& corner : corners) extent.Add(corner);
  text += "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[";
  for (const std::vector<LonLat>& part : CutAtAntimeridian(corners)) {
    text += "[[";
    for (const LonLat& point : part) {
      AppendPosition(text, point);
      text += ',';
    }
    text.back() = ']';
    text += "],";
  }
  text.back() = ']';
  text += '}';
  AppendBbox(text, extent);
  text += '}';
}

[[noreturn]] void FailToProject(const OutputFile& file, UtmZone zone, double x,
                                double y) {
  std::string message = file.path() + ": cannot project the point (";
  AppendShortest(message, x);
  message += ", ";
  AppendShortest(message, y);
  message += ") of UTM zone " + ZoneName(zone) + " to longitude and latitude";
  throw Error(message);
}

// Projects the corners (X, y0 + row * h) for rows FIRST to FIRST + COUNT - 1
// into CORNERS, and adds them to EXTENT.
class ColumnProjector {
 public:
  ColumnProjector(UtmToLonLat& projection, const Grid& grid,
                  const OutputFile& file)
      : projection_(projection),
        grid_(grid),
        file_(file),
        centre_(CentralMeridian(projection.zone())) {}

  void Project(int64_t x, int64_t first, size_t count,
               std::vector<Corner>& corners, Extent& extent) {
    xs_.assign(count, static_cast<double>(x));
    ys_.resize(count);
    for (size_t i = 0; i < count; ++i) ys_[i] = Northing(first, i);
    size_t failed = projection_.Transform(xs_.data(), ys_.data(), count);
    if (failed < count) {
      FailToProject(file_, projection_.zone(), static_cast<double>(x),
                    Northing(first, failed));
    }
    corners.resize(count);
    for (size_t i = 0; i < count; ++i) {
      SetCorner(corners[i], xs_[i], ys_[i], centre_);
      extent.Add(corners[i].at);
    }
  }

 private:
  double Northing(int64_t first, size_t i) const {
    return static_cast<double>(grid_.y0 +
                               (first + static_cast<int64_t>(i)) * grid_.h);
  }

  UtmToLonLat& projection_;
  const Grid& grid_;
  const OutputFile& file_;
  double centre_;
  std::vector<double> xs_;
  std::vector<double> ys_;
};

// The properties every feature has, in this order.
void AppendProperties(std::string& text, std::string_view kind,
                      std::string_view name_json, std::string_view image_json,
                      const Box& box, std::string_view outside) {
  text += "{\"type\":\"Feature\",\"properties\":{\"kind\":\"";
  text += kind;
  text += "\",\"name\":";
  text += name_json;
  text += ",\"image\":";
  text += image_json;
  const struct {
    std::string_view key;
    double value;
  } kBounds[] = {{",\"west\":", box.min_x},
                 {",\"south\":", box.min_y},
                 {",\"east\":", box.max_x},
                 {",\"north\":", box.max_y}};
  for (const auto& bound : kBounds) {
    text += bound.key;
    // Sheet bounds are whole metres; integers are written much faster.
    if (std::fabs(bound.value) < 1e15 &&
        bound.value == std::trunc(bound.value)) {
      AppendInteger(text, static_cast<int64_t>(bound.value));
    } else {
      AppendShortest(text, bound.value);
    }
  }
  text += ",\"outside\":";
  text += outside;
  text += "},";
}

void WriteRegionFeature(const PreviewInput& input, UtmToLonLat& projection,
                        OutputFile& file, Extent& extent) {
  const Box box = RegionBox(input.region);
  const double kX[4] = {box.min_x, box.max_x, box.max_x, box.min_x};
  const double kY[4] = {box.min_y, box.min_y, box.max_y, box.max_y};
  double lons[4] = {kX[0], kX[1], kX[2], kX[3]};
  double lats[4] = {kY[0], kY[1], kY[2], kY[3]};
  size_t failed = projection.Transform(lons, lats, 4);
  if (failed < 4)
    FailToProject(file, projection.zone(), kX[failed], kY[failed]);
  Corner corners[4];
  for (size_t i = 0; i < 4; ++i) {
    SetCorner(corners[i], lons[i], lats[i], CentralMeridian(projection.zone()));
    extent.Add(corners[i].at);
  }

  std::string name;
  AppendJsonString(name, input.region.number);
  std::string text;
  AppendProperties(text, "region", name, "null", box, "null");
  AppendGeometry(text, corners[0], corners[1], corners[2], corners[3]);
  file.Write(text);
}

}  // namespace

void WriteGeoJson(const PreviewInput& input, UtmToLonLat& projection,
                  OutputFile& file, int64_t rows_per_block) {
  const Grid& grid = input.grid;
  const Box region = RegionBox(input.region);
  Extent extent;
  file.Write("{\"type\":\"FeatureCollection\",\"features\":[\n");
  WriteRegionFeature(input, projection, file, extent);

  const int64_t rows = RowCount(grid);
  const int64_t block_rows = rows_per_block - 1;  // sheets per block
  const bool whole_columns = rows + 1 <= rows_per_block;
  ColumnProjector projector(projection, grid, file);
  SheetNamer namer(input.chart_type, input.zone_letter);
  std::vector<Corner> left;
  std::vector<Corner> right;
  std::string text;
  std::string name;
  std::string image;
  ForEachSheet(
      grid, [&](int64_t x) { namer.SetColumn(x); },
      [&](const SheetPlace& place) {
        const int64_t x = place.x;
        const int64_t y = place.y;
        const int64_t i = place.row % block_rows;
        if (i == 0) {
          // Sheets FIRST to FIRST + COUNT - 1 need corner rows up to
          // FIRST + COUNT.
          const int64_t first = place.row;
          const int64_t count = std::min(block_rows, rows - first);
          const auto corner_rows = static_cast<size_t>(count + 1);
          if (!whole_columns || place.column == 0) {
            projector.Project(x, first, corner_rows, left, extent);
          }
          projector.Project(x + grid.w, first, corner_rows, right, extent);
        }
        const Box sheet = SheetBox(grid, x, y);
        // A sheet name holds a chart type code, a zone letter, digits and
        // '-', none of which needs escaping in a JSON string.
        const std::string_view sheet_name = namer.Name(y);
        name.assign(1, '"').append(sheet_name).append(1, '"');
        image.assign(1, '"').append(sheet_name).append(".jpg\"");
        text.assign(",\n");
        AppendProperties(text, "sheet", name, image, sheet,
                         SheetOutside(region, sheet) ? "true" : "false");
        const auto at = static_cast<size_t>(i);
        AppendGeometry(text, left[at], right[at], right[at + 1], left[at + 1]);
        file.Write(text);
        // A column's right edge is the next column's left edge.
        if (whole_columns && place.row == rows - 1) std::swap(left, right);
      });
  text.assign("\n]");
  AppendBbox(text, extent);
  text += "}\n";
  file.Write(text);
}

}  // namespace chartkit::gridplan::preview
