// The corner position file: the reader's tokens, in order and one at a
// time, and a missing token named.  The writer's text is checked against
// an independent reading in kapmake_corners_test.cc.
#include "common/corner_file.h"

#include <string>
#include <vector>

#include "common/error.h"
#include "common/tokens.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::ErrorOf;

// "INDEX TOKEN WHERE" for each token visited.
std::vector<std::string> Visits(std::string_view text) {
  std::vector<std::string> visits;
  TokenReader reader(text);
  ReadCornerTokens(
      &reader, "f.inf",
      [&visits](size_t index, const std::string& token,
                const std::string& where) {
        visits.push_back(std::to_string(index) + " " + token + " " + where);
      });
  return visits;
}

TEST(ReadCornerTokensTest, FourTokensInOrderWithTheirPlace) {
  const std::vector<std::string> expected = {
      "0 42.07.752666N f.inf: token 1", "1 80.07.009327W f.inf: token 2",
      "2 42.07.478291N f.inf: token 3", "3 80.06.461174W f.inf: token 4"};
  // As the writer lays it out; on one line; after a byte-order mark; with
  // more after the four, which is not looked at.
  for (std::string_view text :
       {"42.07.752666N 80.07.009327W\n42.07.478291N 80.06.461174W\n",
        "42.07.752666N\t80.07.009327W 42.07.478291N 80.06.461174W",
        "\xEF\xBB\xBF"
        "42.07.752666N 80.07.009327W\r\n42.07.478291N 80.06.461174W\r\n",
        "42.07.752666N 80.07.009327W 42.07.478291N 80.06.461174W extra"}) {
    EXPECT_EQ(Visits(text), expected) << text;
  }
}

TEST(ReadCornerTokensTest, AMissingTokenIsNamedAfterTheOnesBeforeIt) {
  const struct {
    std::string_view text;
    size_t visited;
    std::string message;
  } cases[] = {
      {"", 0,
       "f.inf: holds 0 token(s) where four positions are needed (latitude "
       "and longitude of two positions, e.g. 41.30.25N 071.15.5W); the "
       "latitude of the first position is missing"},
      {"1.0N 2.0E 3.0N", 3,
       "f.inf: holds 3 token(s) where four positions are needed (latitude "
       "and longitude of two positions, e.g. 41.30.25N 071.15.5W); the "
       "longitude of the second position is missing"},
  };
  for (const auto& c : cases) {
    size_t visited = 0;
    TokenReader reader(c.text);
    EXPECT_EQ(ErrorOf([&] {
                ReadCornerTokens(&reader, "f.inf",
                                 [&visited](size_t, const std::string&,
                                            const std::string&) { ++visited; });
              }),
              c.message);
    EXPECT_EQ(visited, c.visited);
  }
}

TEST(ReadCornerTokensTest, AVisitorsErrorStopsTheReading) {
  // A bad first token is reported as such even when tokens are missing
  // later: each token is handed on before the next is read.
  size_t visited = 0;
  TokenReader reader("bad");
  EXPECT_EQ(ErrorOf([&] {
              ReadCornerTokens(&reader, "f.inf",
                               [&visited](size_t, const std::string& token,
                                          const std::string& where) {
                                 ++visited;
                                 throw Error(where + " '" + token + "'");
                               });
            }),
            "f.inf: token 1 'bad'");
  EXPECT_EQ(visited, 1u);
}

TEST(ReadCornerFileTest, ReadsTheWritersTextAndNamesAMissingFile) {
  test::TempFolder folder;
  const std::string path = folder / std::string(kCornerFileName);
  LatLonBox box;
  box.north = -33.5;
  box.south = -34.25;
  box.west = 150.125;
  box.east = 151;
  test::WriteFile(path, CornerFileText(box));
  std::vector<std::string> tokens;
  ReadCornerFile(
      path, [&tokens](size_t, const std::string& token, const std::string&) {
        tokens.push_back(token);
      });
  EXPECT_EQ(tokens,
            (std::vector<std::string>{"33.30.000000S", "150.07.500000E",
                                      "34.15.000000S", "151.00.000000E"}));
  const std::string missing = folder / "none.inf";
  EXPECT_EQ(ErrorOf([&] {
              ReadCornerFile(missing, [](size_t, const std::string&,
                                         const std::string&) {});
            }).rfind(missing + ": cannot open", 0),
            0u);
}

}  // namespace
}  // namespace chartkit
