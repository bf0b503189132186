// Whether a sheet lies inside the image source, and the latitude and
// longitude extents that say where each lies when it does not.
#ifndef CHARTKIT_SHEETFETCH_FOOTPRINT_H_
#define CHARTKIT_SHEETFETCH_FOOTPRINT_H_

#include <optional>
#include <string>
#include <vector>

#include "common/tile_list.h"
#include "common/utm_zone.h"
#include "sheetfetch/sheet_image.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

// A rectangle of latitude and longitude on WGS 84, in degrees.
struct LonLatBox {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

// "latitude 42.1246 to 42.1292, longitude -80.1168 to -80.1077".
std::string LonLatBoxText(const LonLatBox& box);

// The smallest rectangle that holds the sheet, from points along its
// edges; nullopt when PROJ cannot convert them.
std::optional<LonLatBox> SheetLonLatBox(const Sheet& sheet,
                                        Hemisphere hemisphere);

// The same for the source's rectangle, in its own coordinate system.
std::optional<LonLatBox> SourceLonLatBox(const SourceInfo& source);

// Where a sheet lies against the source's rectangle: wholly inside, partly
// (the warper reads what is outside as no data), or wholly outside.
enum class Placement { kInside, kPartly, kOutside };

// Takes points along the sheet's edges into the source's coordinate
// system and finds where they lie.  Throws Error when they cannot be taken
// there, with both extents in latitude and longitude.  Safe to call from
// several threads.
Placement PlaceSheet(const Sheet& sheet, Hemisphere hemisphere,
                     const SourceInfo& source);

// Whether SHEET lies wholly outside SOURCE, where its place is only told
// (a sheet that keeps its no-imagery marker, the sheets of the plan
// outside a shard): one that cannot be placed counts as not outside.
bool LiesOutside(const Sheet& sheet, Hemisphere hemisphere,
                 const SourceInfo& source);

// Takes one sheet of each of TARGETS' UTM zones into the source's
// coordinate system, and into that system turned half round, in which a
// sheet across longitude 180 is read (seam_view.h), and the source's
// rectangle into latitude and longitude, on the calling thread, before
// worker threads start.
// PROJ 9.1 keeps a process-wide table that it fills, without a lock, the
// first time it relates two coordinate systems: threads that relate the
// same two for the first time at once race on it (ThreadSanitizer saw it
// in sheetfetch's jobs).  Once filled here, the table is only read.  A
// sheet that cannot be placed is left for its own thread to report.
void PrepareTransforms(const std::vector<SheetTarget>& targets,
                       Hemisphere hemisphere, const SourceInfo& source);

// "the sheet covers latitude ..., longitude ..., the source latitude ...,
// longitude ...", for messages about a sheet the source does not cover.
std::string ExtentsText(const Sheet& sheet, Hemisphere hemisphere,
                        const SourceInfo& source);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_FOOTPRINT_H_
