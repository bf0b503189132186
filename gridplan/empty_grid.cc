#include "gridplan/empty_grid.h"

#include <string_view>

#include "common/number_text.h"

namespace chartkit::gridplan {

namespace {

// The shortest text that reads back as VALUE.
std::string BoundText(double value) {
  std::string text;
  AppendShortest(text, value);
  return text;
}

// One bound pair, from the bound the walk starts at to the one it ends at.
struct Axis {
  std::string_view first_name;  // "Left"
  int first_token;              // 4
  double first_bound;
  int32_t first_snapped;
  std::string_view last_name;  // "Right"
  int last_token;              // 10
  double last_bound;
  int32_t last_snapped;
  std::string_view past;       // where the first lies of the last: "east"
  std::string_view last_side;  // what the last bound is: "eastern"
  std::string_view toward;     // where it must lie of the first: "east"
};

std::string Describe(const Axis& axis) {
  std::string text(axis.first_name);
  text.append(" ").append(BoundText(axis.first_bound));
  text.append(" (token ").append(IntegerText(axis.first_token));
  text.append(") snaps to ").append(IntegerText(axis.first_snapped));
  text.append(", ").append(axis.past).append(" of ");
  text.append(axis.last_name).append(" ").append(BoundText(axis.last_bound));
  text.append(" (token ").append(IntegerText(axis.last_token));
  text.append("), which snaps to ").append(IntegerText(axis.last_snapped));
  text.append("; token ").append(IntegerText(axis.last_token)).append(", ");
  text.append(axis.last_name).append(", is the ").append(axis.last_side);
  text.append(" bound and must lie ").append(axis.toward).append(" of token ");
  text.append(IntegerText(axis.first_token)).append(", ");
  text.append(axis.first_name);
  return text;
}

}  // namespace

std::string EmptyGridReason(const Region& region, const Grid& grid) {
  const bool no_columns = grid.x0 > grid.x1;
  const bool no_rows = grid.y0 > grid.y1;
  if (!no_columns && !no_rows) return "";
  std::string text = "the grid has no sheets: ";
  if (no_columns) {
    text += Describe({"Left", 4, region.left, grid.x0, "Right", 10,
                      region.right, grid.x1, "east", "eastern", "east"});
  }
  if (no_columns && no_rows) text += "; and ";
  if (no_rows) {
    text += Describe({"Top", 11, region.top, grid.y0, "Bottom", 5,
                      region.bottom, grid.y1, "north", "northern", "north"});
  }
  return text;
}

}  // namespace chartkit::gridplan
