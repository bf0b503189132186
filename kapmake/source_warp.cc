#include "kapmake/source_warp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/coverage_rule.h"
#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/gdal_warp.h"
#include "common/source_view.h"
#include "common/spatial_ref.h"
#include "cpl_error.h"
#include "gdal.h"
#include "kapmake/chart_mask.h"

namespace chartkit::kapmake {

namespace {

// As for the chart from its image: the warper's chunks, and so its
// result, depend on it.
constexpr int kWarpMemoryMb = 64;
// Red, green, blue and the share of each pixel the source covers.
constexpr int kBands = 4;

std::vector<RowSpan> Spans(const ImageRectangle& rectangle,
                           const MercatorGrid& grid) {
  std::vector<double> x;
  std::vector<double> y;
  ImageOutlineOnChart(rectangle.transform, rectangle.width, rectangle.height,
                      rectangle.wkt, grid, &x, &y);
  return InsideSpans(x, y, grid.width, grid.height);
}

// Every kProbeStep-th pixel of a row's stretch of missing margin, and its
// last, is probed before the warp.
constexpr int kProbeStep = 16;

// True when some pixel of the margin that the image lacks (inside INSIDE,
// outside IMAGE_PART) certainly takes nothing of the source: its centre
// lies outside the source's raster by more than a source pixel and a chart
// pixel.  The warper leaves such a pixel uncovered (it skips every pixel
// whose centre falls outside the source, and its stand-in for the exact
// transformation errs by at most an eighth of a chart pixel), so the
// warp's verdict is known without it: at the edge of a source that stops
// at the sheet, the chart comes from the image without a wasted warp from
// the source.  Pixels nearer the source's edge, or over holes in it, are
// left to the warp.
bool MarginBeyondSource(void* view, void* chart,
                        const std::vector<RowSpan>& inside,
                        const std::vector<RowSpan>& image_part) {
  std::vector<double> x;
  std::vector<double> y;
  auto probe = [&](size_t row, int begin, int end) {
    const double centre_y = static_cast<double>(row) + 0.5;
    for (int column = begin; column < end; column += kProbeStep) {
      x.push_back(column + 0.5);
      y.push_back(centre_y);
    }
    if (end > begin) {
      x.push_back(end - 0.5);
      y.push_back(centre_y);
    }
  };
  for (size_t row = 0; row < inside.size(); ++row) {
    const RowSpan& span = inside[row];
    const RowSpan& part = image_part[row];
    if (part.begin >= part.end) {
      probe(row, span.begin, span.end);
    } else {
      probe(row, span.begin, std::min(span.end, part.begin));
      probe(row, std::max(span.begin, part.end), span.end);
    }
  }
  if (x.empty()) return false;
  // One more point, a chart pixel right of the first, measures a chart
  // pixel in the source's pixels; all are carried by one transformer.
  x.push_back(x[0] + 1);
  y.push_back(y[0]);
  if (!TargetToSourcePixels(view, chart, &x, &y)) return false;
  const double reach = 1 + std::hypot(x.back() - x[0], y.back() - y[0]);
  x.pop_back();
  y.pop_back();
  if (!std::isfinite(reach)) return false;
  const double width = GDALGetRasterXSize(view);
  const double height = GDALGetRasterYSize(view);
  for (size_t i = 0; i < x.size(); ++i) {
    // A point that cannot be carried is left to the warp.
    if (x[i] < -reach || x[i] > width + reach || y[i] < -reach ||
        y[i] > height + reach) {
      return true;
    }
  }
  return false;
}

}  // namespace

ImageRectangle ChartRectangle(const ImageFrame& frame,
                              const ImagePlacement& placement) {
  const EdgeExtension& missing = placement.missing;
  ImageRectangle rectangle;
  rectangle.transform = placement.transform;
  const std::array<double, 2> corner =
      PixelCornerAt(placement.transform, -missing.left, -missing.top);
  rectangle.transform[0] = corner[0];
  rectangle.transform[3] = corner[1];
  rectangle.width = frame.width + missing.left + missing.right;
  rectangle.height = frame.height + missing.top + missing.bottom;
  rectangle.wkt = placement.wkt;
  return rectangle;
}

std::optional<RgbImage> WarpImageSource(const ImageSource& source,
                                        const ImageRectangle& outline,
                                        const ImageRectangle* inner,
                                        const MercatorGrid& grid,
                                        unsigned threads) {
  CPLErrorReset();
  Dataset view = ColourView(source.name, source.dataset.get());

  const std::vector<RowSpan> inside = Spans(outline, grid);
  const std::vector<RowSpan> image_part =
      inner == nullptr ? inside : Spans(*inner, grid);
  const std::string chart_wkt = CrsWkt(kWorldMercator);
  if (inner != nullptr) {
    // The probe needs the chart's grid alone, not its pixels.
    Dataset grid_only = MemoryDataset(grid.width, grid.height, 0, "a chart");
    SetGeoreference(grid_only.get(), ChartGeoTransform(grid), chart_wkt);
    if (MarginBeyondSource(view.get(), grid_only.get(), inside, image_part)) {
      return std::nullopt;
    }
  }

  // The warper writes four bands a pixel into the chart's own buffer,
  // which is then packed to three in place.
  RgbImage image;
  image.width = grid.width;
  image.height = grid.height;
  const size_t count = image.pixel_count();
  image.pixels.resize(kBands * count);
  {
    Dataset chart = MemoryView(image.pixels.data(), grid.width, grid.height,
                               kBands, kBands, "a chart");
    SetGeoreference(chart.get(), ChartGeoTransform(grid), chart_wkt);
    GDALSetRasterColorInterpretation(GDALGetRasterBand(chart.get(), kBands),
                                     GCI_AlphaBand);
    WarpSettings settings;
    settings.memory_mb = kWarpMemoryMb;
    settings.threads = threads;
    settings.coverage_band = true;
    if (!WarpOntoGrid(view.get(), chart.get(), settings)) {
      throw Error("image source " + source.name + ": cannot resample it: " +
                  GdalErrorMessage("unknown failure"));
    }
  }

  const uint8_t fill[3] = {source.fill.red, source.fill.green,
                           source.fill.blue};
  const uint8_t outside[3] = {kFillColour.r, kFillColour.g, kFillColour.b};
  uint8_t* pixels = image.pixels.data();
  // Forward, in place: pixel i is read from 4 i before 3 i is written.
  for (int row = 0; row < grid.height; ++row) {
    const RowSpan& span = inside[static_cast<size_t>(row)];
    const RowSpan& part = image_part[static_cast<size_t>(row)];
    const size_t first =
        static_cast<size_t>(row) * static_cast<size_t>(grid.width);
    for (int column = 0; column < grid.width; ++column) {
      const size_t i = first + static_cast<size_t>(column);
      const uint8_t* from = pixels + kBands * i;
      uint8_t* to = pixels + 3 * i;
      if (column >= span.begin && column < span.end) {
        const uint8_t opacity = from[3];
        if (opacity < kCoveredOpacity &&
            (column < part.begin || column >= part.end)) {
          return std::nullopt;
        }
        const uint8_t red = BlendOverFill(from[0], fill[0], opacity);
        const uint8_t green = BlendOverFill(from[1], fill[1], opacity);
        const uint8_t blue = BlendOverFill(from[2], fill[2], opacity);
        to[0] = red;
        to[1] = green;
        to[2] = blue;
      } else {
        to[0] = outside[0];
        to[1] = outside[1];
        to[2] = outside[2];
      }
    }
  }
  image.pixels.resize(3 * count);
  return image;
}

}  // namespace chartkit::kapmake
