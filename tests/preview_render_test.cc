// The SVG picture rendered by a real SVG renderer (rsvg-convert, path
// compiled in as RSVG_CONVERT) to PNG, decoded with libpng: the picture has
// the size the SVG declares and shows the sheets, the outside shading and
// the region outline in their colours.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gridplan/preview/svg.h"
#include "gtest/gtest.h"
#include "tests/preview_test_input.h"
#include "tests/preview_xml.h"
#include "tests/test_support.h"

namespace chartkit::gridplan::preview {
namespace {

using test::MakePreviewInput;

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;

  // How many opaque pixels have every channel at most MAX: text and ticks.
  size_t Dark(uint8_t max) const {
    size_t count = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      count += rgba[i] <= max && rgba[i + 1] <= max && rgba[i + 2] <= max &&
               rgba[i + 3] == 255;
    }
    return count;
  }

  // How many pixels have exactly the colour 0xRRGGBB, fully opaque.
  size_t Count(uint32_t rgb) const {
    size_t count = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      uint32_t pixel = (uint32_t{rgba[i]} << 16) |
                       (uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
      count += pixel == rgb && rgba[i + 3] == 255;
    }
    return count;
  }
};

// Decodes the PNG file PATH; a test fails when it is no readable PNG.
Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGBA;
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0,
                             nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    picture.rgba.clear();
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

constexpr uint32_t kWhite = 0xffffff;
constexpr uint32_t kInside = 0xcfe2f3;
constexpr uint32_t kOutside = 0xe2e2e2;
constexpr uint32_t kRegion = 0xd62728;

TEST(PreviewRenderTest, RendersAtItsSizeWithItsColours) {
  struct Case {
    const char* what;
    PreviewInput input;
    bool outside_shows;  // whether the outside sheets are wide enough
    size_t min_dark;     // pixels of text, ticks and outlines at least
  };
  const Case kCases[] = {
      // 5 by 6 sheets of 0.24 pixels a metre, labelled.
      {"rectangles",
       MakePreviewInput("us", "17", 573112, 4666087, 575394, 4664126), true,
       3000},
      // 50 by 40 sheets grown to 64 pixels each, all labelled.
      {"2000 sheets", MakePreviewInput("us", "17", 0, 19000, 36000, 0), true,
       50000},
      // The grid-line form, 2001 by 1001 sheets; the outside column and row
      // are half a pixel wide.
      {"grid lines", MakePreviewInput("us", "17", 100, 499999, 1499999, 100),
       false, 500},
  };
  for (const Case& c : kCases) {
    test::TempFolder folder;
    std::string svg = SvgPreview(c.input);
    test::XmlDocument document = test::ParseXml(svg);
    ASSERT_TRUE(document.well_formed) << c.what << ": " << document.error;
    test::WriteFile(folder / "preview.svg", svg);

    test::RunResult render = test::RunProgramIn(
        RSVG_CONVERT, {"--output", "preview.png", "preview.svg"},
        folder.path());
    ASSERT_EQ(render.status, 0) << c.what << ": " << render.err;
    Picture picture = ReadPng(folder / "preview.png");
    EXPECT_EQ(std::to_string(picture.width),
              document.elements[0].Attribute("width"))
        << c.what;
    EXPECT_EQ(std::to_string(picture.height),
              document.elements[0].Attribute("height"))
        << c.what;

    // Not blank: a white background with large areas of both sheet
    // colours, a visible region outline, and text.
    size_t pixels = size_t{picture.width} * picture.height;
    EXPECT_GT(picture.Count(kWhite), pixels / 20) << c.what;
    EXPECT_GT(picture.Count(kInside), pixels / 10) << c.what;
    EXPECT_GT(picture.Count(kRegion), size_t{picture.width}) << c.what;
    EXPECT_GT(picture.Dark(0x60), c.min_dark) << c.what;
    if (c.outside_shows) {
      EXPECT_GT(picture.Count(kOutside), pixels / 20) << c.what;
    }
  }
}

}  // namespace
}  // namespace chartkit::gridplan::preview
