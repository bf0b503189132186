// The folder layout the built planner's end-to-end tests run in: a temporary
// ROOT holding the settings file ROOT/skysheet.ini, the planner run in
// ROOT/run, and ROOT/work for the region file and the outputs.
#ifndef CHARTKIT_TESTS_GRIDPLAN_FIXTURE_H_
#define CHARTKIT_TESTS_GRIDPLAN_FIXTURE_H_

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/test_support.h"

namespace chartkit::test {

// The path of the built gridplan program.
extern const char kGridplanBinary[];

class GridplanFixture : public ::testing::Test {
 protected:
  // Creates ROOT/run and ROOT/work.
  void SetUp() override;

  // Creates the folder ROOT/NAME; the test fails when it cannot.
  void MakeFolder(const std::string& name);
  // Creates or replaces ROOT/skysheet.ini.
  void WriteSettings(const std::string& text);
  // The planner run with ARGS in ROOT/run; the plan's edges, which a
  // planning run prints last on standard error, are taken out of the
  // result's err into edges_.
  RunResult Run(const std::vector<std::string>& args = {},
                const RunOptions& options = {});

  TempFolder root_;
  std::string edges_;
};

// Takes the plan's edges ("Region 17N: latitude ..." and, when the grid
// has sheets, "Grid of N sheets: ..."), the last lines of a planning run's
// standard error, out of *ERR and returns them ("" when there are none).
std::string TakePlanEdges(std::string* err);

}  // namespace chartkit::test

#endif  // CHARTKIT_TESTS_GRIDPLAN_FIXTURE_H_
