#include "gridplan/name_collision.h"

#include <utility>
#include <vector>

#include "common/number_text.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan {

namespace {

// The characters of an integer text, '-' and the ten digits, are coded 1 to
// 11; a text of up to N characters is the number whose base-12 digits are
// its codes, lowest first, so every such text has its own number below 12^N.
constexpr size_t kBase = 12;

size_t CharCode(char c) {
  if (c == '-') return 1;
  if (c >= '0' && c <= '9') return static_cast<size_t>(c - '0') + 2;
  return 0;
}

char CodeChar(size_t code) {
  return code == 1 ? '-' : static_cast<char>('0' + (code - 2));
}

// A set of texts of up to MAX_CHARS characters of integer texts.
class PartSet {
 public:
  explicit PartSet(size_t max_chars) : max_chars_(max_chars) {
    size_t size = 1;
    for (size_t i = 0; i < max_chars; ++i) size *= kBase;
    bits_.resize(size);
  }

  // Adds PART; returns false when it was in the set already.
  bool Insert(std::string_view part) {
    size_t index = Index(part);
    if (bits_[index]) return false;
    bits_[index] = true;
    return true;
  }

  bool Contains(std::string_view part) const {
    if (part.size() > max_chars_) return false;
    for (char c : part) {
      if (CharCode(c) == 0) return false;
    }
    return bits_[Index(part)];
  }

  size_t capacity() const { return bits_.size(); }
  bool At(size_t index) const { return bits_[index]; }

  // The text whose number is INDEX.
  static std::string Text(size_t index) {
    std::string text;
    for (; index % kBase != 0; index /= kBase) {
      text += CodeChar(index % kBase);
    }
    return text;
  }

 private:
  static size_t Index(std::string_view part) {
    size_t index = 0;
    size_t weight = 1;
    for (char c : part) {
      index += CharCode(c) * weight;
      weight *= kBase;
    }
    return index;
  }

  size_t max_chars_;
  std::vector<bool> bits_;
};

// The values FIRST, FIRST + STEP, ... up to LAST of one axis.
struct Axis {
  int64_t first;
  int64_t last;
  int64_t step;
  size_t chars;  // leading characters of each value's text kept in a name
};

std::string_view Part(int64_t value, size_t chars, char* buffer) {
  return IntegerTextInto(value, buffer).substr(0, chars);
}

// The first value of AXIS whose part is PART; there is one.
int64_t FirstWithPart(const Axis& axis, std::string_view part) {
  char buffer[kIntegerTextCapacity];
  int64_t value = axis.first;
  while (value <= axis.last && Part(value, axis.chars, buffer) != part) {
    value += axis.step;
  }
  return value;
}

struct AxisScan {
  std::optional<std::pair<int64_t, int64_t>> duplicate;  // two values
  std::vector<std::pair<std::string, int64_t>> shorts;   // part, value
};

// Puts the part of every value of AXIS into PARTS.  Returns the first two
// values that share a part, if any, and the values whose text is shorter
// than the part's length (taken whole).
AxisScan ScanAxis(const Axis& axis, PartSet* parts) {
  AxisScan scan;
  char buffer[kIntegerTextCapacity];
  for (int64_t value = axis.first; value <= axis.last; value += axis.step) {
    std::string_view text = IntegerTextInto(value, buffer);
    std::string_view part = text.substr(0, axis.chars);
    if (!parts->Insert(part)) {
      scan.duplicate.emplace(FirstWithPart(axis, part), value);
      return scan;
    }
    if (text.size() < axis.chars) scan.shorts.emplace_back(part, value);
  }
  return scan;
}

}  // namespace

std::optional<NameCollision> FindNameCollision(const Grid& grid,
                                               const ChartType& chart_type,
                                               std::string_view zone_letter) {
  if (grid.x0 > grid.x1 || grid.y0 > grid.y1) return std::nullopt;
  SheetNamer namer(chart_type, zone_letter);
  const Axis columns = {grid.x0, grid.x1, grid.w, namer.x_chars()};
  const Axis rows = {grid.y0, grid.y1, grid.h, namer.y_chars()};
  auto collision = [&namer](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    namer.SetColumn(x1);
    return NameCollision{x1, y1, x2, y2, std::string(namer.Name(y1))};
  };

  // Two columns with one x part, or two rows with one y part.
  PartSet x_parts(columns.chars);
  AxisScan x_scan = ScanAxis(columns, &x_parts);
  if (x_scan.duplicate) {
    return collision(x_scan.duplicate->first, grid.y0, x_scan.duplicate->second,
                     grid.y0);
  }
  PartSet y_parts(rows.chars);
  AxisScan y_scan = ScanAxis(rows, &y_parts);
  if (y_scan.duplicate) {
    return collision(grid.x0, y_scan.duplicate->first, grid.x0,
                     y_scan.duplicate->second);
  }

  // P + (U + Q') = (P + U) + Q' with P a short x text, P + U another column's
  // x part and Q' a short y text.
  for (const auto& [p, x] : x_scan.shorts) {
    for (size_t index = 0; index < x_parts.capacity(); ++index) {
      if (!x_parts.At(index)) continue;
      const std::string longer = PartSet::Text(index);
      if (longer.size() <= p.size() || !longer.starts_with(p)) continue;
      const std::string u = longer.substr(p.size());
      for (const auto& [q_short, y_short] : y_scan.shorts) {
        const std::string q = u + q_short;
        if (!y_parts.Contains(q)) continue;
        return collision(x, FirstWithPart(rows, q),
                         FirstWithPart(columns, longer), y_short);
      }
    }
  }
  return std::nullopt;
}

std::string NameCollisionMessage(const NameCollision& collision,
                                 const ChartType& chart_type) {
  SheetNamer namer(chart_type, "");
  std::string text = "the sheets with lower corners (";
  text.append(IntegerText(collision.first_x)).append(", ");
  text.append(IntegerText(collision.first_y)).append(") and (");
  text.append(IntegerText(collision.second_x)).append(", ");
  text.append(IntegerText(collision.second_y)).append(") would both be named ");
  text.append(collision.name).append(": a name keeps only the first ");
  text.append(IntegerText(static_cast<int64_t>(namer.x_chars())));
  text.append(" characters of x and ");
  text.append(IntegerText(static_cast<int64_t>(namer.y_chars())));
  text.append(" of y, so plan this region in parts whose names stay apart");
  return text;
}

}  // namespace chartkit::gridplan
