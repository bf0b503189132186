// Sheets of one grid that would get the same name.  A name keeps only the
// leading characters of the x and y texts of a sheet's lower corner, so two
// sheets can share one (usq7500... for x = 7500 and x = 75000), and their
// images and charts would overwrite each other.
#ifndef CHARTKIT_GRIDPLAN_NAME_COLLISION_H_
#define CHARTKIT_GRIDPLAN_NAME_COLLISION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/chart_type.h"
#include "gridplan/grid.h"

namespace chartkit::gridplan {

struct NameCollision {
  int64_t first_x, first_y;    // lower corner of one sheet
  int64_t second_x, second_y;  // lower corner of another
  std::string name;            // the name both would get
};

// Two sheets of GRID that SheetNamer(CHART_TYPE, ZONE_LETTER) gives the same
// name, or nothing when every name is unique.  Holds no list of names: it
// walks the columns and the rows (not the sheets) and keeps the set of x
// parts and of y parts as bit sets over all texts they can be, some 30 KB.
//
// Why that suffices: write a name as head + X + Y, X the kept part of the x
// text and Y that of the y text.  Two different sheets with names of equal
// X length have equal X and equal Y, so two columns share an X or two rows
// share a Y, and with any sheet of the other axis that is a collision.  When
// the X lengths differ, the shorter X is a whole x text shorter than the
// kept length, a proper prefix of the other X = X + U, and then Y = U + Y',
// where Y' is a whole y text shorter than its kept length.  Short texts are
// few (they belong to values near zero), so every such pair is tried.
std::optional<NameCollision> FindNameCollision(const Grid& grid,
                                               const ChartType& chart_type,
                                               std::string_view zone_letter);

// "the sheets with lower corners (X1, Y1) and (X2, Y2) would both be named
// NAME ...", saying how many characters a name keeps under CHART_TYPE.
std::string NameCollisionMessage(const NameCollision& collision,
                                 const ChartType& chart_type);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_NAME_COLLISION_H_
