#include "tplfill/position_form.h"

#include <string>

#include "common/error.h"
#include "common/number_text.h"

namespace chartkit::tplfill {

namespace {

constexpr size_t kMaxDegreeDigits = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view ExpectedForm(bool latitude) {
  return latitude ? "expected a latitude: one to three digits of degrees, "
                    "'.', the minutes (digits with at most one '.', or "
                    "nothing) and N or S, e.g. 41.30.25N"
                  : "expected a longitude: one to three digits of degrees, "
                    "'.', the minutes (digits with at most one '.', or "
                    "nothing) and E or W, e.g. 071.15.5W";
}

// Messages are built with append: g++ 12 warns falsely about operator+
// with a literal on the left.
[[noreturn]] void Fail(std::string_view where, std::string_view token,
                       const Coordinate& coordinate, std::string_view fault) {
  std::string message(where);
  message.append(" '");
  message.append(token).append("' (").append(coordinate.name).append(") ");
  message.append(fault).append("; ").append(
      ExpectedForm(IsLatitude(coordinate)));
  throw Error(message);
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text).append(1, '\'');
  return quoted;
}

// Says what is wrong with degrees that are not one to three digits.
[[noreturn]] void FailDegrees(std::string_view where, std::string_view token,
                              const Coordinate& coordinate) {
  size_t point = token.find('.');
  if (point == std::string_view::npos) {
    Fail(where, token, coordinate, "has no '.' after its degrees");
  }
  std::string_view degrees = token.substr(0, point);
  std::string fault = "has the degrees " + Quoted(degrees);
  if (!degrees.empty() && (degrees[0] == '-' || degrees[0] == '+')) {
    fault += ", with a sign; the hemisphere letter gives the sign";
  } else {
    fault += ", not one to three digits";
  }
  Fail(where, token, coordinate, fault);
}

// Says what is wrong with the character at AT, which ends the minutes but
// is not a hemisphere letter of the coordinate's kind.
[[noreturn]] void FailAfterMinutes(std::string_view where,
                                   std::string_view token,
                                   const Coordinate& coordinate, size_t at) {
  const bool latitude = IsLatitude(coordinate);
  const std::string_view letters = latitude ? "N or S" : "E or W";
  if (at == token.size()) {
    Fail(where, token, coordinate, "has no hemisphere letter after its minutes");
  }
  const char c = token[at];
  const std::string_view rest = token.substr(at + 1);
  if (c == 'N' || c == 'S' || c == 'E' || c == 'W') {
    const bool letter_is_latitude = c == 'N' || c == 'S';
    std::string fault = "ends in ";
    fault += c;
    fault += letter_is_latitude ? ": it is a latitude" : ": it is a longitude";
    fault +=
        "; the position file holds each position's latitude before its "
        "longitude";
    Fail(where, token, coordinate, fault);
  }
  // A lower-case letter that ends the coordinate was meant as its
  // hemisphere letter; one with a capital after it is some other text.
  if ((c == 'n' || c == 's' || c == 'e' || c == 'w') &&
      rest.find_first_of("NEWS") == std::string_view::npos) {
    std::string fault = "ends in the lower-case letter ";
    fault += c;
    fault.append("; the hemisphere letter must be a capital, ").append(letters);
    Fail(where, token, coordinate, fault);
  }
  std::string fault;
  if (c == ',') {
    fault = "has ',' in its minutes; the decimal point is '.'";
  } else if (c == '.') {
    fault = "has more than one '.' in its minutes";
  } else if (c == '-' || c == '+') {
    fault = "has a sign in its minutes; the hemisphere letter gives the sign";
  } else {
    fault = "has " + Quoted(std::string_view(&c, 1)) +
            " where the minutes or the hemisphere letter should be";
  }
  Fail(where, token, coordinate, fault);
}

}  // namespace

void CheckPositionForm(std::string_view token, const Coordinate& coordinate,
                       std::string_view where) {
  size_t at = 0;
  while (at < token.size() && IsDigit(token[at])) ++at;
  const size_t degree_digits = at;
  if (degree_digits == 0 || degree_digits > kMaxDegreeDigits ||
      at == token.size() || token[at] != '.') {
    FailDegrees(where, token, coordinate);
  }
  ++at;  // the '.' after the degrees
  const size_t minutes_start = at;
  bool point_seen = false;
  bool digit_seen = false;
  for (; at < token.size(); ++at) {
    if (IsDigit(token[at])) {
      digit_seen = true;
    } else if (token[at] == '.' && !point_seen) {
      point_seen = true;
    } else {
      break;
    }
  }
  const std::string_view minutes =
      token.substr(minutes_start, at - minutes_start);
  if (point_seen && !digit_seen) {
    Fail(where, token, coordinate, "has the minutes '.', which hold no digit");
  }
  const char letter = at < token.size() ? token[at] : '\0';
  const bool right_kind = IsLatitude(coordinate)
                              ? letter == 'N' || letter == 'S'
                              : letter == 'E' || letter == 'W';
  if (!right_kind) FailAfterMinutes(where, token, coordinate, at);

  // Degrees plus minutes / 60 within the limit; compared in minutes, which
  // keeps 90.00N in range and puts 90.0.0001N out of it.
  int degrees = 0;
  for (size_t i = 0; i < degree_digits; ++i) {
    degrees = degrees * 10 + (token[i] - '0');
  }
  const double minute_value = NumberFromText(minutes);
  const int limit = IsLatitude(coordinate) ? 90 : 180;
  if (minute_value < 60 && degrees * 60.0 + minute_value > limit * 60.0) {
    std::string fault = "lies past ";
    fault.append(std::to_string(limit))
        .append(IsLatitude(coordinate) ? " degrees: a latitude"
                                       : " degrees: a longitude")
        .append(" is at most ")
        .append(std::to_string(limit))
        .append(" degrees");
    Fail(where, token, coordinate, fault);
  }
}

}  // namespace chartkit::tplfill
