#include "common/gdal_session.h"

#include <strings.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "common/proj_data.h"
#include "common/workers.h"
#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal.h"

namespace chartkit {
namespace {

// The formats the programs write, some from several threads at once.
constexpr const char* kWrittenFormats[] = {"JPEG", "GTiff", "PNG", "VRT",
                                           "MEM"};

// Some drivers (JPEG among them) build their list of creation options on
// the first request and store it in their metadata without a lock; two
// threads that create their first files at once can then read a list the
// other has just freed.  Asked once here, before any thread starts, the
// list is built and later requests only read it.
void BuildCreationOptionLists() {
  for (const char* name : kWrittenFormats) {
    GDALDriverH driver = GDALGetDriverByName(name);
    if (driver != nullptr) {
      GDALGetMetadataItem(driver, GDAL_DMD_CREATIONOPTIONLIST, nullptr);
    }
  }
}

}  // namespace

GdalSession::GdalSession(size_t cache_shares) {
  // Messages are kept on their thread (CPLGetLastErrorMsg) and reported by
  // the caller that failed; none is printed, from any thread.
  CPLSetErrorHandler(CPLQuietErrorHandler);
  GDALAllRegister();
  BuildCreationOptionLists();
  if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
    GDALSetCacheMax64(kGdalBlockCache * static_cast<long long>(cache_shares));
  }
  threads_ = ThreadsFromSetting(CPLGetConfigOption("GDAL_NUM_THREADS", nullptr),
                                UsableCpuCount());
}

GdalSession::~GdalSession() { CPLSetErrorHandler(nullptr); }

size_t ThreadsFromSetting(const char* text, size_t usable_cpus) {
  if (text == nullptr || *text == '\0') return usable_cpus;
  std::string_view value = text;
  if (value.size() == 8 && strncasecmp(text, "ALL_CPUS", 8) == 0) {
    return usable_cpus;
  }
  size_t count = 0;
  auto result =
      std::from_chars(value.data(), value.data() + value.size(), count);
  if (result.ec != std::errc() || result.ptr != value.data() + value.size() ||
      count == 0) {
    return 1;
  }
  return count;
}

std::string GdalErrorMessage(const std::string& fallback) {
  std::string message = CPLGetLastErrorMsg();
  // Some drivers end their messages with a line end.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? fallback : WithProjDataHint(message);
}

}  // namespace chartkit
