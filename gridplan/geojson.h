// The layout preview as GeoJSON: a FeatureCollection in longitude and
// latitude on WGS 84 with one Polygon per sheet and one for the region.
#ifndef CHARTKIT_GRIDPLAN_GEOJSON_H_
#define CHARTKIT_GRIDPLAN_GEOJSON_H_

#include <cstdint>

#include "common/output_file.h"
#include "gridplan/plan.h"
#include "gridplan/projection.h"

namespace chartkit::gridplan {

// Coordinates are written with this many decimals of a degree (about
// 0.1 mm on the ground).
inline constexpr int kDegreeDecimals = 9;

// Rows of sheet corners projected at a time.  A column of up to this many
// sheets keeps its corners for the next column, so each corner of the
// lattice is projected once; taller columns are done in blocks, projecting
// their left edges again, so memory stays bounded whatever the grid.
inline constexpr int64_t kCornerRowsPerBlock = 1 << 16;

// Streams the collection to FILE (opened, not finished): first the region
// feature (properties "role": "region", "region", and the four bounds as
// read), then one feature per sheet in walk order (properties "name",
// "image", "x_min", "y_min", "x_max", "y_max" as the tile list writes them,
// and "outside"), each ring running counter-clockwise from the lower left
// corner.  Throws Error naming the file and the point when a corner lies
// beyond what PROJECTION can transform.  ROWS_PER_BLOCK (at least 2) sets
// how many corner rows are projected at a time; the bytes written do not
// depend on it.
void WriteGeoJson(const Plan& plan, UtmToLonLat& projection,
                  OutputFile& file,
                  int64_t rows_per_block = kCornerRowsPerBlock);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_GEOJSON_H_
