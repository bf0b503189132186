#include "common/spatial_ref.h"

#include <algorithm>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "cpl_conv.h"
#include "cpl_error.h"
#include "ogr_srs_api.h"

namespace chartkit {

void SpatialRef::Destroyer::operator()(void* srs) const {
  OSRDestroySpatialReference(static_cast<OGRSpatialReferenceH>(srs));
}

SpatialRef SpatialRef::FromEpsg(int code) {
  CPLErrorReset();
  SpatialRef ref(OSRNewSpatialReference(nullptr));
  if (OSRImportFromEPSG(ref.handle(), code) != OGRERR_NONE) {
    throw Error(
        "coordinate system EPSG:" + IntegerText(code) +
        " cannot be made: " + GdalErrorMessage("unknown to PROJ's database"));
  }
  OSRSetAxisMappingStrategy(ref.handle(), OAMS_TRADITIONAL_GIS_ORDER);
  return ref;
}

SpatialRef SpatialRef::FromText(const std::string& text) {
  CPLErrorReset();
  SpatialRef ref(OSRNewSpatialReference(nullptr));
  if (OSRSetFromUserInput(ref.handle(), text.c_str()) != OGRERR_NONE) {
    constexpr size_t kQuoted = 40;
    std::string start = text.substr(0, kQuoted);
    if (text.size() > kQuoted) start += "...";
    throw Error("coordinate system '" + start + "' cannot be read: " +
                GdalErrorMessage("not a definition GDAL reads"));
  }
  OSRSetAxisMappingStrategy(ref.handle(), OAMS_TRADITIONAL_GIS_ORDER);
  return ref;
}

std::string SpatialRef::Wkt() const {
  char* text = nullptr;
  OSRExportToWkt(handle(), &text);
  std::string wkt = text == nullptr ? "" : text;
  CPLFree(text);
  return wkt;
}

std::string CrsWkt(int code) { return SpatialRef::FromEpsg(code).Wkt(); }

void PointTransform::Destroyer::operator()(void* transform) const {
  OCTDestroyCoordinateTransformation(
      static_cast<OGRCoordinateTransformationH>(transform));
}

PointTransform::PointTransform(const SpatialRef& from, const SpatialRef& to) {
  CPLErrorReset();
  transform_.reset(OCTNewCoordinateTransformation(from.handle(), to.handle()));
  if (!transform_) {
    throw Error("no conversion between the coordinate systems: " +
                GdalErrorMessage("no reason given"));
  }
}

bool PointTransform::Transform(double* x, double* y, size_t count) {
  if (count == 0) return true;
  std::vector<int> ok(count, 0);
  bool all = OCTTransformEx(handle(), static_cast<int>(count), x, y, nullptr,
                            ok.data()) != 0;
  return all && std::all_of(ok.begin(), ok.end(), [](int v) { return v != 0; });
}

void TransformPoints(int from, int to, std::vector<double>* x,
                     std::vector<double>* y) {
  PointTransform transform(SpatialRef::FromEpsg(from),
                           SpatialRef::FromEpsg(to));
  if (!transform.Transform(x, y)) {
    throw Error("cannot convert a position from EPSG:" + IntegerText(from) +
                " to EPSG:" + IntegerText(to));
  }
}

}  // namespace chartkit
