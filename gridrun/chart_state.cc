/*
 * Turns what a chart is made from into named texts, so that a changed input shows as a changed
 * text. ChartInputs only assembles: it takes the type's text and the image record's digest
 * ready-made, in the forms the other two functions produce.
 */
#include "gridrun/chart_state.h"

#include "common/chart_type.h"

namespace chartkit::gridrun {

std::string ChartTypeText(std::string_view code) {
  const ChartType* type = FindChartType(code);
  if (type == nullptr) return std::string(code);
  // The row's figures stand beside the code, so a type whose size or scale is edited gets a
  // different text although its code stays the same.
  return std::string(code) + " " + std::to_string(type->sheet_width) + "x" +
         std::to_string(type->sheet_height) + " m " +
         std::to_string(type->pixel_width) + "x" +
         std::to_string(type->pixel_height) +
         " px 1:" + std::to_string(type->scale) + " " +
         std::string(type->title);
}

BuildInputs ChartInputs(const ChartFacts& facts, const TileListEntry& entry,
                        std::string_view image_identity,
                        std::string_view image_record) {
  return {{std::string(kPlanInput), facts.plan},
          {"line", entry.line},
          {"zone", std::to_string(entry.sheet.zone)},
          {"hemisphere", facts.hemisphere},
          {"type", facts.type},
          {"settings", facts.settings},
          {"template", facts.template_digest},
          {"image", std::string(image_identity)},
          {"image-record", std::string(image_record)},
          {"script", facts.script_digest},
          {"version", facts.version}};
}

std::string ImageRecordDigest(const BuildRecords& records,
                              const std::string& name) {
  auto found = records.find(name);
  if (found == records.end()) return "none";
  // Wrapped as a set of one, so that the records of other sheets have no effect on this digest.
  BuildRecords one = {{name, found->second}};
  return ContentDigest(RecordFileText(one));
}

}  // namespace chartkit::gridrun
