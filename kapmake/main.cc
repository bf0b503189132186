#include <iostream>

#include "common/program.h"
#include "kapmake/run.h"

int main(int argc, char** argv) {
  const chartkit::ProgramInfo info = {
      "kapmake", std::string(chartkit::kapmake::kUsage)};
  return chartkit::RunWithArguments(
      info, {argv + 1, argv + argc}, std::cout,
      std::cerr, [](const std::vector<std::string>& args) {
        return chartkit::kapmake::Run(chartkit::kapmake::ParseArguments(args),
                                      ".");
      });
}
