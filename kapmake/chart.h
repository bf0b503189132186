// A whole chart from a sheet image and its filled header: the image
// resampled onto the header's grid and reduced to a palette.
#ifndef CHARTKIT_KAPMAKE_CHART_H_
#define CHARTKIT_KAPMAKE_CHART_H_

#include <cstddef>
#include <string>

#include "kapmake/bsb_writer.h"
#include "kapmake/chart_header.h"
#include "common/tile_list.h"

namespace chartkit::kapmake {

// The raster and palette of the chart that HEADER (read from HEADER_PATH,
// named in messages) declares, made from the sheet image IMAGE_PATH that
// covers SHEET, on up to THREADS threads.  Throws Error naming the file at
// fault.
PaletteImage BuildChart(const std::string& image_path, const Sheet& sheet,
                        Hemisphere hemisphere, const ChartHeader& header,
                        const std::string& header_path, size_t threads);

// Reads the header HEADER_PATH, builds the chart on up to THREADS threads
// and writes it to OUTPUT_PATH.
void MakeChartFile(const std::string& image_path, const Sheet& sheet,
                   Hemisphere hemisphere, const std::string& header_path,
                   const std::string& output_path, size_t threads);

}  // namespace chartkit::kapmake

#endif  // CHARTKIT_KAPMAKE_CHART_H_
