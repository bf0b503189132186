// One run of the image fetcher: the settings, the plan's tile list and the
// source read, every sheet fetched, and the summary printed.
#ifndef CHARTKIT_SHEETFETCH_RUN_H_
#define CHARTKIT_SHEETFETCH_RUN_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "common/settings.h"
#include "sheetfetch/options.h"
#include "sheetfetch/sheet_image.h"

namespace chartkit::sheetfetch {

// The image to fetch for each line of the tile list at TILE_LIST_PATH, in
// WORK_FOLDER, for SETTINGS' chart type and hemisphere, recording SOURCE.
// Throws Error naming the settings file for an unknown chart type, and
// what ReadTileList throws.
std::vector<SheetTarget> PlanTargets(const Settings& settings,
                                     const std::string& work_folder,
                                     const std::string& tile_list_path,
                                     const std::string& source);

// Runs the program with FOLDER as its working folder: ../skysheet.ini and
// WorkPath/terrafetcher.txt read from there, the source opened (a failure
// to open it is an Error), every sheet fetched.  Progress and each sheet's
// errors go to ERR (in place when TERMINAL), the summary to OUT.  Returns
// kExitOk when every sheet has its image, kExitError otherwise.  Needs a
// GdalSession.
int Run(const Options& options, const std::string& folder, std::ostream& out,
        std::ostream& err, bool terminal);

}  // namespace chartkit::sheetfetch

#endif  // CHARTKIT_SHEETFETCH_RUN_H_
