// The layout preview as GeoJSON: a FeatureCollection in longitude and
// latitude on WGS 84 with one outline per sheet and one for the region.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_GEOJSON_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_GEOJSON_H_

#include <cstdint>

#include "common/output_file.h"
#include "gridplan/preview/preview_input.h"
#include "common/utm_projection.h"

namespace chartkit::gridplan::preview {

// Rows of sheet corners projected at a time.  A column of up to this many
// sheets keeps its corners for the next column, so each corner of the
// lattice is projected once; taller columns are done in blocks, projecting
// their left edges again, so memory stays bounded whatever the grid.
inline constexpr int64_t kCornerRowsPerBlock = 1 << 16;

// Streams the collection to FILE (opened, not finished): first the region
// feature, then one feature per sheet in walk order, all with the same
// properties:
//   "kind"     "region" or "sheet"
//   "name"     the region number as read, or the sheet name
//   "image"    null, or the sheet's image file name (name + ".jpg")
//   "west", "south", "east", "north"
//              bounds in metres of easting and northing: the region's as
//              read (each pair ordered), a sheet's from its lower corner
//              (x, y) to (x + w, y + h), the edges of its outline
//   "outside"  null, or whether the sheet lies wholly outside the region
// Each outline is a Polygon whose ring runs counter-clockwise from the
// lower left corner; one that crosses longitude 180 is a MultiPolygon of
// the parts on either side, with a "bbox" whose west is greater than its
// east.  The collection ends with a "bbox" of everything written.  Throws
// Error naming the file and the point when a corner lies beyond what
// PROJECTION can transform.  ROWS_PER_BLOCK (at least 2) sets how many
// corner rows are projected at a time; the bytes written do not depend on
// it.
void WriteGeoJson(const PreviewInput& input, UtmToLonLat& projection,
                  OutputFile& file,
                  int64_t rows_per_block = kCornerRowsPerBlock);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_GEOJSON_H_
