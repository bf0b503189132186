// Coordinate reference systems by EPSG code and conversions between them,
// through GDAL's spatial references (PROJ underneath).  Every position is
// given easting or longitude first, whatever order the EPSG definition
// names its axes in.
#ifndef CHARTKIT_KAPMAKE_PROJECTION_H_
#define CHARTKIT_KAPMAKE_PROJECTION_H_

#include <string>
#include <vector>

namespace chartkit::kapmake {

// Latitude and longitude on WGS 84, in degrees.
inline constexpr int kWgs84 = 4326;
// The ellipsoidal Mercator on WGS 84 with the equator as its true-scale
// parallel, in metres.  A chart's Mercator grid is a north-up grid in this
// system: another true-scale parallel would only scale both axes alike.
inline constexpr int kWorldMercator = 3395;

// The WKT of EPSG:CODE, for GDAL datasets and the warper.  Throws Error
// when PROJ's database does not know the code.
std::string CrsWkt(int code);

// Converts the points (X[i], Y[i]) in place from EPSG:FROM to EPSG:TO.
// Throws Error when a point cannot be converted.
void TransformPoints(int from, int to, std::vector<double>* x,
                     std::vector<double>* y);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_PROJECTION_H_
