#include "gridplan/region.h"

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

}  // namespace chartkit::gridplan
