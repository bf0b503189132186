// The planner's dry run, gridplan --preview: the same settings, region and
// report as a normal run, but instead of the tile list and the batch script
// it writes a picture of the sheet layout (SVG) and the sheets as GeoJSON.
#ifndef CHARTKIT_GRIDPLAN_PREVIEW_PREVIEW_H_
#define CHARTKIT_GRIDPLAN_PREVIEW_PREVIEW_H_

#include <iosfwd>
#include <string>
#include <string_view>

namespace chartkit::gridplan::preview {

// The preview files' names inside WorkPath.
inline constexpr std::string_view kSvgPreviewFileName = "/gridplan-preview.svg";
inline constexpr std::string_view kGeoJsonPreviewFileName =
    "/gridplan-preview.geojson";

// One preview run with FOLDER as the working folder.  Prints the path lines
// and the region report on OUT as a normal run does, writes the SVG and the
// GeoJSON (each replaced only once both are complete), and ends with the
// line "Preview of N charts, M wholly outside the region, written to SVG
// and GEOJSON".  The region number names the UTM zone and the settings'
// Hemisphere its hemisphere.  When the region number names no UTM zone (1
// to 60) no GeoJSON is written: a GeoJSON of an earlier run is removed, so
// that it does not stand beside a picture of another grid, a warning on
// ERR says so, and the last line names the SVG alone.  The tile list and
// the batch script are not touched.  Throws Error for failures a user must
// see.
int RunPreview(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace chartkit::gridplan::preview

#endif  // CHARTKIT_GRIDPLAN_PREVIEW_PREVIEW_H_
