#include "chartkit/new_project.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ostream>

#include "chartkit/box_checks.h"
#include "chartkit/project_box.h"
#include "common/chart_type.h"
#include "common/error.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "common/program.h"
#include "common/source_name.h"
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

// PATH, relative to the current folder or absolute, as an absolute path:
// links and all resolved when it exists; when it does not (yet), its folder
// resolved when that exists, with PATH's last part after it, or else the
// current folder and PATH.
std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  const size_t slash = path.rfind('/');
  const std::string last =
      slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (last != "." && last != ".." && !last.empty() &&
      realpath(folder.c_str(), resolved) != nullptr) {
    std::string base = resolved;
    return base.back() == '/' ? base + last : base + "/" + last;
  }
  if (!path.empty() && path.front() == '/') return path;
  if (getcwd(resolved, sizeof resolved) == nullptr) {
    throw Error(
        SystemErrorMessage(path, "cannot find the current folder", errno));
  }
  return std::string(resolved) + "/" + path;
}

// The image source as the settings file holds it.  The image fetcher and
// the chart maker run in FOLDER/run and take a relative path from there,
// so the path of a local file, plain or an archive's after "/vsizip/" and
// the like (LocalPathStart), is written absolute, as seen from the folder
// the user is in; any other name (a driver prefix, a URL, inline XML) as
// it is.
std::string SourceSetting(const std::string& source) {
  const size_t start = LocalPathStart(source);
  if (start == std::string::npos) return source;
  return source.substr(0, start) + AbsolutePath(source.substr(start));
}

// FOLDER as one word of a POSIX shell command: as it is when it holds only
// characters no shell treats specially, else between single quotes, each
// single quote in it written '\''.  "--" goes before a FOLDER starting with
// "-", so that the command takes it for no option.
std::string ShellFolderWord(const std::string& folder) {
  const bool plain =
      !folder.empty() && folder.find_first_not_of(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                             "abcdefghijklmnopqrstuvwxyz"
                             "0123456789_-./+,:@%") == std::string::npos;
  std::string word = folder.starts_with("-") ? "-- " : "";
  if (plain) return word + folder;
  word += '\'';
  for (char c : folder) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + '\'';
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
  return Exists(script) ? AbsolutePath(script) : "";
}

void MakeNewProject(const NewProject& request, std::ostream& out,
                    std::ostream& err) {
  const ChartType* type = FindChartType(request.chart_type);
  if (type == nullptr) {
    throw Error("'" + request.chart_type + "' is no chart type: one of " +
                ChartTypeCodeList(" or "));
  }
  LonLatBox box = ParseLonLatBox(request.box);
  UtmZone zone = ZoneOfBox(box);
  UtmToLonLat transform(zone);
  UtmBounds bounds = UtmBoundsOfBox(box, &transform);
  CheckSheetsClearOf180(box, bounds, *type, &transform);
  CheckSheetsWithinZone(box, bounds, *type, zone);
  CheckSheetNamesApart(box, bounds, *type, zone, &transform);
  CheckSettingValue("the source", request.source);
  if (request.mkchart.empty()) {
    throw Error(
        "no installed per-chart script mkchart.sh was found: give its path "
        "with --mkchart=PATH");
  }
  std::string mkchart = AbsolutePath(request.mkchart);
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

  ProjectSettings settings{request.chart_type, SourceSetting(request.source),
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
  // A file that is not there yet is no fault here (the imagery may still
  // be on its way), but the fetch will fail until it is.
  if (IsPlainSourcePath(settings.image_source) &&
      !Exists(settings.image_source)) {
    PrintWarning("chartkit",
                 "the source " + settings.image_source +
                     " does not exist (yet): put the imagery there, or set "
                     "ImageSource= in " +
                     settings_path + ", before chartkit make",
                 err);
  }
  const std::string make = "chartkit make " + ShellFolderWord(folder);
  if (settings.image_source.empty()) {
    out << "Set ImageSource= in " << settings_path
        << " to the imagery, then run: " << make << "\n";
  } else {
    out << "Next: " << make << "\n";
  }
}

}  // namespace chartkit::project
