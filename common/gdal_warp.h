// One resampling of a georeferenced raster onto another's pixel grid, with
// GDAL's warper: the one warp of the image fetcher and the chart maker.
#ifndef CHARTKIT_COMMON_GDAL_WARP_H_
#define CHARTKIT_COMMON_GDAL_WARP_H_

#include <string>
#include <vector>

namespace chartkit {

struct WarpSettings {
  // Working memory of the warper, in megabytes: the target is resampled
  // in chunks that fit.  The chunks decide where the warper's
  // piecewise-linear stand-in for the exact transformation is anchored,
  // so a program keeps one value to keep its images the same.
  int memory_mb = 64;
  // Threads that resample the chunks: 1 for the calling thread alone, 0
  // for one a processor.  The result is the same for any number.
  unsigned threads = 1;
  // The value the target's pixels get before the warp: one number for
  // every band, or one a band separated by commas.
  std::string init_dest = "0";
  // Whether the target's last band receives the share of each pixel that
  // the source covers (GDAL's destination alpha).
  bool coverage_band = false;
};

// Resamples SOURCE (GDALDatasetH, georeferenced) with cubic convolution
// onto the grid of TARGET (GDALDatasetH, georeferenced, with as many
// colour bands as SOURCE, plus the coverage band when SETTINGS ask for
// one), within an error of an eighth of a target pixel.  The warper reads
// the source's overview nearest the target's resolution.  Returns false
// when GDAL fails; GdalErrorMessage then says why.  SOURCE and TARGET are
// used by the calling thread (and the warper's own threads) alone while
// it runs.
bool WarpOntoGrid(void* source, void* target, const WarpSettings& settings);

// The points (X[i], Y[i]), given in TARGET's pixel coordinates, carried
// into SOURCE's pixel coordinates in place, as the warper carries them
// (exactly, without its piecewise-linear stand-in).  Where a point cannot
// be carried, both become NaN.  Returns false when GDAL cannot relate the
// two grids at all.
bool TargetToSourcePixels(void* source, void* target, std::vector<double>* x,
                          std::vector<double>* y);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_GDAL_WARP_H_
