/*
 * Gathers how much of a plan misses the image source and words it as one message.
 * GatherOutsideFacts counts the sheets and collects zones and extents; OutsideText turns those
 * facts into text, adding a likely cause when MostlyOutside agrees.
 */
#include "sheetfetch/outside.h"

#include <algorithm>

#include "common/number_text.h"

namespace chartkit::sheetfetch {

namespace {

// The set is ordered and free of duplicates, so zones 18, 17, 18 read "17, 18".
std::string ZonesText(const std::set<int>& zones) {
  std::string text;
  for (int zone : zones) {
    if (!text.empty()) text += ", ";
    text += IntegerText(zone);
  }
  return text;
}

}  // namespace

// More than half, in whole numbers: 3 of 5 gives 6 > 5 and counts, 2 of 4 gives 4 > 4 and does
// not.
bool MostlyOutside(const OutsideFacts& facts) {
  return facts.outside > 0 && facts.outside * 2 > facts.sheets;
}

std::string OutsideText(const OutsideFacts& facts) {
  std::string text = IntegerText(static_cast<int64_t>(facts.outside)) + " of " +
                     IntegerText(static_cast<int64_t>(facts.sheets)) +
                     (facts.sheets == 1 ? " sheet" : " sheets") +
                     (facts.outside == 1 ? " lies" : " lie") +
                     " outside the image source";
  if (MostlyOutside(facts)) {
    text += std::string("; the hemisphere (") +
            (facts.hemisphere == Hemisphere::kSouth ? "S" : "N") + "), the " +
            (facts.zones.size() == 1 ? "UTM zone (" : "UTM zones (") +
            ZonesText(facts.zones) + ") or the region is likely wrong";
  }
  return text + ": the plan covers " +
         (facts.plan ? LonLatBoxText(*facts.plan)
                     : std::string("no latitude and longitude")) +
         ", the source " +
         (facts.source
              ? LonLatBoxText(*facts.source)
              : std::string("an extent without latitude and longitude"));
}

// RESULTS must be in the order of TARGETS and no longer, since both are read with one index.
OutsideFacts GatherOutsideFacts(const std::vector<SheetTarget>& targets,
                                const std::vector<SheetResult>& results,
                                Hemisphere hemisphere,
                                const SourceInfo& source) {
  OutsideFacts facts;
  facts.sheets = results.size();
  facts.hemisphere = hemisphere;
  for (size_t i = 0; i < results.size(); ++i) {
    if (results[i].outside) ++facts.outside;
    facts.zones.insert(targets[i].sheet.zone);
  }
  // Skips the coordinate conversions when there is nothing to report; both extents then stay
  // unset.
  if (facts.outside == 0) return facts;
  for (const SheetTarget& target : targets) {
    std::optional<LonLatBox> box = SheetLonLatBox(target.sheet, hemisphere);
    if (!box) continue;
    // The first box is copied whole, because growing from a zeroed box would pull latitude and
    // longitude 0 into the plan.
    if (!facts.plan) {
      facts.plan = box;
      continue;
    }
    facts.plan->west = std::min(facts.plan->west, box->west);
    facts.plan->south = std::min(facts.plan->south, box->south);
    facts.plan->east = std::max(facts.plan->east, box->east);
    facts.plan->north = std::max(facts.plan->north, box->north);
  }
  facts.source = SourceLonLatBox(source);
  return facts;
}

}  // namespace chartkit::sheetfetch
