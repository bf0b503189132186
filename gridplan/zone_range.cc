/*
 * Tests columns and rows separately against the zone's range, derives the number of sheets outside
 * by arithmetic, and returns empty text at once when that is zero. Otherwise it walks the sheets
 * to name the first few and builds the sentence around them. Both passes share one test, which
 * keeps the count and the named sheets in step.
 */
#include "gridplan/zone_range.h"

#include "common/number_text.h"
#include "common/tile_list.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan {

namespace {

// Whether the sheet from LOW to LOW + STEP reaches below 0 or past END.
bool Outside(int64_t low, int64_t step, double end) {
  // The comparison is strict, so a sheet ending exactly on END is inside: 999250 + 750 gives
  // 1000000 and passes.
  return low < 0 || static_cast<double>(low + step) > end;
}

}  // namespace

std::string SheetsOutsideZoneReason(const Plan& plan) {
  const Grid& grid = plan.grid;
  const int64_t columns = ColumnCount(grid);
  const int64_t rows = RowCount(grid);
  int64_t bad_columns = 0;
  int64_t bad_rows = 0;
  for (int64_t column = 0; column < columns; ++column) {
    if (Outside(grid.x0 + column * grid.w, grid.w, kMaxEasting)) ++bad_columns;
  }
  for (int64_t row = 0; row < rows; ++row) {
    if (Outside(grid.y0 + row * grid.h, grid.h, kMaxNorthing)) ++bad_rows;
  }
  // Bad columns count whole, bad rows only in the remaining columns, so a sheet outside both ways
  // counts once: 4 columns and 3 rows with one bad of each give 1 * 3 + 3 * 1 = 6.
  const int64_t count = bad_columns * rows + (columns - bad_columns) * bad_rows;
  if (count == 0) return {};

  std::string named;
  int64_t listed = 0;
  ForEachSheet(
      grid, [](int64_t) {},
      [&](const SheetPlace& place) {
        // Returning ends this call, not the walk, so sheets past the naming limit are merely
        // passed over.
        if (listed == kNamedSheets ||
            (!Outside(place.x, grid.w, kMaxEasting) &&
             !Outside(place.y, grid.h, kMaxNorthing))) {
          return;
        }
        if (listed > 0) named += ", ";
        named += SheetName(plan.chart_type, plan.zone_letter, place.x, place.y);
        named += " (eastings " + IntegerText(place.x) + " to " +
                 IntegerText(TileListHighBound(place.x + grid.w)) +
                 ", northings " + IntegerText(place.y) + " to " +
                 IntegerText(TileListHighBound(place.y + grid.h)) + ")";
        ++listed;
      });
  std::string reason =
      IntegerText(count) + " of the " + IntegerText(columns * rows) +
      " sheets reach outside the UTM zone's eastings 0 to " +
      IntegerText(TileListHighBound(static_cast<int64_t>(kMaxEasting))) +
      " and northings 0 to " +
      IntegerText(TileListHighBound(static_cast<int64_t>(kMaxNorthing))) +
      ": " + named;
  if (count > listed) reason += " and " + IntegerText(count - listed) + " more";
  return reason +
         "; the image fetcher and the chart maker refuse them (the snapping "
         "adds a column east and a row north of the region: plan a region "
         "this close to the zone's edge in the neighbouring zone)";
}

}  // namespace chartkit::gridplan
