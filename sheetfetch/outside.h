// The one message about the sheets that lie outside the image source.  A
// plan mostly outside the source is most likely planned in the wrong
// hemisphere or UTM zone, or over the wrong region: the message says so
// once, with the plan's and the source's rectangles in latitude and
// longitude, in place of one near-identical line per sheet.
#ifndef CHARTKIT_SHEETFETCH_OUTSIDE_H_
#define CHARTKIT_SHEETFETCH_OUTSIDE_H_

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/utm_zone.h"
#include "sheetfetch/batch.h"
#include "sheetfetch/footprint.h"

namespace chartkit::sheetfetch {

struct OutsideFacts {
  size_t outside = 0;  // sheets wholly outside the source
  size_t sheets = 0;   // sheets of the run
  Hemisphere hemisphere = Hemisphere::kNorth;
  std::set<int> zones;  // the UTM zones of the plan's sheets
  // The rectangles of the plan and of the source; nullopt when they cannot
  // be given in latitude and longitude.
  std::optional<LonLatBox> plan;
  std::optional<LonLatBox> source;
};

// Whether the sheets outside are most of the run's: more than half.
bool MostlyOutside(const OutsideFacts& facts);

// "3 of 4 sheets lie outside the image source; the hemisphere (S), the UTM
// zone (17) or the region is likely wrong: the plan covers latitude ...,
// longitude ..., the source latitude ..., longitude ..." (the likely
// cause only when MostlyOutside).
std::string OutsideText(const OutsideFacts& facts);

// The facts of a batch: which of TARGETS' RESULTS lie outside SOURCE, and
// (only when any do, as it takes each sheet through PROJ) the plan's
// rectangle.  Needs a GdalSession.
OutsideFacts GatherOutsideFacts(const std::vector<SheetTarget>& targets,
                                const std::vector<SheetResult>& results,
                                Hemisphere hemisphere,
                                const SourceInfo& source);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_OUTSIDE_H_
