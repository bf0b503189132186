// The twelve header fields, each named by the placeholder letter that writes
// it, and the chart type profile that sets the title and scale fields.
#ifndef CHARTKIT_TPLFILL_HEADER_FIELDS_H_
#define CHARTKIT_TPLFILL_HEADER_FIELDS_H_

#include <array>
#include <bitset>
#include <string>
#include <string_view>

namespace chartkit::tplfill {

inline constexpr char kFirstFieldLetter = 'a';
inline constexpr char kLastFieldLetter = 'l';

// Fields a to l; all empty until something sets them.
struct HeaderFields {
  std::array<std::string, kLastFieldLetter - kFirstFieldLetter + 1> values;

  // LETTER must lie in a to l.
  std::string& operator[](char letter) {
    return values[static_cast<size_t>(letter - kFirstFieldLetter)];
  }
  const std::string& operator[](char letter) const {
    return values[static_cast<size_t>(letter - kFirstFieldLetter)];
  }
};

// Sets the title fields a and b and the figures c, d and e (pixel width and
// height, scale) from the chart type whose code is CODE and returns true;
// leaves them untouched and returns false when CODE is none of the codes.
bool ApplyChartTypeProfile(std::string_view code, HeaderFields* fields);

// What a header lacks when no profile set fields a to e: for the template
// whose placeholder letters are LETTERS_USED, "the title, the pixel size
// and the scale (%a %c %d %e) were written empty", naming only what the
// template used; "" when it used none of %a to %e.
std::string ProfileFieldsWrittenEmpty(const std::bitset<256>& letters_used);

// Sets f, g and h, which are the same in every header.
void ApplyFixedFields(HeaderFields* fields);

}  // namespace chartkit::tplfill

#endif  // CHARTKIT_TPLFILL_HEADER_FIELDS_H_
