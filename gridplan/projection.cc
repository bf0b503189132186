#include "gridplan/projection.h"

#include <dlfcn.h>
#include <proj.h>

#include <cmath>
#include <string>

#include "common/error.h"
#include "common/number_text.h"

namespace chartkit::gridplan {

std::optional<int> UtmZoneNumber(std::string_view region_number) {
  if (region_number.empty() || region_number.size() > 2) return std::nullopt;
  int zone = 0;
  for (char c : region_number) {
    if (c < '0' || c > '9') return std::nullopt;
    zone = zone * 10 + (c - '0');
  }
  if (region_number[0] == '0' || zone > 60) return std::nullopt;
  return zone;
}

// The PROJ functions the transformation uses.  PROJ is loaded when the
// first transformation is made rather than at start-up: it pulls in dozens
// of shared libraries, and a plain planning run, which never projects,
// should not pay for them in start-up time and memory.
struct UtmToLonLat::Api {
  decltype(&proj_context_create) context_create;
  decltype(&proj_context_destroy) context_destroy;
  decltype(&proj_context_errno) context_errno;
  decltype(&proj_context_errno_string) context_errno_string;
  decltype(&proj_log_level) log_level;
  decltype(&proj_create_crs_to_crs) create_crs_to_crs;
  decltype(&proj_normalize_for_visualization) normalize_for_visualization;
  decltype(&proj_destroy) destroy;
  decltype(&proj_trans_generic) trans_generic;
};

namespace {

template <typename Function>
void Resolve(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  if (*function == nullptr) {
    throw Error(
        std::string("the PROJ library " CHARTKIT_PROJ_LIBRARY " lacks ") +
        name);
  }
}

}  // namespace

UtmToLonLat::UtmToLonLat(int zone) : zone_(zone) {
  library_.reset(dlopen(CHARTKIT_PROJ_LIBRARY, RTLD_NOW | RTLD_LOCAL));
  if (library_ == nullptr) {
    throw Error(std::string("cannot load the PROJ library: ") + dlerror());
  }
  api_ = std::make_unique<Api>();
  Resolve(library_.get(), "proj_context_create", &api_->context_create);
  Resolve(library_.get(), "proj_context_destroy", &api_->context_destroy);
  Resolve(library_.get(), "proj_context_errno", &api_->context_errno);
  Resolve(library_.get(), "proj_context_errno_string",
          &api_->context_errno_string);
  Resolve(library_.get(), "proj_log_level", &api_->log_level);
  Resolve(library_.get(), "proj_create_crs_to_crs", &api_->create_crs_to_crs);
  Resolve(library_.get(), "proj_normalize_for_visualization",
          &api_->normalize_for_visualization);
  Resolve(library_.get(), "proj_destroy", &api_->destroy);
  Resolve(library_.get(), "proj_trans_generic", &api_->trans_generic);
  const Api& proj = *api_;

  context_ = proj.context_create();
  if (context_ == nullptr) throw Error("cannot create a PROJ context");
  // PROJ reports points it cannot transform on stderr unless told not to;
  // those points are handled by the caller.
  proj.log_level(context_, PJ_LOG_NONE);
  std::string source = "EPSG:" + IntegerText(32600 + zone);
  PJ* raw =
      proj.create_crs_to_crs(context_, source.c_str(), "EPSG:4326", nullptr);
  // EPSG:4326 puts latitude first; the normalised form gives longitude
  // first, as GeoJSON wants.
  PJ* normalised = raw == nullptr
                       ? nullptr
                       : proj.normalize_for_visualization(context_, raw);
  int error_number = proj.context_errno(context_);
  if (raw != nullptr) proj.destroy(raw);
  if (normalised == nullptr) {
    std::string reason = proj.context_errno_string(context_, error_number);
    proj.context_destroy(context_);
    context_ = nullptr;
    throw Error("PROJ cannot transform " + source + " to EPSG:4326: " + reason);
  }
  transformation_ = normalised;
}

UtmToLonLat::~UtmToLonLat() {
  if (transformation_ != nullptr) api_->destroy(transformation_);
  if (context_ != nullptr) api_->context_destroy(context_);
}

void UtmToLonLat::LibraryCloser::operator()(void* library) const {
  dlclose(library);
}

size_t UtmToLonLat::Transform(double* x, double* y, size_t count) {
  api_->trans_generic(transformation_, PJ_FWD, x, sizeof(double), count, y,
                      sizeof(double), count, nullptr, 0, 0, nullptr, 0, 0);
  // PROJ marks a point it cannot transform with infinite values; anything
  // outside the range of longitudes and latitudes counts as such too.
  for (size_t i = 0; i < count; ++i) {
    if (!(std::fabs(x[i]) <= 360 && std::fabs(y[i]) <= 90)) return i;
  }
  return count;
}

}  // namespace chartkit::gridplan
