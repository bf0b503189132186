#include "examples/sheetimage/run.h"

#include <string>

#include "common/chart_type.h"
#include "common/error.h"
#include "common/program.h"
#include "examples/sheetimage/jpeg_file.h"
#include "examples/sheetimage/picture.h"
#include "examples/sheetimage/sheet_bounds.h"

namespace chartkit::sheetimage {

namespace {

constexpr std::string_view kUsage =
    "usage: sheetimage --sheet='NAME.jpg = ZONE xs ye xe ys' OUTPUT.jpg\n"
    "Draws the sheet of one tile list line, with its UTM grid and its\n"
    "name, as a JPEG picture of the chart type's pixel size (the name's\n"
    "first two letters).\n";

constexpr std::string_view kSheetOption = "--sheet=";
constexpr int kJpegQuality = 90;

// The chart type row of the sheet named NAME: its first two letters.
const ChartType& ChartTypeOfSheet(const std::string& name) {
  const ChartType* type = FindChartType(name.substr(0, 2));
  if (type == nullptr) {
    throw Error("sheet '" + name + "': its name does not begin with a chart " +
                "type code (" + ChartTypeCodeList() + ")");
  }
  return *type;
}

int DrawSheetImage(const std::vector<std::string>& args) {
  if (args.size() != 2 || !args[0].starts_with(kSheetOption) ||
      args[1].empty()) {
    throw UsageError("expected --sheet=LINE and the output file");
  }
  SheetBounds sheet = ParseSheetLine(args[0].substr(kSheetOption.size()));
  const ChartType& type = ChartTypeOfSheet(sheet.name);
  WriteJpeg(DrawSheet(sheet, type.pixel_width, type.pixel_height), args[1],
            kJpegQuality);
  return kExitOk;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
  const ProgramInfo info = {"sheetimage", std::string(kUsage)};
  return RunWithArguments(info, args, out, err, DrawSheetImage);
}

}  // namespace chartkit::sheetimage
