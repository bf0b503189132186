// A whole chart from a sheet image and its filled header: the image
// resampled onto the header's grid and reduced to a palette, and the
// header with the records the chart maker writes itself.
#ifndef CHARTKIT_KAPMAKE_CHART_H_
#define CHARTKIT_KAPMAKE_CHART_H_

#include <cstddef>
#include <string>
#include <vector>

#include "common/tile_list.h"
#include "kapmake/bsb_writer.h"
#include "kapmake/chart_header.h"
#include "kapmake/header_finish.h"
#include "kapmake/image_source.h"

namespace chartkit::kapmake {

// Where the chart's pixels are resampled from (see image_source.h), and the
// folder a relative source name in an image's sidecar is taken from.
struct PixelChoice {
  PixelsFrom from = PixelsFrom::kImage;
  std::string folder = ".";
};

// The raster and palette of the chart that HEADER (read from HEADER_PATH,
// named in messages) declares, made from the sheet image IMAGE_PATH that
// covers SHEET, or from the source it was cut from as PIXELS says, on
// THREADS threads (0: one a processor; the chart is the same for any
// number).  Throws Error naming the file at fault, and, for
// PixelsFrom::kSource, naming the image when its source cannot be used and
// why.
PaletteImage BuildChart(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const ChartHeader& header,
                        const std::string& header_path, unsigned threads = 0,
                        const PixelChoice& pixels = {});

// The header lines of the chart of SHEET: HEADER's, with the sheet's own
// outline as PLY/ and its name as NU= (see ChartHeaderLines), and the
// title, scale and edition FINISH asks for (see FinishHeaderLines).  Throws
// Error naming HEADER_PATH or the sheet at fault.
std::vector<std::string> BuildHeaderLines(const Sheet& sheet,
                                          Hemisphere hemisphere,
                                          const ChartHeader& header,
                                          const std::string& header_path,
                                          const FinishOptions& finish);

// Reads the header HEADER_PATH, builds the chart on up to THREADS threads
// and writes it to OUTPUT_PATH.
void MakeChartFile(const std::string& image_path, const Sheet& sheet,
                   Hemisphere hemisphere, const std::string& header_path,
                   const std::string& output_path, const FinishOptions& finish,
                   unsigned threads = 0, const PixelChoice& pixels = {});

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CHART_H_
