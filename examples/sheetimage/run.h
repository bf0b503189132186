// The sheetimage program: the demo's stand-in for the image fetcher.
//
//   sheetimage --sheet='NAME.jpg = ZONE xs ye xe ys' OUTPUT.jpg
//
// draws the sheet of one tile list line (see picture.h) as a JPEG at
// OUTPUT.jpg, of the pixel size of the chart type its name begins with.
#ifndef CHARTKIT_EXAMPLES_SHEETIMAGE_RUN_H_
#define CHARTKIT_EXAMPLES_SHEETIMAGE_RUN_H_

#include <iosfwd>
#include <string>
#include <vector>

namespace chartkit::sheetimage {

// Runs the program on ARGS (without the program name) and returns its exit
// status: 0 when the image is written, 1 after printing
// "sheetimage: error: MESSAGE" on ERR, 2 after printing the usage on ERR
// for wrong arguments.  --help and --version print on OUT.
int Run(const std::vector<std::string>& args, std::ostream& out,
        std::ostream& err);

}  // namespace chartkit::sheetimage

#endif  // CHARTKIT_EXAMPLES_SHEETIMAGE_RUN_H_
