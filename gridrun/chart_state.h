// What a chart is made from, as its build record (common/build_record.h)
// keeps it.  Pure functions of what the caller gathered.
#ifndef CHARTKIT_GRIDRUN_CHART_STATE_H_
#define CHARTKIT_GRIDRUN_CHART_STATE_H_

#include <string>
#include <string_view>

#include "common/build_record.h"
#include "common/product_state.h"
#include "common/tile_list.h"

namespace chartkit::gridrun {

// The inputs every chart of a run shares.
struct ChartFacts {
  std::string plan;             // PlanIdentity of the run folder
  std::string hemisphere;       // "N" or "S"
  std::string type;             // the chart type's code and table row
  std::string settings;         // the settings the script gets: its folders
  std::string template_digest;  // of the header template, "none"
  std::string script_digest;    // of the per-chart script
  std::string version;          // of the toolkit
};

// The text of the chart type CODE's row, "us 750x500 m 3000x2000 px
// 1:15000 TITLE", or CODE alone for an unknown code.
std::string ChartTypeText(std::string_view code);

// The inputs of the chart of ENTRY: FACTS, the sheet's tile-list line (so
// its zone and bounds), and its image: IMAGE_IDENTITY (FileIdentityText)
// and IMAGE_RECORD, the digest of the fetcher's record of it ("none").
BuildInputs ChartInputs(const ChartFacts& facts, const TileListEntry& entry,
                        std::string_view image_identity,
                        std::string_view image_record);

// The digest of the fetcher's record of the image of sheet NAME in
// RECORDS, "none" when there is none.
std::string ImageRecordDigest(const BuildRecords& records,
                              const std::string& name);

// The words of gridrun's texts about charts.
inline constexpr ProductWords kChartWords = {"chart", "charts", "to make"};

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_CHART_STATE_H_
