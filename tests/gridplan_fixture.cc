/*
 * Runs the built planner in a temporary folder tree and splits the closing region report from its
 * other standard error text.
 */
#include "tests/gridplan_fixture.h"

#include <sys/stat.h>

namespace chartkit::test {

const char kGridplanBinary[] = GRIDPLAN_BINARY;

void GridplanFixture::SetUp() {
  MakeFolder("run");
  MakeFolder("work");
}

void GridplanFixture::MakeFolder(const std::string& name) {
  ASSERT_EQ(mkdir((root_ / name).c_str(), 0755), 0) << root_ / name;
}

void GridplanFixture::WriteSettings(const std::string& text) {
  WriteFile(root_ / "skysheet.ini", text);
}

RunResult GridplanFixture::Run(const std::vector<std::string>& args,
                               const RunOptions& options) {
  RunResult result =
      RunProgramIn(kGridplanBinary, args, root_ / "run", options);
  // Each run overwrites edges_, leaving it empty when no report was printed.
  edges_ = TakePlanEdges(&result.err);
  return result;
}

std::string TakePlanEdges(std::string* err) {
  size_t start = err->rfind("Region ");
  // The match must begin a line: "x\nRegion 1" splits at 2, while "a Region 1" stays whole.
  if (start == std::string::npos || (start > 0 && (*err)[start - 1] != '\n')) {
    return "";
  }
  std::string edges = err->substr(start);
  err->erase(start);
  return edges;
}

}  // namespace chartkit::test
