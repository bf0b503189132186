// File names holding a NUL byte, which the system would cut short.
#include <string>

#include "common/error.h"
#include "common/input_file.h"
#include "common/output_file.h"
#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit {
namespace {

using test::WithNul;

// The system takes a name only up to its first NUL byte; a file that the
// shortened name reaches must be neither read nor replaced.
TEST(NulInFileNameTest, NeitherOpenedNorCreated) {
  test::TempFolder folder;
  const std::string decoy = folder / "region";
  test::WriteFile(decoy, "x x 17 0 0 x x x x 0 0\n");
  const std::string name = WithNul(decoy, "/TerraFetcherRegion.txt");

  InputFile input;
  std::string why;
  EXPECT_FALSE(input.Open(name, &why));
  EXPECT_NE(why.find("NUL byte"), std::string::npos) << why;

  OutputFile output(WithNul(folder / "tiles", "/terrafetcher.txt"));
  EXPECT_THROW(output.Open(), Error);
  EXPECT_EQ(test::FolderEntries(folder.path()),
            std::set<std::string>{"region"});
  EXPECT_EQ(test::ReadFile(decoy), "x x 17 0 0 x x x x 0 0\n");
}

}  // namespace
}  // namespace chartkit
