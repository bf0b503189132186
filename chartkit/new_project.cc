#include "chartkit/new_project.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>

#include "chartkit/project_box.h"
#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "common/utm_projection.h"

namespace chartkit::project {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    throw Error(SystemErrorMessage(path, "cannot make the folder", errno));
  }
}

void WriteFile(const std::string& path, const std::string& text) {
  OutputFile file(path);
  file.Open();
  file.Write(text);
  file.Finish();
  file.Commit();
}

// PATH made absolute, links and all, when it names a file; as it is
// otherwise (a GDAL connection string, a URL).
std::string AbsoluteWhenFile(const std::string& path) {
  char resolved[PATH_MAX];
  if (!Exists(path) || realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

void CheckSettingValue(const std::string& what, const std::string& value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7f) {
      throw Error(what + " '" + value +
                  "' holds a space or a control character, which a value "
                  "of the settings file cannot hold");
    }
  }
}

}  // namespace

std::string InstalledMkchart(const std::string& program_path) {
  char resolved[PATH_MAX];
  if (realpath(program_path.c_str(), resolved) == nullptr) return "";
  std::string folder = resolved;
  folder.erase(folder.rfind('/') + 1);
  std::string script = folder + "../share/chartkit/mkchart.sh";
  return Exists(script) ? AbsoluteWhenFile(script) : "";
}

void MakeNewProject(const NewProject& request, std::ostream& out) {
  if (FindChartType(request.chart_type) == nullptr) {
    throw Error("'" + request.chart_type + "' is no chart type: one of " +
                ChartTypeCodeList(" or "));
  }
  LonLatBox box = ParseLonLatBox(request.box);
  UtmZone zone = ZoneOfBox(box);
  UtmToLonLat transform(zone);
  UtmBounds bounds = UtmBoundsOfBox(box, &transform);
  CheckSettingValue("the source", request.source);
  if (request.mkchart.empty()) {
    throw Error(
        "no installed per-chart script mkchart.sh was found: give its path "
        "with --mkchart=PATH");
  }
  std::string mkchart = AbsoluteWhenFile(request.mkchart);
  if (!Exists(mkchart)) {
    throw Error(SystemErrorMessage(mkchart, "cannot find the per-chart script",
                                   ENOENT));
  }
  const std::string& folder = request.folder;
  std::string settings_path = folder + "/skysheet.ini";
  if (Exists(settings_path)) {
    throw Error(settings_path +
                ": a project is there already; choose a new folder");
  }

  ProjectSettings settings{request.chart_type, AbsoluteWhenFile(request.source),
                           request.box};
  CheckSettingValue("the source", settings.image_source);
  for (const char* sub : {"", "/run", "/run/bin", "/work", "/charts"}) {
    MakeFolder(folder + sub);
  }
  std::string link = folder + "/run/bin/mkchart.sh";
  if (!Exists(link) && symlink(mkchart.c_str(), link.c_str()) != 0) {
    throw Error(
        SystemErrorMessage(link, "cannot link the per-chart script", errno));
  }
  WriteFile(folder + "/work/TerraFetcherRegion.txt",
            RegionFileText(zone, bounds));
  // The settings file last: a project with one is complete.
  WriteFile(settings_path, SettingsFileText(settings, zone));

  out << "New project in " << folder << ": chart type " << request.chart_type
      << ", UTM zone " << ZoneName(zone) << ", eastings " << bounds.west
      << " to " << bounds.east << ", northings " << bounds.south << " to "
      << bounds.north << ".\n";
  if (settings.image_source.empty()) {
    out << "Set ImageSource= in " << settings_path
        << " to the imagery, then run: chartkit make " << folder << "\n";
  } else {
    out << "Next: chartkit make " << folder << "\n";
  }
}

}  // namespace chartkit::project
