// What the layout preview draws: the planned grid and the region it was
// snapped from.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_PREVIEW_INPUT_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_PREVIEW_INPUT_H_

#include <optional>
#include <string>

#include "common/chart_type.h"
#include "gridplan/grid.h"
#include "common/utm_zone.h"

namespace chartkit::gridplan::preview {

struct PreviewInput {
  ChartType chart_type;         // the row of the settings' code
  std::string zone_letter;      // from the region number; may be empty
  Region region;                // as read, number included
  Grid grid;                    // snapped
  std::optional<UtmZone> zone;  // none when the region number names none
};

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_PREVIEW_INPUT_H_
