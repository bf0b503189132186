// Reading the region file that the tile fetcher saved: tokens 3, 4, 5, 10
// and 11 of it, the region number and the four bounds.
#ifndef CHARTKIT_GRIDPLAN_REGION_H_
#define CHARTKIT_GRIDPLAN_REGION_H_

#include <string>
#include <string_view>

#include "gridplan/grid.h"

namespace chartkit {
class TokenReader;
}  // namespace chartkit

namespace chartkit::gridplan {

// The region file's name inside WorkPath.
inline constexpr std::string_view kRegionFileName = "/TerraFetcherRegion.txt";

// Reads the first eleven tokens of READER: token 3 is the region number,
// 4 Left, 5 Bottom, 10 Right and 11 Top; the bounds are read as numbers from
// text.  Nothing after token 11 is read.  Throws Error naming PATH and the
// number of tokens found when there are fewer than eleven.
Region ParseRegion(TokenReader* reader, const std::string& path);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_REGION_H_
