// Coordinate reference systems and conversions between them, through
// GDAL's spatial references (PROJ underneath): the one route from an EPSG
// code or a WKT text to a system, and from one system to another, of every
// program that links GDAL.  Every position is given easting or longitude
// first, whatever order the system's definition names its axes in.
#ifndef CHARTKIT_COMMON_SPATIAL_REF_H_
#define CHARTKIT_COMMON_SPATIAL_REF_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace chartkit {

// Latitude and longitude on WGS 84, in degrees.
inline constexpr int kWgs84 = 4326;
// The ellipsoidal Mercator on WGS 84 with the equator as its true-scale
// parallel, in metres.  A chart's Mercator grid is a north-up grid in this
// system: another true-scale parallel would only scale both axes alike.
inline constexpr int kWorldMercator = 3395;

// One coordinate system.  An object is used by one thread at a time.
class SpatialRef {
 public:
  // EPSG:CODE.  Throws Error naming the code, with PROJ's reason, when
  // PROJ's database does not know it.
  static SpatialRef FromEpsg(int code);
  // The system a WKT text (or any definition GDAL takes from a user)
  // describes.  Throws Error quoting the start of TEXT when GDAL cannot
  // read it.
  static SpatialRef FromText(const std::string& text);

  // The system as WKT, for GDAL datasets and the warper.
  std::string Wkt() const;

  // GDAL's handle (OGRSpatialReferenceH), owned by this object.
  void* handle() const { return srs_.get(); }

 private:
  struct Destroyer {
    void operator()(void* srs) const;
  };
  explicit SpatialRef(void* srs) : srs_(srs) {}
  std::unique_ptr<void, Destroyer> srs_;
};

// The WKT of EPSG:CODE; throws what SpatialRef::FromEpsg throws.
std::string CrsWkt(int code);

// A conversion of positions from one system to another.  Neither system
// need outlive it.  An object is used by one thread at a time.
class PointTransform {
 public:
  // Throws Error when GDAL cannot convert between FROM and TO.
  PointTransform(const SpatialRef& from, const SpatialRef& to);

  // Converts the COUNT points (X[i], Y[i]) in place.  Returns false when
  // any of them cannot be converted (lies outside the systems' domain).
  bool Transform(double* x, double* y, size_t count);
  bool Transform(std::vector<double>* x, std::vector<double>* y) {
    return Transform(x->data(), y->data(), x->size());
  }

  // GDAL's handle (OGRCoordinateTransformationH), owned by this object.
  void* handle() const { return transform_.get(); }

 private:
  struct Destroyer {
    void operator()(void* transform) const;
  };
  std::unique_ptr<void, Destroyer> transform_;
};

// Converts the points (X[i], Y[i]) in place from EPSG:FROM to EPSG:TO.
// Throws Error naming both codes when a point cannot be converted.
void TransformPoints(int from, int to, std::vector<double>* x,
                     std::vector<double>* y);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_SPATIAL_REF_H_
