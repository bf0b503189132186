#include "gridplan/preview/preview.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>

#include "common/error.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "common/paths.h"
#include "common/utm_projection.h"
#include "common/utm_zone.h"
#include "gridplan/preview/geojson.h"
#include "gridplan/preview/layout.h"
#include "gridplan/preview/preview_input.h"
#include "gridplan/preview/svg.h"
#include "common/program.h"
#include "gridplan/plan.h"

namespace chartkit::gridplan::preview {

namespace {

// Removes PATH when it exists; returns whether it did.  Throws Error naming
// the file when it exists but cannot be removed.
bool RemoveIfPresent(const std::string& path) {
  if (std::remove(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  throw Error(SystemErrorMessage(path, "cannot remove", errno));
}

}  // namespace

int RunPreview(const std::string& folder, std::ostream& out,
               std::ostream& err) {
  Plan plan = PreparePlan(folder, out, err);
  PreviewInput input = {plan.chart_type, plan.zone_letter, plan.region,
                        plan.grid, std::nullopt};
  if (std::optional<int> number = ParseUtmZoneNumber(plan.region.number)) {
    input.zone = MakeUtmZone(*number, SettingsHemisphere(plan.settings));
  }
  const std::string svg_path =
      plan.settings.WorkPath + std::string(kSvgPreviewFileName);
  const std::string geojson_path =
      plan.settings.WorkPath + std::string(kGeoJsonPreviewFileName);

  // The transformation is built before any file is opened, so that a PROJ
  // installation without its database fails before anything is written.
  std::optional<UtmToLonLat> projection;
  if (input.zone) projection.emplace(*input.zone);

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
  if (geojson) {
    geojson->Finish();
    CommitBoth(&svg, &*geojson);
  } else {
    svg.Commit();
  }

  if (!projection) {
    bool removed = RemoveIfPresent(ResolvePath(folder, geojson_path));
    PrintWarning(kProgramName,
                 "region number '" + plan.region.number +
                     "' is no UTM zone from 1 to 60; " + geojson_path +
                     (removed ? " is not written and the older one was removed"
                              : " is not written"),
                 err);
  }

  std::string line =
      "Preview of " + IntegerText(SheetCount(plan.grid)) + " charts, " +
      IntegerText(OutsideSheetCount(plan.grid, RegionBox(plan.region))) +
      " wholly outside the region, written to " + svg_path;
  if (geojson) line += " and " + geojson_path;
  out << line << '\n' << std::flush;
  return kExitOk;
}

}  // namespace chartkit::gridplan::preview
