#include "sheetfetch/footprint.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "common/error.h"
#include "common/number_text.h"
#include "common/sheet_edges.h"
#include "common/spatial_ref.h"
#include "ogr_srs_api.h"
#include "sheetfetch/seam_view.h"

namespace chartkit::sheetfetch {

namespace {

// Points per edge of a sheet: enough that the curved image of an edge in
// another coordinate system is followed to well under a pixel.
constexpr int kEdgeSteps = 32;

// POINTS taken from the system FROM to TO; false when any cannot be.
bool TransformAll(const SpatialRef& from, const SpatialRef& to,
                  EdgePoints* points) {
  return PointTransform(from, to).Transform(&points->x, &points->y);
}

std::optional<LonLatBox> BoxOf(const EdgePoints& points) {
  if (points.x.empty()) return std::nullopt;
  auto [west, east] = std::minmax_element(points.x.begin(), points.x.end());
  auto [south, north] = std::minmax_element(points.y.begin(), points.y.end());
  return LonLatBox{*west, *south, *east, *north};
}

int SheetEpsg(const Sheet& sheet, Hemisphere hemisphere) {
  return UtmEpsgCode(SheetZone(sheet, hemisphere));
}

}  // namespace

std::string LonLatBoxText(const LonLatBox& box) {
  return "latitude " + FixedText(box.south, 4) + " to " +
         FixedText(box.north, 4) + ", longitude " + FixedText(box.west, 4) +
         " to " + FixedText(box.east, 4);
}

std::optional<LonLatBox> SheetLonLatBox(const Sheet& sheet,
                                        Hemisphere hemisphere) {
  EdgePoints points = SheetEdgePoints(sheet, kEdgeSteps);
  try {
    if (!TransformAll(SpatialRef::FromEpsg(SheetEpsg(sheet, hemisphere)),
                      SpatialRef::FromEpsg(kWgs84), &points)) {
      return std::nullopt;
    }
  } catch (const Error&) {
    return std::nullopt;
  }
  return BoxOf(points);
}

std::optional<LonLatBox> SourceLonLatBox(const SourceInfo& source) {
  try {
    PointTransform transform(SpatialRef::FromText(source.wkt),
                             SpatialRef::FromEpsg(kWgs84));
    LonLatBox box;
    if (OCTTransformBounds(transform.handle(), source.min_x, source.min_y,
                           source.max_x, source.max_y, &box.west, &box.south,
                           &box.east, &box.north, 21) == 0) {
      return std::nullopt;
    }
    return box;
  } catch (const Error&) {
    return std::nullopt;
  }
}

Placement PlaceSheet(const Sheet& sheet, Hemisphere hemisphere,
                     const SourceInfo& source) {
  EdgePoints points = SheetEdgePoints(sheet, kEdgeSteps);
  bool placed = false;
  try {
    placed = TransformAll(SpatialRef::FromEpsg(SheetEpsg(sheet, hemisphere)),
                          SpatialRef::FromText(source.wkt), &points);
  } catch (const Error&) {
    placed = false;
  }
  if (!placed) {
    throw Error(
        "the sheet cannot be placed in the image source's coordinate "
        "system: " +
        ExtentsText(sheet, hemisphere, source));
  }
  // A billionth of the rectangle's size absorbs the rounding of a sheet
  // edge that lies exactly on the source's edge.
  double slack_x = (source.max_x - source.min_x) * 1e-9;
  double slack_y = (source.max_y - source.min_y) * 1e-9;
  size_t outside = 0;
  for (size_t i = 0; i < points.x.size(); ++i) {
    if (points.x[i] < source.min_x - slack_x ||
        points.x[i] > source.max_x + slack_x ||
        points.y[i] < source.min_y - slack_y ||
        points.y[i] > source.max_y + slack_y) {
      ++outside;
    }
  }
  if (outside == 0) return Placement::kInside;
  // Every edge point outside may still enclose the source (a sheet larger
  // than a small source); the warper then finds the data.
  if (outside < points.x.size()) return Placement::kPartly;
  auto [min_x, max_x] = std::minmax_element(points.x.begin(), points.x.end());
  auto [min_y, max_y] = std::minmax_element(points.y.begin(), points.y.end());
  bool apart = *max_x < source.min_x || *min_x > source.max_x ||
               *max_y < source.min_y || *min_y > source.max_y;
  return apart ? Placement::kOutside : Placement::kPartly;
}

bool LiesOutside(const Sheet& sheet, Hemisphere hemisphere,
                 const SourceInfo& source) {
  try {
    return PlaceSheet(sheet, hemisphere, source) == Placement::kOutside;
  } catch (const Error&) {
    return false;
  }
}

void PrepareTransforms(const std::vector<SheetTarget>& targets,
                       Hemisphere hemisphere, const SourceInfo& source) {
  // A sheet across longitude 180 is also taken into the source's system
  // turned half round, after the source's edges into latitude and
  // longitude (seam_view.h).
  SourceLonLatBox(source);
  std::optional<std::string> turned;
  try {
    turned = TurnedHalfRound(source.wkt);
  } catch (const Error&) {
  }
  std::set<int> zones;
  for (const SheetTarget& target : targets) {
    if (!zones.insert(target.epsg).second) continue;
    try {
      PlaceSheet(target.sheet, hemisphere, source);
      if (turned) {
        EdgePoints points = SheetEdgePoints(target.sheet, 1);
        TransformAll(SpatialRef::FromEpsg(SheetEpsg(target.sheet, hemisphere)),
                     SpatialRef::FromText(*turned), &points);
      }
    } catch (const Error&) {
    }
  }
}

std::string ExtentsText(const Sheet& sheet, Hemisphere hemisphere,
                        const SourceInfo& source) {
  std::optional<LonLatBox> sheet_box = SheetLonLatBox(sheet, hemisphere);
  std::optional<LonLatBox> source_box = SourceLonLatBox(source);
  return "the sheet covers " +
         (sheet_box ? LonLatBoxText(*sheet_box)
                    : std::string("no latitude and longitude")) +
         ", the source " +
         (source_box ? LonLatBoxText(*source_box)
                     : std::string("an extent without latitude and longitude"));
}

}  // namespace chartkit::sheetfetch
