#include "kapmake/sheet_image.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/coverage_rule.h"
#include "common/error.h"
#include "common/gdal_dataset.h"
#include "common/gdal_session.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "cpl_error.h"
#include "gdal.h"

namespace chartkit::kapmake {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(path + ": " + what);
}

// Keeps the first warning or error GDAL reports on this thread while it
// lives; GDAL reports a decoder's complaints (libjpeg's "Premature end of
// JPEG file", for one) as warnings and goes on with grey or black rows.
class ProblemRecorder {
 public:
  ProblemRecorder() { CPLPushErrorHandlerEx(Record, this); }
  ProblemRecorder(const ProblemRecorder&) = delete;
  ProblemRecorder& operator=(const ProblemRecorder&) = delete;
  ~ProblemRecorder() { CPLPopErrorHandler(); }

  const std::string& first() const { return first_; }
  bool seen() const { return seen_; }

 private:
  static void CPL_STDCALL Record(CPLErr level, CPLErrorNum, const char* text) {
    auto* self = static_cast<ProblemRecorder*>(CPLGetErrorHandlerUserData());
    if (level < CE_Warning || self->seen_) return;
    self->seen_ = true;
    self->first_ = text == nullptr ? "" : text;
    // GDAL's note on how to make libjpeg's warnings errors says nothing
    // to a chart maker.
    size_t note = self->first_.find(" (this warning can be turned");
    if (note != std::string::npos) self->first_.resize(note);
  }

  bool seen_ = false;
  std::string first_;
};

Dataset OpenImage(const std::string& path) {
  // A missing file, a folder or a FIFO is refused here, in the words used
  // for every other input, before GDAL (which would wait on a FIFO) sees
  // it.
  {
    InputFile probe;
    probe.OpenOrThrow(path);
  }
  Dataset file = OpenRaster(path);
  if (!file) {
    Fail(path, "cannot read the sheet image: " +
                   GdalErrorMessage("not a raster GDAL reads"));
  }
  int count = GDALGetRasterCount(file.get());
  if (count < 1) Fail(path, "the sheet image has no bands");
  for (int band = 1; band <= count && band <= 3; ++band) {
    GDALRasterBandH handle = GDALGetRasterBand(file.get(), band);
    if (GDALGetRasterDataType(handle) != GDT_Byte) {
      Fail(path, std::string("band ") + IntegerText(band) + " holds " +
                     GDALGetDataTypeName(GDALGetRasterDataType(handle)) +
                     " samples; the sheet image needs 8-bit samples");
    }
  }
  return file;
}

// A view of FILE whose colour table is expanded to red, green, blue and
// alpha; it reads through FILE, which must outlive it.
Dataset ExpandColourTable(const std::string& path, GDALDatasetH file) {
  Dataset expanded = TranslateDataset(file, {"-of", "VRT", "-expand", "rgba"});
  if (!expanded) {
    Fail(path, "cannot expand the colour table: " +
                   GdalErrorMessage("unknown failure"));
  }
  return expanded;
}

ImageFrame FrameOf(GDALDatasetH file) {
  ImageFrame frame;
  frame.width = GDALGetRasterXSize(file);
  frame.height = GDALGetRasterYSize(file);
  // GDAL's default geotransform, which tools copy from an image without
  // georeferencing (rgb2pct does), means none.
  constexpr std::array<double, 6> kNoGeoreferencing = {0, 1, 0, 0, 0, 1};
  frame.georeferenced =
      GDALGetGeoTransform(file, frame.transform.data()) == CE_None &&
      frame.transform != kNoGeoreferencing;
  if (const char* wkt = GDALGetProjectionRef(file)) frame.wkt = wkt;
  return frame;
}

// Reads into *OPACITY each pixel's opacity (0 transparent to 255 opaque)
// of SOURCE's first BANDS bands, WIDTH x HEIGHT, from GDAL's mask bands;
// leaves it empty when every pixel is opaque.  A mask of the whole dataset
// (an alpha band, a mask file, a no-data value for all bands at once) is
// band 1's.  A no-data value of each band (a GeoTIFF's, which applies to
// every band alone) makes a pixel transparent only where all its colour
// bands are no data, as GDAL's warper takes it: with no-data 0, water of
// (0,120,200) stays blue and only (0,0,0) is transparent.  So the opacity
// is the largest of the bands' masks.  Returns false when GDAL cannot read
// a mask.
bool ReadOpacity(GDALDatasetH source, int bands, int width, int height,
                 std::vector<uint8_t>* opacity) {
  opacity->clear();
  const int first_flags = GDALGetMaskFlags(GDALGetRasterBand(source, 1));
  if (first_flags == GMF_ALL_VALID) return true;
  const bool whole_dataset = (first_flags & (GMF_PER_DATASET | GMF_ALPHA)) != 0;
  const int masks = whole_dataset ? 1 : bands;
  // A band without no-data leaves every pixel with a sample to show.
  for (int band = 2; band <= masks; ++band) {
    if (GDALGetMaskFlags(GDALGetRasterBand(source, band)) == GMF_ALL_VALID) {
      return true;
    }
  }
  const size_t pixel_count =
      static_cast<size_t>(width) * static_cast<size_t>(height);
  auto read_mask = [&](int band, uint8_t* into) {
    GDALRasterBandH mask = GDALGetMaskBand(GDALGetRasterBand(source, band));
    return GDALRasterIO(mask, GF_Read, 0, 0, width, height, into, width, height,
                        GDT_Byte, 0, 0) == CE_None;
  };
  opacity->resize(pixel_count);
  std::vector<uint8_t> more(masks > 1 ? pixel_count : 0);
  bool read = read_mask(1, opacity->data());
  for (int band = 2; read && band <= masks; ++band) {
    read = read_mask(band, more.data());
    for (size_t i = 0; read && i < pixel_count; ++i) {
      if (more[i] > (*opacity)[i]) (*opacity)[i] = more[i];
    }
  }
  if (!read) opacity->clear();
  return read;
}

}  // namespace

ImageFrame ReadImageFrame(const std::string& path) {
  return FrameOf(OpenImage(path).get());
}

SheetRaster ReadSheetRaster(const std::string& path, Rgb fill) {
  Dataset file = OpenImage(path);
  SheetRaster raster;
  raster.frame = FrameOf(file.get());
  const int width = raster.frame.width;
  const int height = raster.frame.height;

  ProblemRecorder problems;
  Dataset expanded;
  GDALDatasetH source = file.get();
  if (GDALGetRasterColorTable(GDALGetRasterBand(source, 1)) != nullptr) {
    expanded = ExpandColourTable(path, source);
    source = expanded.get();
  }
  int count = GDALGetRasterCount(source);
  raster.bands = count >= 3 ? 3 : 1;
  const size_t pixel_count =
      static_cast<size_t>(width) * static_cast<size_t>(height);
  raster.pixels.resize(pixel_count * static_cast<size_t>(raster.bands));
  int band_map[3] = {1, 2, 3};
  bool read = GDALDatasetRasterIO(source, GF_Read, 0, 0, width, height,
                                  raster.pixels.data(), width, height, GDT_Byte,
                                  raster.bands, band_map, raster.bands,
                                  raster.bands * width, 1) == CE_None;
  std::vector<uint8_t> opacity;
  if (read) read = ReadOpacity(source, raster.bands, width, height, &opacity);
  if (!read || problems.seen()) {
    Fail(path, "the sheet image cannot be read whole: " +
                   (problems.first().empty() ? std::string("unknown failure")
                                             : problems.first()) +
                   " (a truncated or damaged file, such as an interrupted "
                   "download, gives this; fetch it again)");
  }
  if (!opacity.empty()) {
    const uint8_t fills[3] = {fill.r, fill.g, fill.b};
    const uint8_t grey_fill = fill.g;
    for (size_t i = 0; i < pixel_count; ++i) {
      if (opacity[i] == 255) continue;
      uint8_t* pixel = &raster.pixels[i * static_cast<size_t>(raster.bands)];
      if (raster.bands == 1) {
        pixel[0] = BlendOverFill(pixel[0], grey_fill, opacity[i]);
      } else {
        for (int c = 0; c < 3; ++c)
          pixel[c] = BlendOverFill(pixel[c], fills[c], opacity[i]);
      }
    }
  }
  return raster;
}

}  // namespace chartkit::kapmake
