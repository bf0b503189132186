// "chartkit new": a project folder from a box of longitudes and latitudes,
// ready for "chartkit make": the settings file, the region file in the
// box's UTM zone and hemisphere, the work and chart folders beside the run
// folder, and the per-chart script linked where the batch calls it.
#ifndef CHARTKIT_CHARTKIT_NEW_PROJECT_H_
#define CHARTKIT_CHARTKIT_NEW_PROJECT_H_

#include <iosfwd>
#include <string>

namespace chartkit::project {

struct NewProject {
  std::string folder;      // the project folder, made when missing
  std::string box;         // "WEST,SOUTH,EAST,NORTH"
  std::string chart_type;  // "us"
  std::string source;      // the raster to fetch from; may be empty
  std::string mkchart;     // the per-chart script; empty: the installed one
};

// The installed per-chart script as seen from the program at PROGRAM_PATH
// (the program's folder, then ../share/chartkit/mkchart.sh), or "" when
// there is none.
std::string InstalledMkchart(const std::string& program_path);

// Writes the project of REQUEST: FOLDER/skysheet.ini, FOLDER/work/
// TerraFetcherRegion.txt, FOLDER/run/bin/mkchart.sh (a symbolic link to
// the script, made absolute) and FOLDER/charts/, then says on OUT what it
// wrote and what to run next, FOLDER quoted for a POSIX shell.  The local
// path of a source (LocalPathStart: a plain file path, or an archive's
// after "/vsizip/" and the like) is written absolute, as seen from the
// current folder, and when a plain path names no file (yet) a warning on
// ERR says so.  Throws Error, before writing anything, for an unknown
// chart type, a box ParseLonLatBox, ZoneOfBox, CheckSheetsWithinZone or
// CheckSheetNamesApart refuses, a source with white space or a control
// character (a settings value cannot hold one), a missing script, or a folder
// that already holds a settings file; and naming the path when a folder or file
// cannot be made.
void MakeNewProject(const NewProject& request, std::ostream& out,
                    std::ostream& err);

}  // namespace chartkit::project

#endif  // CHARTKIT_CHARTKIT_NEW_PROJECT_H_
