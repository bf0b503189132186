/*
 * Hands two already opened datasets to GDAL's warper. WarpOntoGrid turns its settings into
 * gdalwarp-style arguments and resamples into the target, while TargetToSourcePixels moves no
 * pixels and only carries points between the two grids. Both leave the datasets open, and free the
 * options or transformer they made before returning.
 */
#include "common/gdal_warp.h"

#include <cmath>
#include <vector>

#include "common/number_text.h"
#include "cpl_error.h"
#include "gdal.h"
#include "gdal_alg.h"
#include "gdal_utils.h"

namespace chartkit {

bool WarpOntoGrid(void* source, void* target, const WarpSettings& settings) {
  std::vector<std::string> args = {"-r",  "cubic",
                                   "-wo", "INIT_DEST=" + settings.init_dest,
                                   "-wm", IntegerText(settings.memory_mb)};
  if (settings.threads != 1) {
    args.insert(args.end(), {"-wo", "NUM_THREADS=" +
                                        (settings.threads == 0
                                             ? std::string("ALL_CPUS")
                                             : IntegerText(static_cast<int64_t>(
                                                   settings.threads)))});
  }
  // The source's alpha band, when it has one, is found by the warper
  // itself.
  if (settings.coverage_band) args.push_back("-dstalpha");
  // The pointers lead into the strings of args, so args must not change from here on; the null
  // pointer ends the list for GDAL.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
  if (options == nullptr) return false;
  GDALDatasetH sources[1] = {source};
  int usage_error = 0;
  // With a null path and a target given, GDAL writes into that target and returns the same handle,
  // so result is not a new dataset to close.
  GDALDatasetH result =
      GDALWarp(nullptr, target, 1, sources, options, &usage_error);
  GDALWarpAppOptionsFree(options);
  return result != nullptr && usage_error == 0;
}

bool TargetToSourcePixels(void* source, void* target, std::vector<double>* x,
                          std::vector<double>* y) {
  void* transformer = GDALCreateGenImgProjTransformer2(source, target, nullptr);
  if (transformer == nullptr) return false;
  const size_t count = x->size();
  std::vector<double> z(count, 0.0);
  std::vector<int> carried(count, 0);
  // TRUE selects the direction from target to source. Success is taken point by point from
  // carried; y must be as long as x.
  GDALGenImgProjTransform(transformer, TRUE, static_cast<int>(count), x->data(),
                          y->data(), z.data(), carried.data());
  GDALDestroyGenImgProjTransformer(transformer);
  for (size_t i = 0; i < count; ++i) {
    if (!carried[i]) (*x)[i] = (*y)[i] = std::nan("");
  }
  return true;
}

}  // namespace chartkit
