#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "common/chart_type.h"
#include "common/number_text.h"
#include "common/program.h"
#include "tplfill/run.h"

namespace {

// The distinct values of FIELD over the chart types, in table order, joined
// by " or ": "15000 or 30000".
std::string ValuesOf(int32_t chartkit::ChartType::*field) {
  std::vector<int32_t> seen;
  std::string text;
  for (const chartkit::ChartType& type : chartkit::ChartTypes()) {
    const int32_t value = type.*field;
    if (std::find(seen.begin(), seen.end(), value) != seen.end()) continue;
    if (!seen.empty()) text += " or ";
    seen.push_back(value);
    text += chartkit::IntegerText(value);
  }
  return text;
}

std::string Usage() {
  return "usage: tplfill\n"
         "       tplfill --help | --version\n"
         "\n"
         "Fills one chart header in the current folder.  Reads:\n"
         "  tplfill.inf   two positions in degrees and decimal minutes with a\n"
         "                capital hemisphere letter, latitude (N or S) before\n"
         "                longitude (E or W), at most 90 and 180 degrees,\n"
         "                e.g. 41.30.25N 071.15.5W 41.20N 071.0W\n"
         "  gridplan.ini  the chart type code as its first token:\n"
         "                " +
         chartkit::ChartTypeCodeList(" or ") +
         "\n"
         "  tplfill.hdr   the header template\n"
         "and writes new.hdr: the template with every space, tab and line "
         "break\n"
         "dropped and each placeholder, '%' and the next letter, replaced:\n"
         "  %z  a line end              %4  four spaces\n"
         "  %a  a space, then the title %b  the title\n"
         "  %c  " +
         ValuesOf(&chartkit::ChartType::pixel_width) + "    %d  " +
         ValuesOf(&chartkit::ChartType::pixel_height) +
         "        %e  the scale, " + ValuesOf(&chartkit::ChartType::scale) +
         "\n"
         "  %f  2009    %g  12          %h  10/10/2009\n"
         "  %i  %j  latitude and longitude of the first position\n"
         "  %l  %k  latitude and longitude of the second position\n"
         "in decimal degrees, negative south and west.  Any other letter "
         "writes\n"
         "nothing.  new.hdr is replaced only once it is complete; after an "
         "error\n"
         "it stays as it was.\n"
         "\n"
         "Options:\n"
         "  -h, --help  print this text\n"
         "  --version   print the version\n"
         "\n"
         "Exit status: 0 when new.hdr was written (a missing or unknown chart\n"
         "type only gives a warning naming the placeholders %a to %e written\n"
         "empty), 1 on an error, reported on standard error, 2 for a bad\n"
         "command line.\n";
}

}  // namespace

int main(int argc, char** argv) {
  const chartkit::ProgramInfo info = {chartkit::tplfill::kProgramName, Usage()};
  return chartkit::RunCommandLine(
      info, {}, {argv + 1, argv + argc}, std::cout, std::cerr,
      [](const chartkit::CommandLine& line) {
        chartkit::RefuseOperands(line);
        return chartkit::tplfill::Run(".", std::cout, std::cerr);
      });
}
