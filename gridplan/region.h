// Reading the region file that the tile fetcher saved: tokens 3, 4, 5, 10
// and 11 of it, the region number and the four bounds.
#ifndef CHARTKIT_GRIDPLAN_REGION_H_
#define CHARTKIT_GRIDPLAN_REGION_H_

#include <string>
#include <string_view>

namespace chartkit {
class TokenReader;
}  // namespace chartkit

namespace chartkit::gridplan {

// The region file's name inside WorkPath.
inline constexpr std::string_view kRegionFileName = "/TerraFetcherRegion.txt";

// What the region file holds.  The bounds are UTM metres.  Northings grow
// northward, but the file names them as a picture is drawn, from the top
// down: token 5, "Bottom", is the northern (larger) bound and token 11,
// "Top", the southern one.
struct Region {
  std::string number;  // token 3, as written, never converted
  double left = 0;     // token 4: the western bound
  double bottom = 0;   // token 5: the northern bound
  double right = 0;    // token 10: the eastern bound
  double top = 0;      // token 11: the southern bound
};

// Reads the first eleven tokens of READER into a Region; the bounds are
// read as numbers from text.  Nothing after token 11 is read.  Throws Error
// naming PATH and the number of tokens found when there are fewer than
// eleven.
Region ParseRegion(TokenReader* reader, const std::string& path);

// The bounds some UTM zone can hold, in metres, ends included: eastings
// (Left, Right) within kMaxEasting of 0, northings (Bottom, Top) within
// kMaxNorthing.
inline constexpr double kMaxEasting = 1000000;
inline constexpr double kMaxNorthing = 10000000;

// Throws Error naming PATH and the first bound of REGION, as read, that no
// UTM zone holds; the message says when the four bounds look like degrees
// of longitude and latitude, the usual mistake.
void CheckRegionBounds(const Region& region, const std::string& path);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_REGION_H_
