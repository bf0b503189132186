#include "tplfill/position.h"

#include <string>

#include "common/error.h"
#include "gtest/gtest.h"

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
      // The sign follows each coordinate's own negative letter.
      {"41.30.25S", kLat1, "-41.504167"},
      {"41.30.25S", kLon1, "41.504167"},
      {"41.30.25S", kLat2, "-41.504167"},
      {"41.30.25S", kLon2, "41.504167"},
      {"41.30.25W", kLat1, "41.504167"},
      {"41.30.25W", kLon1, "-41.504167"},
      {"41.30.25W", kLat2, "41.504167"},
      {"41.30.25W", kLon2, "-41.504167"},
      {"41.30.25E", kLon2, "41.504167"},
      {"41.30.25N", kLat2, "41.504167"},
      {"0.30S", kLat2, "-0.5"},
      // The degrees are copied as written.
      {"0041.30N", kLat1, "0041.5"},
      {"-41.30N", kLat1, "-41.5"},
      {"-41.30S", kLat1, "--41.5"},
      // Six significant digits, up to just below a whole degree.
      {"41.59.9999N", kLat1, "41.999998"},
      {"41.0.006N", kLat1, "41.0001"},
      // Quotients that general notation would write with an exponent.
      {"41.0.005N", kLat1, "41.0000833333"},
      {"41.0.001N", kLat1, "41.0000166667"},
      {"41.0.0000000001N", kLat1, "41"},
      // Minus zero minutes are zero minutes.
      {"41.-0N", kLat1, "41"},
      {"41.-0.0S", kLat1, "-41"},
      // Minutes take the longest leading number of their text.
      {"41.30xyzN", kLat1, "41.5"},
      {"41.abcN", kLat1, "41"},
      {"41.3e1N", kLat1, "41.5"},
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
      {"41N", kLat1, "has no '.'", true},
      {"", kLat1, "has no '.'", true},
      {"41.30", kLon1, "no hemisphere letter", true},
      {"41.30n", kLat2, "no hemisphere letter", true},
      {"N41.30", kLat1, "hemisphere letter before the '.'", true},
      {"4W1.30", kLon2, "hemisphere letter before the '.'", true},
      {"41.60N", kLat1, "minutes '60' are not a number from 0 up to below 60",
       false},
      {"41.61.5N", kLat1, "minutes '61.5'", false},
      {"41.1e3N", kLat1, "minutes '1e3'", false},
      {"41.-5N", kLat1, "minutes '-5' are not", false},
      {"41.nanN", kLon1, "minutes 'nan' are not", false},
      {"41.infN", kLon1, "minutes 'inf' are not", false},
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
      EXPECT_EQ(message.find("e.g. 41.30.25N") != std::string::npos,
                c.names_form)
          << message;
    }
  }
}

}  // namespace
}  // namespace chartkit::tplfill
