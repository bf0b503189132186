#include "tplfill/header_fields.h"

#include <vector>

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

std::string ProfileFieldsWrittenEmpty(const std::bitset<256>& letters_used) {
  const struct {
    std::string_view what;
    std::string_view letters;
  } kGroups[] = {
      {"the title", "ab"},
      {"the pixel size", "cd"},
      {"the scale", "e"},
  };
  std::vector<std::string_view> named;
  std::string placeholders;
  for (const auto& group : kGroups) {
    bool used = false;
    for (char letter : group.letters) {
      if (!letters_used.test(static_cast<unsigned char>(letter))) continue;
      used = true;
      if (!placeholders.empty()) placeholders += ' ';
      placeholders.append(1, '%').append(1, letter);
    }
    if (used) named.push_back(group.what);
  }
  if (named.empty()) return "";
  std::string text;
  for (size_t i = 0; i < named.size(); ++i) {
    if (i > 0) text += i + 1 == named.size() ? " and " : ", ";
    text += named[i];
  }
  text.append(" (").append(placeholders).append(")");
  text += named.size() == 1 ? " was written empty" : " were written empty";
  return text;
}

void ApplyFixedFields(HeaderFields* fields) {
  (*fields)['f'] = "2009";
  (*fields)['g'] = "12";
  (*fields)['h'] = "10/10/2009";
}

}  // namespace chartkit::tplfill
