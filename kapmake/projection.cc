#include "kapmake/projection.h"

#include <memory>

#include "common/error.h"
#include "common/gdal_session.h"
#include "common/number_text.h"
#include "ogr_spatialref.h"

namespace chartkit::kapmake {

namespace {

OGRSpatialReference Reference(int code) {
  OGRSpatialReference reference;
  CPLErrorReset();
  if (reference.importFromEPSG(code) != OGRERR_NONE) {
    throw Error("coordinate system EPSG:" + IntegerText(code) +
                " cannot be made: " +
                GdalErrorMessage("unknown to PROJ's database"));
  }
  reference.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return reference;
}

struct TransformDeleter {
  void operator()(OGRCoordinateTransformation* transform) const {
    OGRCoordinateTransformation::DestroyCT(transform);
  }
};

}  // namespace

std::string CrsWkt(int code) {
  char* text = nullptr;
  Reference(code).exportToWkt(&text);
  std::string wkt = text == nullptr ? "" : text;
  CPLFree(text);
  return wkt;
}

void TransformPoints(int from, int to, std::vector<double>* x,
                     std::vector<double>* y) {
  OGRSpatialReference source = Reference(from);
  OGRSpatialReference target = Reference(to);
  std::unique_ptr<OGRCoordinateTransformation, TransformDeleter> transform(
      OGRCreateCoordinateTransformation(&source, &target));
  if (!transform) {
    throw Error("no conversion from EPSG:" + IntegerText(from) +
                " to EPSG:" + IntegerText(to));
  }
  std::vector<int> ok(x->size(), 0);
  bool all = transform->Transform(static_cast<int>(x->size()), x->data(),
                                  y->data(), nullptr, nullptr, ok.data()) != 0;
  for (size_t i = 0; all && i < ok.size(); ++i) all = ok[i] != 0;
  if (!all) {
    throw Error("cannot convert a position from EPSG:" + IntegerText(from) +
                " to EPSG:" + IntegerText(to));
  }
}

}  // namespace chartkit::kapmake
