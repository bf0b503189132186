#include <iostream>

#include "common/program.h"
#include "kapmake/run.h"

int main(int argc, char** argv) {
  return chartkit::RunWithArguments(
      chartkit::kapmake::kProgramInfo, {argv + 1, argv + argc}, std::cout,
      std::cerr, [](const std::vector<std::string>& args) {
        return chartkit::kapmake::Run(chartkit::kapmake::ParseArguments(args),
                                      ".");
      });
}
