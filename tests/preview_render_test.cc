// The SVG picture rendered by a real SVG renderer (rsvg-convert, path
// compiled in as RSVG_CONVERT) to PNG, decoded with libpng: the picture has
// the size the SVG declares and shows the sheets, the outside shading and
// the region outline in their colours.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gridplan/svg.h"
#include "gtest/gtest.h"
#include "tests/preview_test_input.h"
#include "tests/preview_xml.h"
#include "tests/test_support.h"

namespace chartkit::gridplan {
namespace {

using test::MakePreviewInput;

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;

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
    Plan input;
    uint32_t width;
    uint32_t height;
    bool outside_shows;  // whether the outside sheets are wide enough
  };
  const Case kCases[] = {
      // 5 by 6 sheets of 0.24 pixels a metre.
      {"rectangles",
       MakePreviewInput("us", "17", 573112, 4666087, 575394, 4664126), 940, 828,
       true},
      // The grid-line form, 2001 by 1001 sheets; the outside column and row
      // are half a pixel wide.
      {"grid lines", MakePreviewInput("us", "17", 100, 499999, 1499999, 100),
       1000, 429, false},
  };
  for (const Case& c : kCases) {
    test::TempFolder folder;
    std::string svg = SvgPreview(c.input);
    test::XmlDocument document = test::ParseXml(svg);
    ASSERT_TRUE(document.well_formed) << c.what << ": " << document.error;
    EXPECT_EQ(document.elements[0].Attribute("width"), std::to_string(c.width));
    EXPECT_EQ(document.elements[0].Attribute("height"),
              std::to_string(c.height));
    test::WriteFile(folder / "preview.svg", svg);

    test::RunResult render = test::RunProgramIn(
        RSVG_CONVERT, {"--output", "preview.png", "preview.svg"},
        folder.path());
    ASSERT_EQ(render.status, 0) << c.what << ": " << render.err;
    Picture picture = ReadPng(folder / "preview.png");
    EXPECT_EQ(picture.width, c.width) << c.what;
    EXPECT_EQ(picture.height, c.height) << c.what;

    // Not blank: a white background with large areas of both sheet
    // colours and a visible region outline.
    size_t pixels = size_t{picture.width} * picture.height;
    EXPECT_GT(picture.Count(kWhite), pixels / 20) << c.what;
    EXPECT_GT(picture.Count(kInside), pixels / 10) << c.what;
    EXPECT_GT(picture.Count(kRegion), size_t{picture.width}) << c.what;
    if (c.outside_shows) {
      EXPECT_GT(picture.Count(kOutside), pixels / 20) << c.what;
    }
  }
}

}  // namespace
}  // namespace chartkit::gridplan
