#include <iostream>
#include <string>

#include "common/chart_type.h"
#include "common/program.h"
#include "gridplan/plan.h"
#include "gridplan/preview/plan_edges.h"
#include "gridplan/preview/preview.h"
#include "gridplan/run.h"

namespace {

std::string Usage() {
  return "usage: gridplan [--preview]\n"
         "       gridplan --help | --version\n"
         "\n"
         "Plans a grid of equal chart sheets over a region and writes, for "
         "each\n"
         "sheet, its image name and bounds to a tile list and a call of the\n"
         "per-chart script to a batch script.  Run it in the folder below "
         "the\n"
         "settings file; it takes no other arguments.\n"
         "\n"
         "Reads:\n"
         "  ../skysheet.ini                  settings, one KEY=VALUE token "
         "each:\n"
         "                                   ChartType (" +
         chartkit::ChartTypeCodeList() +
         "),\n"
         "                                   WorkPath, ChartPath, "
         "TerraFetcherPath,\n"
         "                                   DEBUG, CLEAN, Hemisphere (N or "
         "S)\n"
         "  WORKPATH/TerraFetcherRegion.txt  region: token 3 is the region "
         "number,\n"
         "                                   4 Left, 5 Bottom, 10 Right, 11 "
         "Top\n"
         "Writes (each replaced only once complete):\n"
         "  WORKPATH/terrafetcher.txt        one line per sheet: NAME.jpg = "
         "REGION\n"
         "                                   low-x high-y high-x low-y\n"
         "  ../runall.sh                     calls ./bin/mkchart.sh once per "
         "sheet\n"
         "Prints the region, the snapped bounds and the number of sheets;\n"
         "then, on standard error, the region and the grid in latitude and\n"
         "longitude and how many sheets lie wholly outside the region, after\n"
         "a warning when sheets reach across longitude 180.\n"
         "\n"
         "Options:\n"
         "  --preview      draw the layout instead of planning: writes\n"
         "                 WORKPATH/gridplan-preview.svg and\n"
         "                 WORKPATH/gridplan-preview.geojson, no tile list "
         "and\n"
         "                 no batch script\n"
         "  -h, --help     print this help and exit\n"
         "  --version      print the version and exit\n"
         "\n"
         "Exit status: 0 on success, 1 when a file cannot be read or written "
         "or a\n"
         "value is wrong (one line on standard error says which), 2 for a "
         "wrong\n"
         "argument.\n";
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr chartkit::OptionSpec kOptions[] = {{"preview"}};
  const chartkit::ProgramInfo info = {chartkit::gridplan::kProgramName,
                                      Usage()};
  return chartkit::RunCommandLine(
      info, kOptions, {argv + 1, argv + argc}, std::cout, std::cerr,
      [](const chartkit::CommandLine& line) {
        chartkit::RefuseOperands(line);
        if (line.Has("preview")) {
          return chartkit::gridplan::preview::RunPreview(".", std::cout,
                                                         std::cerr);
        }
        return chartkit::gridplan::Run(
            ".", std::cout, std::cerr,
            chartkit::gridplan::preview::PlanLonLatReport);
      });
}
