#include "examples/sheetimage/run.h"

#include <new>
#include <ostream>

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
    "name, as a 3000 x 2000 JPEG picture.\n";

constexpr std::string_view kSheetOption = "--sheet=";
constexpr int kJpegQuality = 90;

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << std::flush;
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "sheetimage (chartkit) " << ToolkitVersion() << '\n' << std::flush;
    return kExitOk;
  }
  if (args.size() != 2 || !args[0].starts_with(kSheetOption) ||
      args[1].empty()) {
    err << kUsage << std::flush;
    return kExitUsage;
  }
  try {
    SheetBounds sheet = ParseSheetLine(args[0].substr(kSheetOption.size()));
    WriteJpeg(DrawSheet(sheet, kSheetWidth, kSheetHeight), args[1],
              kJpegQuality);
    return kExitOk;
  } catch (const Error& e) {
    err << "sheetimage: error: " << e.what() << '\n' << std::flush;
  } catch (const std::bad_alloc&) {
    err << "sheetimage: error: out of memory\n" << std::flush;
  }
  return kExitError;
}

}  // namespace chartkit::sheetimage
