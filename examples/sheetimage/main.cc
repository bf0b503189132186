#include <iostream>
#include <string>
#include <vector>

#include "common/gdal_session.h"
#include "examples/sheetimage/run.h"

int main(int argc, char** argv) {
  chartkit::GdalSession gdal;
  return chartkit::sheetimage::Run({argv + 1, argv + argc}, std::cout,
                                   std::cerr);
}
