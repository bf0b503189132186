// Colour reduction: the nearest-colour search against a plain search, and
// the palette's quality against GDAL's median cut.
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "gdal.h"
#include "gdal_alg.h"
#include "gtest/gtest.h"
#include "kapmake/palette.h"
#include "kapmake/palette_map.h"
#include "tests/kapmake_fixture.h"

namespace chartkit::kapmake {
namespace {

// The peak signal-to-noise ratio, in decibels, of the palette image
// (INDICES into PALETTE, counted from 1) against IMAGE, over all three
// channels; infinity when they are equal.
double PaletteImagePsnr(const RgbImage& image,
                        const std::vector<uint8_t>& indices,
                        const std::vector<Rgb>& palette) {
  double sum = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const Rgb& colour = palette[indices[i] - 1u];
    const uint8_t* p = image.pixels.data() + 3 * i;
    double dr = colour.r - p[0];
    double dg = colour.g - p[1];
    double db = colour.b - p[2];
    sum += dr * dr + dg * dg + db * db;
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  double mean = sum / (3.0 * static_cast<double>(indices.size()));
  return 10 * std::log10(255.0 * 255.0 / mean);
}

int Distance(const Rgb& a, const Rgb& b) {
  int dr = a.r - b.r;
  int dg = a.g - b.g;
  int db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The first of the nearest colours, by looking at every one.
uint8_t PlainNearest(const std::vector<Rgb>& palette, const Rgb& colour) {
  uint8_t best = 0;
  for (size_t j = 1; j < palette.size(); ++j) {
    if (Distance(palette[j], colour) < Distance(palette[best], colour)) {
      best = static_cast<uint8_t>(j);
    }
  }
  return best;
}

Rgb RandomColour(std::mt19937* random, int low, int high) {
  std::uniform_int_distribution<int> value(low, high);
  return {static_cast<uint8_t>(value(*random)),
          static_cast<uint8_t>(value(*random)),
          static_cast<uint8_t>(value(*random))};
}

TEST(NearestColourTest, AgreesWithLookingAtEveryColour) {
  std::mt19937 random(4);
  struct Case {
    const char* name;
    size_t colours;
    int low;
    int high;
  };
  const Case cases[] = {
      {"one colour", 1, 0, 255},
      {"two colours", 2, 0, 255},
      {"16 colours", 16, 0, 255},
      {"127 colours", 127, 0, 255},
      {"127 colours crowded into one corner", 127, 200, 215},
      {"127 colours of eight values, many alike", 127, 100, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rgb> palette;
    for (size_t i = 0; i < c.colours; ++i) {
      palette.push_back(RandomColour(&random, c.low, c.high));
    }
    for (int bits : {1, 4, 5, 6}) {
      NearestColour nearest(palette, bits);
      size_t wrong = 0;
      for (int i = 0; i < 30000; ++i) {
        Rgb colour = RandomColour(&random, 0, 255);
        if (nearest.Find(colour.r, colour.g, colour.b) !=
            PlainNearest(palette, colour)) {
          ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0u) << bits << " bits";
    }
  }
}

// Every colour is held once stored, the corners of the colour cube among
// them: pure white, the fill colour, once overflowed its slot's key to that
// of an empty slot and was looked up afresh at every pixel.
TEST(RecentColoursTest, HoldsEveryColourOnceStored) {
  const uint32_t colours[] = {0x000000, 0xffffff, 0xfffffe, 0xff0000,
                              0x00ff00, 0x0000ff, 0x7f7f7f, 0x010203};
  RecentColours recent;
  for (uint32_t colour : colours) {
    EXPECT_EQ(recent.Find(colour), 0) << std::hex << colour;
  }
  uint8_t answer = 1;
  for (uint32_t colour : colours) recent.Store(colour, answer++);
  answer = 1;
  for (uint32_t colour : colours) {
    EXPECT_EQ(recent.Find(colour), answer++) << std::hex << colour;
  }
  // A colour sharing no slot with the stored ones is still unknown, and one
  // that replaces another in its slot takes the slot over.
  RecentColours one;
  one.Store(0xffffff, 127);
  EXPECT_EQ(one.Find(0xffffff), 127);
  EXPECT_EQ(one.Find(0x000000), 0);
  EXPECT_EQ(one.Find(0xfffffe), 0);
}

TEST(MapToPaletteTest, EveryPixelGetsItsNearestColour) {
  std::mt19937 random(6);
  std::vector<Rgb> palette;
  for (int i = 0; i < 127; ++i)
    palette.push_back(RandomColour(&random, 0, 255));
  // Colours that repeat, as in photographs, in an image large enough to be
  // shared among threads: looked up afresh, remembered, and pushed out of
  // what is remembered by others.
  std::vector<Rgb> colours;
  for (int i = 0; i < 200000; ++i)
    colours.push_back(RandomColour(&random, 0, 255));
  RgbImage image;
  image.width = 1500;
  image.height = 1000;
  std::uniform_int_distribution<size_t> pick(0, colours.size() - 1);
  for (size_t i = 0; i < image.pixel_count(); ++i) {
    const Rgb& c = colours[pick(random)];
    image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
  }
  // On one thread, or shared among several, the answer is the same.
  for (unsigned threads : {1u, 4u}) {
    std::vector<uint8_t> indices = MapToPalette(image, palette, threads);
    ASSERT_EQ(indices.size(), image.pixel_count());
    size_t wrong = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
      if (indices[i] != PlainNearest(palette, image.at(i)) + 1) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << threads << " threads";
  }
}

TEST(ChoosePaletteTest, KeepsTheColoursOfAnImageOfFewColours) {
  RgbImage image;
  image.width = 300;
  image.height = 200;
  std::mt19937 random(8);
  std::vector<Rgb> colours;
  for (int i = 0; i < 127; ++i)
    colours.push_back(RandomColour(&random, 0, 255));
  for (size_t i = 0; i < image.pixel_count(); ++i) {
    const Rgb& c = colours[(i / 7) % colours.size()];
    image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
  }
  std::vector<Rgb> palette = ChoosePalette(image, kMaxPaletteColours);
  EXPECT_EQ(palette, colours);
  std::vector<uint8_t> indices = MapToPalette(image, palette, 4);
  EXPECT_EQ(PaletteImagePsnr(image, indices, palette),
            std::numeric_limits<double>::infinity());

  // One colour more and the palette must choose.
  image.pixels[0] ^= 0x55;
  palette = ChoosePalette(image, kMaxPaletteColours);
  EXPECT_LE(palette.size(), 127u);
  EXPECT_LT(PaletteImagePsnr(image, MapToPalette(image, palette, 4), palette),
            std::numeric_limits<double>::infinity());
}

// No pixels and too many colours are told apart: an empty image has no
// colours and gets an empty palette; median cut of no samples gives none
// instead of looking into a box that does not exist.
TEST(ChoosePaletteTest, NoPixelsGiveNoColoursAndTooManyColoursNone) {
  RgbImage empty;
  std::optional<std::vector<Rgb>> none = DistinctColours(empty, 127);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(ChoosePalette(empty, kMaxPaletteColours).empty());
  EXPECT_TRUE(MedianCutPalette({}, 127).empty());
  EXPECT_TRUE(MedianCutPalette({{{10, 20, 30}, 5}}, 0).empty());

  RgbImage three;
  three.width = 3;
  three.height = 1;
  three.pixels = {1, 2, 3, 4, 5, 6, 1, 2, 7};
  EXPECT_EQ(DistinctColours(three, 3),
            (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}, {1, 2, 7}}));
  EXPECT_EQ(DistinctColours(three, 2), std::nullopt);
}

TEST(ChoosePaletteTest, FewerSamplesThanColoursGiveOneColourEach) {
  std::vector<ColourSample> samples = {
      {{10, 20, 30}, 5}, {{200, 20, 30}, 1}, {{10, 220, 30}, 9}};
  std::vector<Rgb> palette = MedianCutPalette(samples, 127);
  std::set<std::vector<int>> got;
  for (const Rgb& c : palette) got.insert({c.r, c.g, c.b});
  EXPECT_EQ(got, (std::set<std::vector<int>>{
                     {10, 20, 30}, {200, 20, 30}, {10, 220, 30}}));
  EXPECT_EQ(MedianCutPalette(samples, 2).size(), 2u);
}

// GDAL's median cut palette for IMAGE, each pixel then mapped to its
// nearest palette colour (no dithering).
double GdalMedianCutPsnr(const RgbImage& image, size_t colours) {
  GDALDatasetH memory = test::MemoryDataset(image);
  if (memory == nullptr) return 0;
  GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
  EXPECT_EQ(GDALComputeMedianCutPCT(
                GDALGetRasterBand(memory, 1), GDALGetRasterBand(memory, 2),
                GDALGetRasterBand(memory, 3), nullptr,
                static_cast<int>(colours), table, nullptr, nullptr),
            CE_None);
  std::vector<Rgb> palette;
  for (int i = 0; i < GDALGetColorEntryCount(table); ++i) {
    const GDALColorEntry* e = GDALGetColorEntry(table, i);
    palette.push_back({static_cast<uint8_t>(e->c1), static_cast<uint8_t>(e->c2),
                       static_cast<uint8_t>(e->c3)});
  }
  GDALDestroyColorTable(table);
  GDALClose(memory);
  EXPECT_EQ(palette.size(), colours);
  return PaletteImagePsnr(image, MapToPalette(image, palette, 4), palette);
}

TEST(ChoosePaletteTest, BeatsGdalsMedianCutOnPhotographLikePictures) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    RgbImage image = test::PhotoTexture(1200, 800, seed);
    std::vector<ColourSample> samples = SampleColours(image);
    std::vector<Rgb> seeded = MedianCutPalette(samples, kMaxPaletteColours);
    std::vector<Rgb> palette = ChoosePalette(image, kMaxPaletteColours);
    ASSERT_LE(palette.size(), kMaxPaletteColours);
    double ours =
        PaletteImagePsnr(image, MapToPalette(image, palette, 4), palette);
    double median_cut =
        PaletteImagePsnr(image, MapToPalette(image, seeded, 4), seeded);
    double gdal = GdalMedianCutPsnr(image, kMaxPaletteColours);
    std::cout << "picture " << seed << ": PSNR " << ours
              << " dB; our median cut alone " << median_cut
              << " dB; GDAL's median cut " << gdal << " dB\n";
    EXPECT_GT(ours, gdal + 0.5);
    EXPECT_GT(ours, median_cut);
  }
}

}  // namespace
}  // namespace chartkit::kapmake
