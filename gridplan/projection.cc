#include "gridplan/projection.h"

#include <proj.h>

#include <cmath>
#include <string>

#include "common/error.h"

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

UtmToLonLat::UtmToLonLat(int zone) : zone_(zone) {
  context_ = proj_context_create();
  if (context_ == nullptr) throw Error("cannot create a PROJ context");
  // PROJ reports points it cannot transform on stderr unless told not to;
  // those points are handled by the caller.
  proj_log_level(context_, PJ_LOG_NONE);
  std::string source = "EPSG:" + std::to_string(32600 + zone);
  PJ* raw =
      proj_create_crs_to_crs(context_, source.c_str(), "EPSG:4326", nullptr);
  // EPSG:4326 puts latitude first; the normalised form gives longitude
  // first, as GeoJSON wants.
  PJ* normalised = raw == nullptr
                       ? nullptr
                       : proj_normalize_for_visualization(context_, raw);
  int error_number = proj_context_errno(context_);
  if (raw != nullptr) proj_destroy(raw);
  if (normalised == nullptr) {
    std::string reason = proj_context_errno_string(context_, error_number);
    proj_context_destroy(context_);
    context_ = nullptr;
    throw Error("PROJ cannot transform " + source + " to EPSG:4326: " + reason);
  }
  transformation_ = normalised;
}

UtmToLonLat::~UtmToLonLat() {
  if (transformation_ != nullptr) proj_destroy(transformation_);
  if (context_ != nullptr) proj_context_destroy(context_);
}

size_t UtmToLonLat::Transform(double* x, double* y, size_t count) {
  proj_trans_generic(transformation_, PJ_FWD, x, sizeof(double), count, y,
                     sizeof(double), count, nullptr, 0, 0, nullptr, 0, 0);
  // PROJ marks a point it cannot transform with infinite values; anything
  // outside the range of longitudes and latitudes counts as such too.
  for (size_t i = 0; i < count; ++i) {
    if (!(std::fabs(x[i]) <= 360 && std::fabs(y[i]) <= 90)) return i;
  }
  return count;
}

}  // namespace chartkit::gridplan
