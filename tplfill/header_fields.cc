#include "tplfill/header_fields.h"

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

void ApplyFixedFields(HeaderFields* fields) {
  (*fields)['f'] = "2009";
  (*fields)['g'] = "12";
  (*fields)['h'] = "10/10/2009";
}

}  // namespace chartkit::tplfill
