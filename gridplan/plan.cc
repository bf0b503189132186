#include "gridplan/plan.h"

#include <optional>
#include <ostream>
#include <vector>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/paths.h"
#include "common/program.h"
#include "common/tokens.h"
#include "gridplan/name_collision.h"
#include "gridplan/settings_checks.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan {

namespace {

// Every report line is flushed at once, so that it is seen even when a
// later step fails.
void PrintLine(std::ostream& out, std::string_view text) {
  out << text << '\n' << std::flush;
}

void PrintBound(std::ostream& out, std::string_view label, int32_t value) {
  PrintLine(out, std::string(label) + IntegerText(value));
}

}  // namespace

Plan PreparePlan(const std::string& folder, std::ostream& out,
                 std::ostream& err) {
  Plan plan;
  std::vector<StrayToken> strays;
  plan.settings = ReadSettings(folder, kProgramName, &strays);
  for (const StrayToken& stray : strays) {
    PrintWarning(kProgramName, StrayTokenWarning(stray), err);
  }
  CheckRequiredSettings(plan.settings);
  const ChartType* chart_type = FindChartType(plan.settings.ChartType);
  if (chart_type == nullptr) {
    throw Error(
        std::string(kSettingsPath) + ": ChartType '" + plan.settings.ChartType +
        "' is not a chart type code; the codes are " + ChartTypeCodeList());
  }
  plan.chart_type = *chart_type;
  plan.region_path = plan.settings.WorkPath + std::string(kRegionFileName);
  plan.tile_list_path = plan.settings.WorkPath + "/" + std::string(kTileListFileName);
  plan.batch_script_path = std::string(kBatchScriptPath);
  PrintLine(out, "r_file=" + plan.region_path);
  PrintLine(out, "tf_file=" + plan.tile_list_path);

  {
    InputFile file;
    std::string why;
    if (!file.Open(ResolvePath(folder, plan.region_path), &why)) {
      PrintLine(out, "Could not open file " + plan.region_path);
      throw Error(why);
    }
    TokenReader reader(&file);
    plan.region = ParseRegion(&reader, file.path());
    plan.grid = SnapGrid(plan.region,
                         {chart_type->sheet_width, chart_type->sheet_height},
                         file.path());
    CheckRegionBounds(plan.region, file.path());
  }
  plan.zone_letter = ZoneLetter(plan.region.number);

  PrintLine(out, "Region    =" + plan.region.number);
  PrintBound(out, "Left      =", plan.grid.x0);
  PrintBound(out, "Bottom    =", plan.grid.y1);
  PrintBound(out, "Right     =", plan.grid.x1);
  PrintBound(out, "Top       =", plan.grid.y0);
  if (std::optional<NameCollision> collision = FindNameCollision(
          plan.grid, plan.chart_type, plan.zone_letter)) {
    throw Error(ResolvePath(folder, plan.region_path) + ": " +
                NameCollisionMessage(*collision, plan.chart_type));
  }
  return plan;
}

}  // namespace chartkit::gridplan
