#include "gridplan/preview.h"

#include <optional>
#include <ostream>

#include "common/number_text.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "common/program.h"
#include "gridplan/geojson.h"
#include "gridplan/projection.h"
#include "gridplan/plan.h"
#include "gridplan/svg.h"

namespace chartkit::gridplan {

int RunPreview(const std::string& folder, std::ostream& out,
               std::ostream& err) {
  const Plan plan = PreparePlan(folder, out);
  const std::string svg_path =
      plan.settings.WorkPath + std::string(kSvgPreviewFileName);
  const std::string geojson_path =
      plan.settings.WorkPath + std::string(kGeoJsonPreviewFileName);

  // The transformation is built before any file is opened, so that a PROJ
  // installation without its database fails before anything is written.
  std::optional<UtmToLonLat> projection;
  if (std::optional<int> zone = UtmZoneNumber(plan.region.number)) {
    projection.emplace(*zone);
  } else {
    PrintWarning(kProgramName,
                 "region number '" + plan.region.number +
                     "' is no UTM zone from 1 to 60; " + geojson_path +
                     " is not written",
                 err);
  }

  OutputFile svg(ResolvePath(folder, svg_path));
  svg.Open();
  svg.Write(SvgPreview(plan));
  std::optional<OutputFile> geojson;
  if (projection) {
    geojson.emplace(ResolvePath(folder, geojson_path));
    geojson->Open();
    WriteGeoJson(plan, *projection, *geojson);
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

}  // namespace chartkit::gridplan
