#include "tplfill/header_fields.h"

#include <vector>

#include "common/chart_type.h"

namespace chartkit::tplfill {

namespace {

struct Profile {
  char image_kind;
  std::string_view title;
  std::string_view width;
  std::string_view height;
  std::string_view scale;
};

constexpr Profile kProfiles[] = {
    {'u', "Color Photo - not for navigational use", "3000", "2000", "15000"},
    {'p', "B&W Photo - not for navigational use", "3000", "2000", "15000"},
    {'t', "Topo Chart - not for navigational use", "3000", "2000", "30000"},
};

}  // namespace

bool ApplyChartTypeProfile(std::string_view code, HeaderFields* fields) {
  if (!IsChartTypeCode(code)) return false;
  for (const Profile& profile : kProfiles) {
    if (profile.image_kind != code[0]) continue;
    (*fields)['a'] = profile.title;
    (*fields)['b'] = profile.title;
    (*fields)['c'] = profile.width;
    (*fields)['d'] = profile.height;
    (*fields)['e'] = profile.scale;
    return true;
  }
  return false;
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
