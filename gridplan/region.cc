#include "gridplan/region.h"

#include <cmath>

#include "common/error.h"
#include "common/number_text.h"
#include "common/tokens.h"

namespace chartkit::gridplan {

namespace {
constexpr int kRegionTokens = 11;
}  // namespace

Region ParseRegion(TokenReader* reader, const std::string& path) {
  Region region;
  std::string token;
  for (int index = 1; index <= kRegionTokens; ++index) {
    if (!reader->Next(&token)) {
      int found = index - 1;
      throw Error(path + ": holds " + IntegerText(found) +
                  (found == 1 ? " token" : " tokens") +
                  ", a region file needs " + IntegerText(kRegionTokens));
    }
    switch (index) {
      case 3:
        region.number = token;
        break;
      case 4:
        region.left = NumberFromText(token);
        break;
      case 5:
        region.bottom = NumberFromText(token);
        break;
      case 10:
        region.right = NumberFromText(token);
        break;
      case 11:
        region.top = NumberFromText(token);
        break;
      default:
        break;
    }
  }
  return region;
}

namespace {

// Bounds that all lie within 180 of 0 are taken for degrees.
bool LooksLikeDegrees(const Region& region) {
  for (double bound : {region.left, region.bottom, region.right, region.top}) {
    if (!(std::fabs(bound) <= 180)) return false;
  }
  return true;
}

// BOUND as short as it reads back ("151.27", not "151.27000000000001").
std::string BoundText(double bound) {
  if (!std::isfinite(bound)) return RoundTripText(bound);
  std::string text;
  AppendShortest(text, bound);
  return text;
}

}  // namespace

void CheckRegionBounds(const Region& region, const std::string& path) {
  const struct {
    const char* name;
    double value;
    double max;
    const char* kind;
  } bounds[] = {
      {"Left", region.left, kMaxEasting, "an easting"},
      {"Bottom", region.bottom, kMaxNorthing, "a northing"},
      {"Right", region.right, kMaxEasting, "an easting"},
      {"Top", region.top, kMaxNorthing, "a northing"},
  };
  for (const auto& bound : bounds) {
    if (bound.value >= 0 && bound.value <= bound.max) continue;
    std::string message = path + ": " + bound.name + " bound " +
                          BoundText(bound.value) + " is not " + bound.kind +
                          " any UTM zone holds (0 to " +
                          IntegerText(static_cast<int64_t>(bound.max)) + " m)";
    if (LooksLikeDegrees(region)) {
      message += "; the bounds " + BoundText(region.left) + " " +
                 BoundText(region.bottom) + " " +
                 BoundText(region.right) + " " +
                 BoundText(region.top) +
                 " look like degrees, but the region file holds UTM metres";
    }
    throw Error(message);
  }
}

}  // namespace chartkit::gridplan
