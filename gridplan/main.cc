#include <iostream>

#include "common/program.h"
#include "gridplan/preview/preview.h"
#include "gridplan/run.h"

int main(int argc, char** argv) {
  return chartkit::RunProgram(
      chartkit::gridplan::kProgramInfo, {argv + 1, argv + argc}, std::cout,
      std::cerr, [](std::string_view option) {
        if (option == "--preview") {
          return chartkit::gridplan::preview::RunPreview(".", std::cout,
                                                         std::cerr);
        }
        return chartkit::gridplan::Run(".", std::cout, std::cerr);
      });
}
