#include "gridplan/svg.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/number_text.h"
#include "gridplan/preview_layout.h"
#include "gridplan/preview_text.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan {

namespace {

// Sheets that meet the region are pale blue, sheets wholly outside it grey,
// and the region's bounds a red outline drawn over both.
constexpr std::string_view kInsideStyle = "fill=\"#cfe2f3\" stroke=\"#2f5f8f\"";
constexpr std::string_view kOutsideStyle =
    "fill=\"#e2e2e2\" stroke=\"#8c8c8c\"";
constexpr std::string_view kRegionStyle =
    "fill=\"none\" stroke=\"#d62728\" stroke-width=\"2\"";

// Label sizes in pixels: the largest font used, the smallest still drawn,
// and the width of one character of a sans-serif font relative to its size.
constexpr double kMaxLabelFont = 14;
constexpr double kMinLabelFont = 6;
constexpr double kCharWidth = 0.62;

// Appends a pixel coordinate or length.
void Px(std::string& svg, double value) { AppendFixed(svg, value, 2); }

// Appends ` NAME="VALUE"` for a pixel value.
void PxAttribute(std::string& svg, std::string_view name, double value) {
  svg += ' ';
  svg += name;
  svg += "=\"";
  Px(svg, value);
  svg += '"';
}

// "Chart type us, region 17, 4 charts", escaped for XML.
void AppendTitle(std::string& svg, const Plan& plan) {
  int64_t sheets = SheetCount(plan.grid);
  AppendXmlText(svg, "Chart type " + std::string(plan.chart_type.code) +
                         ", region " + plan.region.number + ", ");
  AppendInteger(svg, sheets);
  svg += sheets == 1 ? " chart" : " charts";
}

void AppendRectangle(std::string& svg, const Canvas& canvas, const Box& box,
                     std::string_view class_name, std::string_view style) {
  svg += "<rect class=\"";
  svg += class_name;
  svg += '"';
  PxAttribute(svg, "x", canvas.PixelX(box.min_x));
  PxAttribute(svg, "y", canvas.PixelY(box.max_y));
  PxAttribute(svg, "width", (box.max_x - box.min_x) * canvas.scale);
  PxAttribute(svg, "height", (box.max_y - box.min_y) * canvas.scale);
  svg += ' ';
  svg += style;
  svg += "/>\n";
}

// One rectangle per sheet in walk order, then the labels that fit.
void AppendSheets(std::string& svg, const Plan& plan, const Canvas& canvas,
                  const Box& region) {
  const Grid& grid = plan.grid;
  svg += "<g id=\"sheets\" stroke-width=\"1\">\n";
  ForEachSheet(
      grid, [](int64_t) {},
      [&](const SheetPlace& place) {
        Box sheet = SheetBox(grid, place.x, place.y);
        if (SheetOutside(region, sheet)) {
          AppendRectangle(svg, canvas, sheet, "sheet outside", kOutsideStyle);
        } else {
          AppendRectangle(svg, canvas, sheet, "sheet", kInsideStyle);
        }
      });
  svg += "</g>\n";

  double sheet_width = grid.w * canvas.scale;
  double sheet_height = grid.h * canvas.scale;
  svg += "<g id=\"labels\" text-anchor=\"middle\" fill=\"#1a1a1a\">\n";
  SheetNamer namer(plan.chart_type, plan.zone_letter);
  ForEachSheet(
      grid, [&](int64_t x) { namer.SetColumn(x); },
      [&](const SheetPlace& place) {
        std::string_view name = namer.Name(place.y);
        double font =
            std::min({kMaxLabelFont, sheet_height * 0.35,
                      sheet_width * 0.9 /
                          (kCharWidth * static_cast<double>(name.size()))});
        if (font < kMinLabelFont) return;
        svg += "<text";
        PxAttribute(svg, "x",
                    canvas.PixelX(static_cast<double>(place.x) + grid.w / 2.0));
        PxAttribute(svg, "y",
                    canvas.PixelY(static_cast<double>(place.y) + grid.h / 2.0) +
                        0.35 * font);
        PxAttribute(svg, "font-size", font);
        svg += '>';
        AppendXmlText(svg, name);
        svg += "</text>\n";
      });
  svg += "</g>\n";
}

// How many sheets apart grid lines are drawn so that they stay at least
// kMinGridLineSpacing pixels apart.
int64_t LineStep(double sheet_pixels) {
  if (sheet_pixels >= kMinGridLineSpacing) return 1;
  return static_cast<int64_t>(std::ceil(kMinGridLineSpacing / sheet_pixels));
}

// The large-grid form: the grid's area shaded as outside, the block of
// sheets that meet the region shaded as inside, and the sheet boundaries as
// one path of lines.  Returns the thinning step of the lines.
int64_t AppendGridLines(std::string& svg, const Grid& grid,
                        const Canvas& canvas, const Box& region) {
  int64_t columns = ColumnCount(grid);
  int64_t rows = RowCount(grid);
  Box whole = GridBox(grid);
  svg += "<g id=\"sheets\">\n";
  AppendRectangle(svg, canvas, whole, "grid outside",
                  "fill=\"#e2e2e2\" stroke=\"none\"");
  InsideBlock block = InsideSheets(grid, region);
  if (!block.empty()) {
    Box inside = {
        static_cast<double>(grid.x0 + block.first_column * grid.w),
        static_cast<double>(grid.x0 + (block.last_column + 1) * grid.w),
        static_cast<double>(grid.y0 + block.first_row * grid.h),
        static_cast<double>(grid.y0 + (block.last_row + 1) * grid.h)};
    AppendRectangle(svg, canvas, inside, "grid",
                    "fill=\"#cfe2f3\" stroke=\"none\"");
  }

  int64_t step = std::max(LineStep(grid.w * canvas.scale),
                          LineStep(grid.h * canvas.scale));
  double top = canvas.PixelY(whole.max_y);
  double bottom = canvas.PixelY(whole.min_y);
  double left = canvas.PixelX(whole.min_x);
  double right = canvas.PixelX(whole.max_x);
  svg +=
      "<path class=\"grid-lines\" fill=\"none\" stroke=\"#2f5f8f\" "
      "stroke-width=\"0.5\" d=\"";
  // Boundaries 0, STEP, 2 STEP, ... and always the last one, COUNT.
  auto next = [step](int64_t i, int64_t count) {
    return i == count ? count + 1 : std::min(i + step, count);
  };
  for (int64_t i = 0; i <= columns; i = next(i, columns)) {
    svg += 'M';
    Px(svg, canvas.PixelX(static_cast<double>(grid.x0 + i * grid.w)));
    svg += ' ';
    Px(svg, top);
    svg += 'V';
    Px(svg, bottom);
  }
  for (int64_t j = 0; j <= rows; j = next(j, rows)) {
    svg += 'M';
    Px(svg, left);
    svg += ' ';
    Px(svg, canvas.PixelY(static_cast<double>(grid.y0 + j * grid.h)));
    svg += 'H';
    Px(svg, right);
  }
  svg += "\"/>\n</g>\n";
  return step;
}

// A scale bar and a legend below the map.
void AppendFoot(std::string& svg, const Canvas& canvas, int64_t line_step) {
  double map_bottom = canvas.map_top + canvas.map_height;
  double bar_y = map_bottom + 22;
  double max_pixels = std::max(0.35 * canvas.map_width, 120.0);
  double metres = ScaleBarMetres(max_pixels / canvas.scale);
  double bar_left = kMargin;
  double bar_right = bar_left + metres * canvas.scale;
  svg +=
      "<g id=\"scale-bar\">\n<path fill=\"none\" stroke=\"#000000\" "
      "stroke-width=\"1.5\" d=\"M";
  Px(svg, bar_left);
  svg += ' ';
  Px(svg, bar_y - 6);
  svg += 'V';
  Px(svg, bar_y);
  svg += 'H';
  Px(svg, bar_right);
  svg += 'V';
  Px(svg, bar_y - 6);
  svg += "\"/>\n<text";
  PxAttribute(svg, "x", bar_right + 6);
  PxAttribute(svg, "y", bar_y + 4);
  svg += " font-size=\"12\">";
  // A length in metres as a person writes it: no exponent, no trailing
  // zeros.
  AppendShortestFixed(svg, metres);
  svg += " m</text>\n</g>\n";

  double legend_y = map_bottom + 48;
  svg += "<g id=\"legend\" font-size=\"12\">\n";
  struct Item {
    std::string_view swatch;
    std::string_view text;
  };
  const Item kItems[] = {
      {kInsideStyle, "sheet meets the region"},
      {kOutsideStyle, "sheet wholly outside"},
      {kRegionStyle, "region bounds"},
  };
  double x = kMargin;
  for (const Item& item : kItems) {
    svg += "<rect";
    PxAttribute(svg, "x", x);
    PxAttribute(svg, "y", legend_y - 10);
    svg += " width=\"14\" height=\"10\" ";
    svg += item.swatch;
    svg += "/>\n<text";
    PxAttribute(svg, "x", x + 20);
    PxAttribute(svg, "y", legend_y);
    svg += '>';
    svg += item.text;
    svg += "</text>\n";
    x += 20 + kCharWidth * 12 * static_cast<double>(item.text.size()) + 16;
  }
  if (line_step > 1) {
    svg += "<text text-anchor=\"end\"";
    PxAttribute(svg, "x", canvas.width - kMargin);
    PxAttribute(svg, "y", bar_y + 4);
    svg += ">grid lines every ";
    AppendInteger(svg, line_step);
    svg += " sheets</text>\n";
  }
  svg += "</g>\n";
}

}  // namespace

std::string SvgPreview(const Plan& plan) {
  Box region = RegionBox(plan.region);
  Canvas canvas = LayOutCanvas(plan.grid, region);
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  AppendInteger(svg, canvas.width);
  svg += "\" height=\"";
  AppendInteger(svg, canvas.height);
  svg += "\" viewBox=\"0 0 ";
  AppendInteger(svg, canvas.width);
  svg += ' ';
  AppendInteger(svg, canvas.height);
  svg += "\" font-family=\"sans-serif\">\n<title>";
  AppendTitle(svg, plan);
  svg += "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg +=
      "<text id=\"title\" x=\"20\" y=\"28\" font-size=\"16\" "
      "font-weight=\"bold\">";
  AppendTitle(svg, plan);
  svg += "</text>\n";

  int64_t line_step = 1;
  if (SheetCount(plan.grid) > kMaxSheetRectangles) {
    line_step = AppendGridLines(svg, plan.grid, canvas, region);
  } else if (SheetCount(plan.grid) > 0) {
    AppendSheets(svg, plan, canvas, region);
  }

  // The region as a path, not a rectangle, so that a region squeezed to a
  // line still shows.
  svg += "<path id=\"region\" ";
  svg += kRegionStyle;
  svg += " d=\"M";
  Px(svg, canvas.PixelX(region.min_x));
  svg += ' ';
  Px(svg, canvas.PixelY(region.max_y));
  svg += 'H';
  Px(svg, canvas.PixelX(region.max_x));
  svg += 'V';
  Px(svg, canvas.PixelY(region.min_y));
  svg += 'H';
  Px(svg, canvas.PixelX(region.min_x));
  svg += "Z\"/>\n";

  AppendFoot(svg, canvas, line_step);
  svg += "</svg>\n";
  return svg;
}

}  // namespace chartkit::gridplan
