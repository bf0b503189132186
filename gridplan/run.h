// One run of the sheet planner: read the settings and the region, snap the
// region to whole sheets, report it, and write the tile list and the batch
// script.
#ifndef CHARTKIT_GRIDPLAN_RUN_H_
#define CHARTKIT_GRIDPLAN_RUN_H_

#include <iosfwd>
#include <string>

#include "common/program.h"
#include "gridplan/grid.h"
#include "gridplan/settings.h"

namespace chartkit::gridplan {

inline constexpr ProgramInfo kProgramInfo = {
    "gridplan",
    "usage: gridplan [--preview | --help | --version]\n"
    "\n"
    "Plans a grid of equal chart sheets over a region and writes, for each\n"
    "sheet, its image name and bounds to a tile list and a call of the\n"
    "per-chart script to a batch script.  Run it in the folder below the\n"
    "settings file; it takes no other arguments.\n"
    "\n"
    "Reads:\n"
    "  ../skysheet.ini                  settings, one KEY=VALUE token each:\n"
    "                                   ChartType (us, ub, ps, pb, ts, tb),\n"
    "                                   WorkPath, ChartPath, "
    "TerraFetcherPath,\n"
    "                                   DEBUG, CLEAN\n"
    "  WORKPATH/TerraFetcherRegion.txt  region: token 3 is the region number,\n"
    "                                   4 Left, 5 Bottom, 10 Right, 11 Top\n"
    "Writes (each replaced only once complete):\n"
    "  WORKPATH/terrafetcher.txt        one line per sheet: NAME.jpg = REGION\n"
    "                                   low-x high-y high-x low-y\n"
    "  ../runall.sh                     calls ./bin/mkchart.sh once per sheet\n"
    "Prints the region, the snapped bounds and the number of sheets.\n"
    "\n"
    "Options:\n"
    "  --preview      draw the layout instead of planning: writes\n"
    "                 WORKPATH/gridplan-preview.svg and\n"
    "                 WORKPATH/gridplan-preview.geojson, no tile list and\n"
    "                 no batch script\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or a\n"
    "value is wrong (one line on standard error says which), 2 for a wrong\n"
    "argument.\n",
    "--preview"};

// What the first half of a run finds out, before any output file is
// touched.  The paths are as the settings name them (relative ones are
// relative to the folder the planner runs in).
struct Plan {
  Settings settings;
  Region region;
  Grid grid;
  std::string zone_letter;
  std::string region_path;     // WorkPath + "/TerraFetcherRegion.txt"
  std::string tile_list_path;  // WorkPath + "/terrafetcher.txt"
};

// Reads the settings and the region file as seen from FOLDER, snaps the
// grid, and prints on OUT the two path lines and the region report (and,
// when the region file cannot be opened, "Could not open file PATH" before
// throwing).  Throws Error for every failure; writes no file.
Plan PreparePlan(const std::string& folder, std::ostream& out);

// One run of the program with FOLDER as its working folder: PreparePlan,
// then both output files, then the count line.  Returns the exit status;
// throws Error for failures a user must see.
int Run(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_RUN_H_
