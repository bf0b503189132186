#include <iostream>
#include <string>
#include <vector>

#include "examples/sheetimage/run.h"

int main(int argc, char** argv) {
  return chartkit::sheetimage::Run({argv + 1, argv + argc}, std::cout,
                                   std::cerr);
}
