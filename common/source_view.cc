#include "common/source_view.h"

#include <sys/stat.h>

#include <vector>

#include "common/build_record.h"
#include "common/error.h"
#include "common/gdal_session.h"
#include "common/paths.h"
#include "common/source_name.h"
#include "cpl_string.h"
#include "gdal.h"

namespace chartkit {

namespace {

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw Error("image source " + name + ": " + what);
}

// The arguments of a VRT view that shows the source as red, green and
// blue, followed by its alpha band when it has one.
std::vector<std::string> ViewArguments(const std::string& name,
                                       GDALDatasetH dataset) {
  int count = GDALGetRasterCount(dataset);
  if (count < 1) Fail(name, "it has no raster bands");
  for (int band = 1; band <= count; ++band) {
    GDALDataType type = GDALGetRasterDataType(GDALGetRasterBand(dataset, band));
    if (type != GDT_Byte) {
      Fail(name, std::string("it holds ") + GDALGetDataTypeName(type) +
                     " samples; sheet images are made from 8-bit samples");
    }
  }
  GDALRasterBandH first = GDALGetRasterBand(dataset, 1);
  GDALRasterBandH last = GDALGetRasterBand(dataset, count);
  bool alpha =
      count > 1 && GDALGetRasterColorInterpretation(last) == GCI_AlphaBand;
  std::vector<std::string> args = {"-of", "VRT"};
  if (GDALGetRasterColorTable(first) != nullptr) {
    args.insert(args.end(), {"-b", "1", "-expand", "rgba"});
    return args;
  }
  int colours = alpha ? count - 1 : count;
  if (colours >= 3) {
    args.insert(args.end(), {"-b", "1", "-b", "2", "-b", "3"});
  } else {
    args.insert(args.end(), {"-b", "1", "-b", "1", "-b", "1"});
  }
  if (alpha) args.insert(args.end(), {"-b", std::to_string(count)});
  return args;
}

// The file on disk that holds PATH, a file GDAL lists: PATH itself, or
// for a file inside an archive ("/vsizip//data/o.zip/o.tif"), which has
// no identity of its own on disk, the archive ("/data/o.zip"): the
// longest leading part of its local path that is a regular file.
std::string FileOnDisk(const std::string& path) {
  const size_t start = LocalPathStart(path);
  if (start == 0 || start == std::string::npos) return path;
  std::string local = path.substr(start);
  if (!local.empty() && local.front() == '{') {
    const size_t close = local.find('}');
    return close == std::string::npos ? path : local.substr(1, close - 1);
  }
  size_t end = local.size();
  while (end > 0) {
    const std::string part = local.substr(0, end);
    struct stat status;
    if (stat(part.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      return part;
    }
    const size_t slash = local.rfind('/', end - 1);
    if (slash == std::string::npos) break;
    end = slash;
  }
  return path;
}

// PATH's line of SourceFilesText: "PATH IDENTITY", and " DIGEST" for a
// small file; the identity and digest are those of the file on disk that
// holds it.
std::string SourceFileLine(const std::string& path) {
  const std::string file = FileOnDisk(path);
  std::string line = path;
  std::string identity = FileIdentityText(file);
  line.append(" ").append(identity);
  struct stat status;
  if (identity != "none" && stat(file.c_str(), &status) == 0 &&
      status.st_size <= kDigestedSourceFileSize) {
    line.append(" ").append(FileDigest(file));
  }
  line += '\n';
  return line;
}

}  // namespace

std::string ResolveSource(const std::string& folder, const std::string& name) {
  const size_t start = LocalPathStart(name);
  if (start == std::string::npos) return name;
  return name.substr(0, start) + ResolvePath(folder, name.substr(start));
}

Dataset ColourView(const std::string& name, void* dataset) {
  Dataset view = TranslateDataset(dataset, ViewArguments(name, dataset));
  if (!view) {
    Fail(name, "cannot make a colour view of it: " +
                   GdalErrorMessage("unknown failure"));
  }
  return view;
}

std::string SourceFilesText(void* dataset, const std::string& name) {
  std::string text;
  char** files = GDALGetFileList(dataset);
  for (char** file = files; file != nullptr && *file != nullptr; ++file) {
    text += SourceFileLine(*file);
  }
  CSLDestroy(files);
  // A tile service's WMS file is opened as its adjusted XML text, of which
  // GDAL lists no file; the file itself is the source's input all the same.
  struct stat status;
  if (text.empty() && !name.empty() && stat(name.c_str(), &status) == 0 &&
      S_ISREG(status.st_mode)) {
    text = SourceFileLine(name);
  }
  return text;
}

}  // namespace chartkit
