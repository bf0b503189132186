#include "tplfill/header_fields.h"

#include "common/chart_type.h"
#include "common/number_text.h"

namespace chartkit::tplfill {

bool ApplyChartTypeProfile(std::string_view code, HeaderFields* fields) {
  const ChartType* type = FindChartType(code);
  if (type == nullptr) return false;
  (*fields)['a'] = type->title;
  (*fields)['b'] = type->title;
  (*fields)['c'] = IntegerText(type->pixel_width);
  (*fields)['d'] = IntegerText(type->pixel_height);
  (*fields)['e'] = IntegerText(type->scale);
  return true;
}

void ApplyFixedFields(HeaderFields* fields) {
  (*fields)['f'] = "2009";
  (*fields)['g'] = "12";
  (*fields)['h'] = "10/10/2009";
}

}  // namespace chartkit::tplfill
