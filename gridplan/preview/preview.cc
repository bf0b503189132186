#include "gridplan/preview/preview.h"

#include <optional>
#include <ostream>

#include "common/number_text.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "gridplan/preview/geojson.h"
#include "gridplan/preview/preview_input.h"
#include "gridplan/preview/projection.h"
#include "gridplan/preview/svg.h"
#include "gridplan/run.h"

namespace chartkit::gridplan::preview {

int RunPreview(const std::string& folder, std::ostream& out,
               std::ostream& err) {
  Plan plan = PreparePlan(folder, out);
  const PreviewInput input = {plan.settings.ChartType, plan.zone_letter,
                              plan.region, plan.grid};
  const std::string svg_path =
      plan.settings.WorkPath + std::string(kSvgPreviewFileName);
  const std::string geojson_path =
      plan.settings.WorkPath + std::string(kGeoJsonPreviewFileName);

  // The transformation is built before any file is opened, so that a PROJ
  // installation without its database fails before anything is written.
  std::optional<UtmToLonLat> projection;
  if (std::optional<int> zone = UtmZoneNumber(plan.region.number)) {
    projection.emplace(UtmZone{*zone, false});
  } else {
    PrintWarning(kProgramInfo,
                 "region number '" + plan.region.number +
                     "' is no UTM zone from 1 to 60; " + geojson_path +
                     " is not written",
                 err);
  }

  OutputFile svg(ResolvePath(folder, svg_path));
  svg.Open();
  svg.Write(SvgPreview(input));
  std::optional<OutputFile> geojson;
  if (projection) {
    geojson.emplace(ResolvePath(folder, geojson_path));
    geojson->Open();
    WriteGeoJson(input, *projection, *geojson);
  }
  svg.Finish();
  if (geojson) geojson->Finish();
  svg.Commit();
  if (geojson) geojson->Commit();

  std::string line = "Preview of " + IntegerText(SheetCount(plan.grid)) +
                     " charts written to " + svg_path;
  if (geojson) line += " and " + geojson_path;
  out << line << '\n' << std::flush;
  return kExitOk;
}

}  // namespace chartkit::gridplan::preview
