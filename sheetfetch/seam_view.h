// A world-wide image source seen across its seam.  A tile service in Web
// Mercator, or a raster of the world in latitude and longitude, runs from
// longitude -180 at its left edge to 180 at its right one.  A sheet across
// 180 (UTM zones 1 and 60) then lies at both ends of the source's pixels,
// and GDAL's warper, which reads the source window between the outermost
// of the sheet's pixels and picks the overview from its width, would read
// the whole world from its coarsest overviews.  Seen in the source's own
// coordinate system with the central meridian moved half way round, and
// its pixels' halves swapped to match, the source's right edge runs on
// into its left one, and the sheet is one narrow window there.
#ifndef CHARTKIT_SHEETFETCH_SEAM_VIEW_H_
#define CHARTKIT_SHEETFETCH_SEAM_VIEW_H_

#include <optional>
#include <string>
#include <vector>

#include "common/gdal_dataset.h"
#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

// Whether the source pixel columns X, carried from one sheet's image into
// a source WIDTH pixels wide, lie at both of its ends: further apart than
// half its width, which no sheet is wide.  NaN columns are left out.
bool AtBothEnds(const std::vector<double>& x, double width);

// Whether the source's VIEW (GDALDatasetH, north up) spans the world: its
// first and last columns, in the middle row, lie a column's width of
// longitude apart across longitude 180, within half a column.
bool SpansTheWorld(void* view);

// Moves the columns of X that lie in the western half of a source WIDTH
// pixels wide one WIDTH east, beyond its eastern edge, where the western
// ones continue a world-wide source.  For columns AtBothEnds, the result
// is one window of columns from WIDTH / 2 to 3 * WIDTH / 2.
void JoinAtSeam(std::vector<double>* x, double width);

// The overview of BAND (GDALRasterBandH) that GDAL's warper reads when a
// target pixel spans RATIO of BAND's pixels across: -1 (BAND itself) for
// a RATIO of 1 or less, else the coarsest overview whose reduction is
// less than RATIO, or the first within a tenth of it.
int WarperOverview(void* band, double ratio);

// The source's coordinate system (WKT) with its central meridian moved by
// 180 degrees, as its PROJ definition's lon_0; nullopt when GDAL cannot
// give the system as a PROJ definition.
std::optional<std::string> TurnedHalfRound(const std::string& wkt);

// The source seen across its seam, for one sheet.
struct SeamView {
  // The view's pixels at LEVEL (red, green, blue and the alpha band when
  // the view has one), its eastern half first and its western half
  // beyond it, in TurnedHalfRound of its coordinate system.  It reads
  // through the source's view.
  Dataset view;
  // The overview of the source's view those pixels are, as the warper
  // picks it for the sheet; -1 for the full resolution.
  int level = -1;
};

// The source of SOURCE seen across its seam, when its view SpansTheWorld
// and TARGET's image, carried into the view, lies AtBothEnds of it;
// nullopt otherwise (the warper then reads the view itself), or when the
// view has no north-up geotransform or the image cannot be carried into
// it.  Throws Error when the image lies at both ends of a world-wide
// source that cannot be seen across its seam (its coordinate system has
// no central meridian to move, or its pixels do not line up when it is
// moved: a map projection that is not cylindrical).
// Used by the calling thread alone; SOURCE must outlive the result.
std::optional<SeamView> ViewAcrossSeam(const SourceHandle& source,
                                       const SheetTarget& target);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_SEAM_VIEW_H_
