#include "sheetfetch/source.h"

#include <sys/stat.h>

#include <cctype>
#include <string_view>

#include "common/build_record.h"
#include "common/error.h"
#include "common/gdal_session.h"
#include "common/paths.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal.h"
#include "gdal_utils.h"
#include "ogr_srs_api.h"

namespace chartkit::sheetfetch {

namespace {

// "WMS:", "MBTILES:", "http:" and the like: a driver or scheme prefix of
// at least two letters (so that a Windows drive letter is none).
bool HasPrefix(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  for (char c : name.substr(0, colon)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
      return false;
    }
  }
  return true;
}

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

Dataset MakeView(const std::string& name, GDALDatasetH dataset) {
  std::vector<std::string> args = ViewArguments(name, dataset);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
  Dataset view(GDALTranslate("", dataset, options, nullptr));
  GDALTranslateOptionsFree(options);
  if (!view) {
    Fail(name, "cannot make a colour view of it: " +
                   GdalErrorMessage("unknown failure"));
  }
  return view;
}

}  // namespace

std::string ResolveSource(const std::string& folder, const std::string& name) {
  if (name.empty() || name.front() == '<' || HasPrefix(name)) return name;
  return ResolvePath(folder, name);
}

SourceHandle OpenSource(const std::string& name,
                        const TileServiceSettings& service) {
  CPLErrorReset();
  SourceHandle handle;
  std::string dataset = ServiceDataset(name, service);
  handle.dataset = OpenRaster(dataset);
  if (!handle.dataset) {
    Fail(name,
         "cannot open it: " + GdalErrorMessage("not a raster GDAL reads"));
  }
  handle.view = MakeView(name, handle.dataset.get());
  return handle;
}

SourceInfo DescribeSource(const std::string& name, const SourceHandle& handle) {
  GDALDatasetH dataset = handle.dataset.get();
  SourceInfo info;
  info.name = name;
  const char* wkt = GDALGetProjectionRef(dataset);
  if (wkt == nullptr || *wkt == '\0') {
    Fail(name,
         "it has no coordinate system, so the sheets cannot be found "
         "in it");
  }
  info.wkt = wkt;
  double transform[6];
  if (GDALGetGeoTransform(dataset, transform) != CE_None) {
    Fail(name, "it has no geotransform, so the sheets cannot be found in it");
  }
  if (transform[2] != 0 || transform[4] != 0) {
    Fail(name,
         "it is rotated against its coordinate system; warp it north "
         "up first (gdalwarp -of VRT)");
  }
  double x0 = transform[0];
  double x1 = x0 + transform[1] * GDALGetRasterXSize(dataset);
  double y0 = transform[3];
  double y1 = y0 + transform[5] * GDALGetRasterYSize(dataset);
  info.min_x = std::min(x0, x1);
  info.max_x = std::max(x0, x1);
  info.min_y = std::min(y0, y1);
  info.max_y = std::max(y0, y1);
  info.files = SourceFilesText(dataset);
  return info;
}

std::string SourceFilesText(void* dataset) {
  std::string text;
  char** files = GDALGetFileList(dataset);
  for (char** file = files; file != nullptr && *file != nullptr; ++file) {
    std::string identity = FileIdentityText(*file);
    text += std::string(*file) + " " + identity;
    struct stat status;
    if (identity != "none" && stat(*file, &status) == 0 &&
        status.st_size <= kDigestedSourceFileSize) {
      text += " " + FileDigest(*file);
    }
    text += "\n";
  }
  CSLDestroy(files);
  return text;
}

SourcePool::SourcePool(std::string name, SourceHandle first,
                       TileServiceSettings service)
    : name_(std::move(name)), service_(service) {
  free_.push_back(std::move(first));
}

void SourcePool::Use(const std::function<void(void* view)>& work) {
  SourceHandle handle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      handle = std::move(free_.back());
      free_.pop_back();
    }
  }
  if (!handle.view) handle = OpenSource(name_, service_);
  struct GiveBack {
    SourcePool* pool;
    SourceHandle* handle;
    ~GiveBack() {
      std::lock_guard<std::mutex> lock(pool->mutex_);
      pool->free_.push_back(std::move(*handle));
    }
  } give_back{this, &handle};
  work(handle.view.get());
}

}  // namespace chartkit::sheetfetch
