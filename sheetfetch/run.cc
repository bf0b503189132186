#include "sheetfetch/run.h"

#include <ctime>
#include <ostream>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/paths.h"
#include "common/program.h"
#include "common/progress.h"
#include "common/tile_list.h"
#include "common/workers.h"
#include "sheetfetch/batch.h"
#include "sheetfetch/coverage.h"
#include "sheetfetch/footprint.h"
#include "sheetfetch/source.h"

namespace chartkit::sheetfetch {

std::vector<SheetTarget> PlanTargets(const Settings& settings,
                                     const std::string& work_folder,
                                     const std::string& tile_list_path,
                                     const std::string& source) {
  const ChartType* chart_type = FindChartType(settings.ChartType);
  if (chart_type == nullptr) {
    throw Error(
        std::string(kSettingsPath) + ": ChartType '" + settings.ChartType +
        "' is not a chart type code; the codes are " + ChartTypeCodeList());
  }
  Hemisphere hemisphere = SettingsHemisphere(settings);
  std::vector<SheetTarget> targets;
  for (TileListEntry& entry : ReadTileList(tile_list_path)) {
    SheetTarget target;
    target.name = SheetName(entry.sheet);
    target.path = work_folder + "/" + entry.sheet.image_name;
    target.width = chart_type->pixel_width;
    target.height = chart_type->pixel_height;
    target.epsg = UtmEpsgCode(SheetZone(entry.sheet, hemisphere));
    target.source = source;
    target.sheet = std::move(entry.sheet);
    targets.push_back(std::move(target));
  }
  return targets;
}

int Run(const Options& options, const std::string& folder, std::ostream& out,
        std::ostream& err, bool terminal) {
  Settings settings = ReadSettings(folder, kProgramName);
  CheckRequiredSettings(settings);
  std::string given =
      options.source.empty() ? settings.ImageSource : options.source;
  if (given.empty()) {
    throw Error(std::string(kSettingsPath) +
                ": ImageSource is not set; set ImageSource=DATASET there or "
                "give --source=DATASET");
  }
  std::string source_name = ResolveSource(folder, given);
  std::string work_folder = ResolvePath(folder, settings.WorkPath);
  std::vector<SheetTarget> targets = PlanTargets(
      settings, work_folder, work_folder + "/" + std::string(kTileListFileName),
      source_name);

  TileServiceSettings service;
  service.timeout_seconds = TileTimeoutSeconds();
  if (options.force) service.refetch_since = std::time(nullptr);
  SourceHandle first = OpenSource(source_name, service);
  SourceInfo source = DescribeSource(source_name, first);
  SourcePool pool(source_name, std::move(first), service);

  Batch batch;
  batch.targets = std::move(targets);
  batch.hemisphere = SettingsHemisphere(settings);
  batch.jobs = options.jobs > 0 ? options.jobs : UsableCpuCount();
  batch.force = options.force;
  batch.coverage = MakeCoverageRule(settings, options.fill,
                                    options.min_coverage, options.strict);

  Progress progress(err, terminal, batch.targets.size());
  std::vector<SheetResult> results =
      FetchSheets(batch, source, &pool, &progress);
  progress.Finish();
  out << SummaryText(batch.targets, results, progress.elapsed()) << std::flush;
  bool any_image = false;
  const SheetTarget* without = nullptr;
  bool failed = false;
  for (size_t i = 0; i < results.size(); ++i) {
    Outcome outcome = results[i].outcome;
    failed = failed || outcome == Outcome::kFailed;
    any_image =
        any_image || outcome == Outcome::kFetched || outcome == Outcome::kKept;
    if (outcome == Outcome::kNoImagery && without == nullptr) {
      without = &batch.targets[i];
    }
  }
  // A source with data for no sheet at all is most likely the wrong one
  // (another zone or hemisphere, a tile service's wrong address), not a
  // plan wholly over the sea.
  if (!any_image && without != nullptr) {
    throw Error("the image source holds no data for any sheet of the plan: " +
                ExtentsText(without->sheet, batch.hemisphere, source));
  }
  return failed ? kExitError : kExitOk;
}

}  // namespace chartkit::sheetfetch
