#include "gridplan/preview/across_180.h"

#include <algorithm>
#include <vector>

#include "common/bisection.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/utm_zone.h"
#include "gridplan/preview/antimeridian.h"

namespace chartkit::gridplan::preview {

namespace {

// Points per edge of a sheet or a column.  Along a line of one easting or
// one northing a longitude runs monotonically, so its extremes lie at the
// corners, which are among the points taken.
constexpr int kEdgeSteps = 32;

Box Grown(const Box& box, double margin) {
  return {box.min_x - margin, box.max_x + margin, box.min_y - margin,
          box.max_y + margin};
}

// All the sheets of COLUMN of GRID together.
Box ColumnBox(const Grid& grid, int64_t column) {
  const int64_t x = grid.x0 + column * grid.w;
  return {static_cast<double>(x), static_cast<double>(x + grid.w),
          static_cast<double>(grid.y0),
          static_cast<double>(int64_t{grid.y1} + grid.h)};
}

// The span of BOX grown by MARGIN, or Error naming what could not be placed.
LongitudeSpan SpanOf(const Box& box, double margin, UtmToLonLat* projection) {
  const std::optional<LongitudeSpan> span =
      UnwrappedLongitudes(Grown(box, margin), kEdgeSteps, projection);
  if (!span) {
    auto metres = [](double value) {
      return IntegerText(static_cast<int64_t>(value));
    };
    throw Error("PROJ cannot place the sheets at eastings " +
                metres(box.min_x) + " to " + metres(box.max_x) +
                ", northings " + metres(box.min_y) + " to " +
                metres(box.max_y) + " in UTM zone " +
                ZoneName(projection->zone()));
  }
  return *span;
}

}  // namespace

std::optional<LongitudeSpan> UnwrappedLongitudes(const Box& box,
                                                 int steps_per_edge,
                                                 UtmToLonLat* projection) {
  std::vector<double> x;
  std::vector<double> y;
  AppendRectangleEdges(box.min_x, box.min_y, box.max_x, box.max_y,
                       steps_per_edge, &x, &y);
  if (projection->Transform(x.data(), y.data(), x.size()) != x.size()) {
    return std::nullopt;
  }
  const double centre = CentralMeridian(projection->zone());
  for (double& lon : x) lon = UnwrapLongitude(lon, centre);
  auto [west, east] = std::minmax_element(x.begin(), x.end());
  return LongitudeSpan{*west, *east};
}

bool ReachesAcross180(const LongitudeSpan& span) {
  return PointShift(span.west) != 0 || PointShift(span.east) != 0;
}

SheetsAcross180 FindSheetsAcross180(const Grid& grid, double margin,
                                    UtmToLonLat* projection) {
  const int64_t columns = ColumnCount(grid);
  const int64_t rows = RowCount(grid);
  if (columns == 0 || rows == 0) return {};
  auto column_span = [&](int64_t column) {
    return SpanOf(ColumnBox(grid, column), margin, projection);
  };
  // The columns across 180: a run from the eastern end (zone 60) or from
  // the western end (zone 1); a grid is far narrower than the world, so
  // never both.  A column runs past 180 at its eastern edge and past -180
  // at its western one.
  LongitudeSpan outer = column_span(columns - 1);
  bool eastern = PointShift(outer.east) < 0;
  if (!eastern) {
    outer = column_span(0);
    if (PointShift(outer.west) <= 0) return {};
  }
  auto past = [&](const LongitudeSpan& span) {
    return eastern ? PointShift(span.east) < 0 : PointShift(span.west) > 0;
  };
  int64_t first_column = 0;
  int64_t across_columns = 0;
  double reach = eastern ? outer.east : outer.west;
  for (int64_t step = 0; step < columns; ++step) {
    const int64_t column = eastern ? columns - 1 - step : step;
    const LongitudeSpan span = step == 0 ? outer : column_span(column);
    if (!past(span)) break;
    ++across_columns;
    if (eastern) {
      first_column = column;
      reach = span.east;
    }
  }
  // In each of those columns the rows across 180 are those from its
  // poleward end up to the first that is not; they are bisected.
  auto sheet_across = [&](int64_t column, int64_t row) {
    const int64_t x = grid.x0 + column * grid.w;
    const int64_t y = grid.y0 + row * grid.h;
    return ReachesAcross180(SpanOf(SheetBox(grid, x, y), margin, projection));
  };
  SheetsAcross180 found;
  found.reach = reach;
  bool first_found = false;
  for (int64_t step = 0; step < across_columns; ++step) {
    const int64_t column = first_column + step;
    const bool low_across = sheet_across(column, 0);
    const bool high_across = sheet_across(column, rows - 1);
    int64_t first_row = 0;
    int64_t count = 0;
    if (low_across && high_across) {
      count = rows;
    } else if (low_across || high_across) {
      // The last row across, counted from the end that is.
      const int64_t in =
          LastPassing(low_across ? 0 : rows - 1, low_across ? rows - 1 : 0,
                      [&](int64_t row) { return sheet_across(column, row); });
      first_row = low_across ? 0 : in;
      count = low_across ? in + 1 : rows - in;
    }
    found.count += count;
    if (count > 0 && !first_found) {
      found.first = {column, first_row, grid.x0 + column * grid.w,
                     grid.y0 + first_row * grid.h};
      first_found = true;
    }
  }
  return found;
}

}  // namespace chartkit::gridplan::preview
