#include "examples/sheetimage/picture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "examples/sheetimage/bitmap_font.h"

namespace chartkit::sheetimage {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kSand = {238, 228, 196};
constexpr Rgb kGreen = {196, 222, 176};
constexpr Rgb kWater = {176, 206, 234};
constexpr Rgb kGrid = {25, 40, 110};
constexpr Rgb kName = {150, 25, 25};

constexpr double kMinGridPixels = 40;
constexpr double kMinLabelPixels = 150;
constexpr int kLabelScale = 3;  // screen pixels per font pixel
constexpr int kMaxNameScale = 12;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The first multiple of STEP at or above VALUE.
int64_t FirstMultiple(int64_t value, int64_t step) {
  return -FloorDiv(-value, step) * step;
}

uint8_t Clamp(int value) {
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void FillRect(Picture* picture, int64_t left, int64_t top, int64_t right,
              int64_t bottom, Rgb colour) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, picture->width);
  bottom = std::min<int64_t>(bottom, picture->height);
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* p = &picture->rgb[PixelOffset(*picture, left, y)];
    for (int64_t x = left; x < right; ++x, p += 3) {
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

int64_t TextWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  int64_t cells = static_cast<int64_t>(text.size());
  return (cells * (kGlyphWidth + kGlyphGap) - kGlyphGap) * scale;
}

void DrawText(Picture* picture, std::string_view text, int64_t left,
              int64_t top, int scale, Rgb colour) {
  for (char c : text) {
    const Glyph& glyph = GlyphOf(c);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (glyph[static_cast<size_t>(row)] &
            (1 << (kGlyphWidth - 1 - column))) {
          int64_t x = left + column * scale;
          int64_t y = top + row * scale;
          FillRect(picture, x, y, x + scale, y + scale, colour);
        }
      }
    }
    left += (kGlyphWidth + kGlyphGap) * scale;
  }
}

// Land in shades between sand and green, with patches of water, and a fine
// ripple over it.  The pattern repeats every few hundred pixels whatever
// the chart type.  (Noise from pixel to pixel would look more like a
// photograph but leaves the chart's run-length rows nothing to shorten:
// charts eight times the size.)
void DrawBackground(const SheetBounds& sheet, double pixel_width,
                    double pixel_height, Picture* picture) {
  double first_column = static_cast<double>(sheet.west) / pixel_width;
  double first_row = static_cast<double>(sheet.north) / pixel_height;
  size_t width = static_cast<size_t>(picture->width);
  std::vector<double> wave_x1(width), wave_x2(width), ripple_x(width);
  for (size_t x = 0; x < width; ++x) {
    double u = first_column + static_cast<double>(x);
    wave_x1[x] = std::sin(u / 310);
    wave_x2[x] = std::cos(u / 450);
    ripple_x[x] = 6 * std::sin(u / 23);
  }
  for (int y = 0; y < picture->height; ++y) {
    double v = first_row - y;
    double wave_y1 = std::cos(v / 530);
    double wave_y2 = 0.7 * std::sin(v / 370 + 1);
    double ripple_y = std::sin(v / 29);
    uint8_t* p = &picture->rgb[PixelOffset(*picture, 0, y)];
    for (size_t x = 0; x < width; ++x, p += 3) {
      double field = wave_x1[x] * wave_y1 + wave_x2[x] * wave_y2;
      Rgb base = kWater;
      if (field < 0.9) {
        double t = std::clamp((field + 1.7) / 2.6, 0.0, 1.0);
        base = {static_cast<uint8_t>(kSand.r + t * (kGreen.r - kSand.r)),
                static_cast<uint8_t>(kSand.g + t * (kGreen.g - kSand.g)),
                static_cast<uint8_t>(kSand.b + t * (kGreen.b - kSand.b))};
      }
      int ripple = static_cast<int>(std::lround(ripple_x[x] * ripple_y));
      p[0] = Clamp(base.r + ripple);
      p[1] = Clamp(base.g + ripple);
      p[2] = Clamp(base.b + ripple / 2);
    }
  }
}

// Pixel edges where the lines of the given metres fall.
int64_t ColumnOf(const SheetBounds& sheet, double pixel_width,
                 int64_t easting) {
  return std::llround(static_cast<double>(easting - sheet.west) / pixel_width);
}

int64_t RowOf(const SheetBounds& sheet, double pixel_height, int64_t northing) {
  return std::llround(static_cast<double>(sheet.north - northing) /
                      pixel_height);
}

}  // namespace

int64_t GridSpacing(double pixel_size) {
  int64_t spacing = 100;
  while (static_cast<double>(spacing) / pixel_size < kMinGridPixels) {
    spacing *= 10;
  }
  return spacing;
}

int64_t LabelSpacing(int64_t spacing, double pixel_size) {
  for (int64_t decade = 1;; decade *= 10) {
    for (int64_t factor : {1, 2, 5}) {
      int64_t step = spacing * factor * decade;
      if (static_cast<double>(step) / pixel_size >= kMinLabelPixels) {
        return step;
      }
    }
  }
}

Picture DrawSheet(const SheetBounds& sheet, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(PixelOffset(picture, 0, height));
  double pixel_width = static_cast<double>(sheet.east - sheet.west) / width;
  double pixel_height = static_cast<double>(sheet.north - sheet.south) / height;
  DrawBackground(sheet, pixel_width, pixel_height, &picture);

  int64_t spacing = GridSpacing(std::max(pixel_width, pixel_height));
  int64_t label_spacing =
      LabelSpacing(spacing, std::max(pixel_width, pixel_height));
  constexpr int kGap = 2 * kLabelScale;
  for (int64_t e = FirstMultiple(sheet.west, spacing); e < sheet.east;
       e += spacing) {
    int64_t column = ColumnOf(sheet, pixel_width, e);
    FillRect(&picture, column - 1, 0, column + 1, height, kGrid);
    if (e % label_spacing == 0) {
      DrawText(&picture, IntegerText(e), column + kGap, kGap, kLabelScale,
               kGrid);
    }
  }
  for (int64_t n = FirstMultiple(sheet.south, spacing); n < sheet.north;
       n += spacing) {
    int64_t row = RowOf(sheet, pixel_height, n);
    FillRect(&picture, 0, row - 1, width, row + 1, kGrid);
    if (n % label_spacing == 0) {
      // Above the line, or below it when that leaves the picture.
      int64_t top = row - kGap - kGlyphHeight * kLabelScale;
      if (top < 0) top = row + kGap;
      DrawText(&picture, IntegerText(n), kGap, top, kLabelScale, kGrid);
    }
  }

  int64_t unit_width = std::max<int64_t>(TextWidth(sheet.name, 1), 1);
  int scale = static_cast<int>(
      std::clamp<int64_t>(width * 6 / 10 / unit_width, 1, kMaxNameScale));
  DrawText(&picture, sheet.name, (width - TextWidth(sheet.name, scale)) / 2,
           (height - kGlyphHeight * scale) / 2, scale, kName);
  return picture;
}

}  // namespace chartkit::sheetimage
