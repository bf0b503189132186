#include <iostream>

#include "common/program.h"
#include "tplfill/run.h"

int main(int argc, char** argv) {
  return chartkit::RunProgram(
      chartkit::tplfill::kProgramInfo, {argv + 1, argv + argc}, std::cout,
      std::cerr, [](std::string_view) {
        return chartkit::tplfill::Run(".", std::cout, std::cerr);
      });
}
