#include "tplfill/position.h"

#include <cstdlib>
#include <string>

#include "common/corner_file.h"
#include "common/error.h"
#include "common/tokens.h"
#include "gtest/gtest.h"
#include "tplfill/position_form.h"

namespace chartkit::tplfill {
namespace {

// Indexes into kCoordinates, in position file order.
constexpr size_t kLat1 = 0;
constexpr size_t kLon1 = 1;
constexpr size_t kLat2 = 2;
constexpr size_t kLon2 = 3;

TEST(PositionTest, Converts) {
  struct Case {
    const char* token;
    size_t coordinate;
    const char* expected;
  };
  const Case cases[] = {
      {"41.30.25N", kLat1, "41.504167"},
      {"071.15.5W", kLon1, "-071.258333"},
      {"071.5.5W", kLon1, "-071.0916667"},
      {"41.30N", kLat1, "41.5"},
      {"41.0N", kLat1, "41"},
      {"41.N", kLat1, "41"},  // no minutes at all
      {"12.45E", kLon2, "12.75"},
      // South and west are negative, in every coordinate of their kind.
      {"41.30.25S", kLat1, "-41.504167"},
      {"41.30.25S", kLat2, "-41.504167"},
      {"41.30.25N", kLat2, "41.504167"},
      {"41.30.25W", kLon1, "-41.504167"},
      {"41.30.25W", kLon2, "-41.504167"},
      {"41.30.25E", kLon1, "41.504167"},
      {"41.30.25E", kLon2, "41.504167"},
      {"0.30S", kLat2, "-0.5"},
      // The degrees are copied as written, leading zeros included.
      {"071.30W", kLon1, "-071.5"},
      {"000.30E", kLon2, "000.5"},
      // Six significant digits, up to just below a whole degree.
      {"41.59.9999N", kLat1, "41.999998"},
      {"41.0.006N", kLat1, "41.0001"},
      // Quotients that general notation would write with an exponent.
      {"41.0.005N", kLat1, "41.0000833333"},
      {"41.0.001N", kLat1, "41.0000166667"},
      {"41.0.0000000001N", kLat1, "41"},
      // Minutes with the point first or last.
      {"41..5N", kLat1, "41.00833333"},
      {"41.5.N", kLat1, "41.0833333"},
      // The limits themselves are in range.
      {"90.00N", kLat1, "90"},
      {"90.S", kLat2, "-90"},
      {"180.0W", kLon1, "-180"},
      {"179.59.9999E", kLon2, "179.999998"},
      // What follows the hemisphere letter is not looked at.
      {"42.07.753N,", kLat1, "42.129217"},
      {"12.45Exyz", kLon2, "12.75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.token) + " as " +
                 std::string(kCoordinates[c.coordinate].name));
    EXPECT_EQ(DecimalDegreesText(c.token, kCoordinates[c.coordinate], "here"),
              c.expected);
  }
}

TEST(PositionTest, RejectsTokensItCannotConvert) {
  struct Case {
    const char* token;
    size_t coordinate;
    const char* fault;  // part of the message that names what is wrong
    bool names_form;    // the message shows the form expected
  };
  const Case cases[] = {
      {"41N", kLat1, "has no '.' after its degrees", true},
      {"", kLat1, "has no '.' after its degrees", true},
      // Degrees: one to three digits, no sign.
      {"ab.13.924N", kLat1, "degrees 'ab', not one to three digits", true},
      {"0041.30N", kLat1, "degrees '0041', not one to three digits", true},
      {".30N", kLat1, "degrees '', not one to three digits", true},
      {"N41.30", kLat1, "degrees 'N41'", true},
      {"-56.09.560S", kLat1, "degrees '-56', with a sign", true},
      {"+56.09.560S", kLat2, "degrees '+56', with a sign", true},
      {"4W1.30", kLon2, "degrees '4W1'", true},
      // Minutes: digits with at most one '.', nothing else.
      {"56.13,924N", kLat1, "has ',' in its minutes", true},
      {"41.30.25.5N", kLat1, "more than one '.' in its minutes", true},
      {"41..N", kLat1, "minutes '.', which hold no digit", true},
      {"41.-0N", kLat1, "sign in its minutes", true},
      {"41.-5N", kLat1, "sign in its minutes", true},
      {"41.+5N", kLat2, "sign in its minutes", true},
      {"41.1e3N", kLat1, "has 'e' where the minutes", true},
      {"41.3e1N", kLat1, "has 'e' where the minutes", true},
      {"41.0x1EN", kLat1, "has 'x' where the minutes", true},
      {"41.nanN", kLon1, "has 'n' where the minutes", true},
      {"41.infE", kLon1, "has 'i' where the minutes", true},
      {"41.30xyzN", kLat1, "has 'x' where the minutes", true},
      // The hemisphere letter: present, a capital, of the coordinate's kind.
      {"41.30", kLon1, "no hemisphere letter", true},
      {"41.30n", kLat2,
       "lower-case letter n; the hemisphere letter must be "
       "a capital, N or S",
       true},
      {"71.30w,", kLon1,
       "lower-case letter w; the hemisphere letter must be "
       "a capital, E or W",
       true},
      {"15.27.100E", kLat1,
       "ends in E: it is a longitude; the position file "
       "holds each position's latitude before its "
       "longitude",
       true},
      {"41.30.25S", kLon1, "ends in S: it is a latitude", true},
      {"41.30.25N", kLon2, "ends in N: it is a latitude", true},
      {"41.30.25W", kLat2, "ends in W: it is a longitude", true},
      // Range: degrees plus minutes / 60.
      {"95.13.924N", kLat1, "lies past 90 degrees", true},
      {"90.30N", kLat1, "lies past 90 degrees", true},
      {"90.0.0001S", kLat2, "lies past 90 degrees", true},
      {"215.27.100E", kLon1, "lies past 180 degrees: a longitude", true},
      {"180.0.5W", kLon2, "lies past 180 degrees", true},
      // Minutes checked by the conversion.
      {"41.60N", kLat1, "minutes '60' are not a number from 0 up to below 60",
       false},
      {"41.61.5N", kLat1, "minutes '61.5'", false},
      {"89.75N", kLat1, "minutes '75' are not", false},
      {"41.59.99999N", kLat2, "minutes '59.99999' round to a whole degree",
       false},
  };
  for (const Case& c : cases) {
    const Coordinate& coordinate = kCoordinates[c.coordinate];
    SCOPED_TRACE(c.token);
    try {
      std::string text =
          DecimalDegreesText(c.token, coordinate, "tplfill.inf: token 3");
      ADD_FAILURE() << "converted to " << text;
    } catch (const Error& e) {
      std::string message = e.what();
      EXPECT_EQ(message.rfind("tplfill.inf: token 3 '", 0), 0u) << message;
      EXPECT_NE(message.find("'" + std::string(c.token) + "'"),
                std::string::npos)
          << message;
      EXPECT_NE(message.find(std::string(coordinate.name)), std::string::npos)
          << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
      const char* example = IsLatitude(coordinate) ? "N or S, e.g. 41.30.25N"
                                                   : "E or W, e.g. 071.15.5W";
      EXPECT_EQ(message.find(example) != std::string::npos, c.names_form)
          << message;
    }
  }
}

// The corner file kapmake writes reads back here for any box, a corner a
// hair below a whole degree too (whose minutes, rounded outward, would read
// as a whole degree), and the rectangle read holds the box within 5 cm.
TEST(PositionTest, ReadsEveryCornerFileKapmakeWrites) {
  constexpr double kHair = 1e-9;  // degrees, a tenth of a millimetre
  const LatLonBox boxes[] = {
      {42.129217, 42.124633, -80.116767, -80.10775},
      // Each corner just below or above a whole degree, either hemisphere.
      {43 - kHair, 42 + kHair, -81 + kHair, -80 - kHair},
      {-42 - kHair, -43 + kHair, 80 + kHair, 81 - kHair},
      {1 - kHair, -1 + kHair, -1 + kHair, 1 - kHair},
      {43 - 4e-7, 42 + 4e-7, -81 + 4e-7, -80 - 4e-7},
  };
  for (const LatLonBox& box : boxes) {
    const std::string text = CornerFileText(box);
    SCOPED_TRACE(text);
    double read[4] = {0, 0, 0, 0};
    TokenReader reader(text);
    ReadCornerTokens(
        &reader, "corner text",
        [&](size_t index, const std::string& token, const std::string& where) {
          read[index] = std::strtod(
              DecimalDegreesText(token, kCoordinates[index], where).c_str(),
              nullptr);
        });
    // Outward, as far as six significant digits of the fraction allow.
    constexpr double kReaderRounding = 5e-7;
    EXPECT_GE(read[kLat1], box.north - kReaderRounding);
    EXPECT_LE(read[kLon1], box.west + kReaderRounding);
    EXPECT_LE(read[kLat2], box.south + kReaderRounding);
    EXPECT_GE(read[kLon2], box.east - kReaderRounding);
    constexpr double kFiveCentimetres = 5e-7;
    EXPECT_LT(read[kLat1] - box.north, kFiveCentimetres + kReaderRounding);
    EXPECT_LT(box.west - read[kLon1], kFiveCentimetres + kReaderRounding);
    EXPECT_LT(box.south - read[kLat2], kFiveCentimetres + kReaderRounding);
    EXPECT_LT(read[kLon2] - box.east, kFiveCentimetres + kReaderRounding);
  }
}

}  // namespace
}  // namespace chartkit::tplfill
