#include "gridplan/preview/svg.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/number_text.h"
#include "gridplan/preview/layout.h"
#include "gridplan/preview/text_escape.h"
#include "gridplan/sheet_name.h"

namespace chartkit::gridplan::preview {

namespace {

// Sheets that meet the region are pale blue, sheets wholly outside it grey,
// and the region's bounds a red outline drawn over both but under the
// labels.
constexpr std::string_view kInsideStyle = "fill=\"#cfe2f3\" stroke=\"#2f5f8f\"";
constexpr std::string_view kOutsideStyle =
    "fill=\"#e2e2e2\" stroke=\"#8c8c8c\"";
constexpr std::string_view kRegionStyle =
    "fill=\"none\" stroke=\"#d62728\" stroke-width=\"2\"";

// The largest label font in pixels, and the width of one character of a
// sans-serif font relative to its size.
constexpr double kMaxLabelFont = 14;
constexpr double kCharWidth = 0.62;

// Tick labels: their font size, and the least distance between two ticks
// along the bottom edge (eastings, up to 7 digits) and the left edge.
constexpr double kTickFont = 11;
constexpr double kMinEastingTickPixels = 90;
constexpr double kMinNorthingTickPixels = 40;

double Double(int64_t value) { return static_cast<double>(value); }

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

// "UTM zone 17N, chart type us", or "Region 61 (no UTM zone), chart type
// us", escaped for XML.
void AppendTitle(std::string& svg, const PreviewInput& input) {
  std::string title = input.zone
                          ? "UTM zone " + ZoneName(*input.zone)
                          : "Region " + input.region.number + " (no UTM zone)";
  AppendXmlText(svg, title + ", chart type " + std::string(input.chart_type.code));
}

// "30 sheets, 11 wholly outside the region".
void AppendCount(std::string& svg, int64_t sheets, int64_t outside) {
  AppendInteger(svg, sheets);
  svg += sheets == 1 ? " sheet, " : " sheets, ";
  AppendInteger(svg, outside);
  svg += " wholly outside the region";
}

// Opens a rectangle element; the caller closes it.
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
}

// One rectangle per sheet in walk order, each with a tooltip naming the
// sheet and its bounds.
void AppendSheets(std::string& svg, const PreviewInput& input,
                  const Canvas& canvas, const Box& region) {
  const Grid& grid = input.grid;
  SheetNamer namer(input.chart_type, input.zone_letter);
  svg += "<g id=\"sheets\" stroke-width=\"1\">\n";
  ForEachSheet(
      grid, [&](int64_t x) { namer.SetColumn(x); },
      [&](const SheetPlace& place) {
        Box sheet = SheetBox(grid, place.x, place.y);
        bool outside = SheetOutside(region, sheet);
        AppendRectangle(svg, canvas, sheet,
                        outside ? "sheet outside" : "sheet",
                        outside ? kOutsideStyle : kInsideStyle);
        svg += "><title>";
        svg += namer.Name(place.y);
        svg += ": eastings ";
        AppendInteger(svg, place.x);
        svg += " to ";
        AppendInteger(svg, place.x + grid.w);
        svg += ", northings ";
        AppendInteger(svg, place.y);
        svg += " to ";
        AppendInteger(svg, place.y + grid.h);
        if (outside) svg += ", wholly outside the region";
        svg += "</title></rect>\n";
      });
  svg += "</g>\n";
}

// Every sheet's name, centred on it in the largest font up to
// kMaxLabelFont that fits: small on a crowded map, but there to zoom into.
void AppendLabels(std::string& svg, const PreviewInput& input,
                  const Canvas& canvas) {
  const Grid& grid = input.grid;
  const double sheet_width = grid.w * canvas.scale;
  const double sheet_height = grid.h * canvas.scale;
  SheetNamer namer(input.chart_type, input.zone_letter);
  svg += "<g id=\"labels\" text-anchor=\"middle\" fill=\"#1a1a1a\">\n";
  ForEachSheet(
      grid, [&](int64_t x) { namer.SetColumn(x); },
      [&](const SheetPlace& place) {
        std::string_view name = namer.Name(place.y);
        double chars = static_cast<double>(name.size());
        double font = std::min({kMaxLabelFont, sheet_height * 0.35,
                                sheet_width * 0.9 / (kCharWidth * chars)});
        svg += "<text";
        PxAttribute(svg, "x", canvas.PixelX(Double(place.x) + grid.w / 2.0));
        PxAttribute(svg, "y",
                    canvas.PixelY(Double(place.y) + grid.h / 2.0) +
                        0.35 * font);
        PxAttribute(svg, "font-size", font);
        svg += '>';
        svg += name;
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
  svg += "/>\n";
  InsideBlock block = InsideSheets(grid, region);
  if (!block.empty()) {
    Box inside = {Double(grid.x0 + block.first_column * grid.w),
                  Double(grid.x0 + (block.last_column + 1) * grid.w),
                  Double(grid.y0 + block.first_row * grid.h),
                  Double(grid.y0 + (block.last_row + 1) * grid.h)};
    AppendRectangle(svg, canvas, inside, "grid",
                    "fill=\"#cfe2f3\" stroke=\"none\"");
    svg += "/>\n";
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
    Px(svg, canvas.PixelX(Double(grid.x0 + i * grid.w)));
    svg += ' ';
    Px(svg, top);
    svg += 'V';
    Px(svg, bottom);
  }
  for (int64_t j = 0; j <= rows; j = next(j, rows)) {
    svg += 'M';
    Px(svg, left);
    svg += ' ';
    Px(svg, canvas.PixelY(Double(grid.y0 + j * grid.h)));
    svg += 'H';
    Px(svg, right);
  }
  svg += "\"/>\n</g>\n";
  return step;
}

// The region as a path, not a rectangle, so that a region squeezed to a
// line still shows.
void AppendRegion(std::string& svg, const Canvas& canvas, const Box& region) {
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
}

// Easting ticks along the bottom edge of the map and northing ticks along
// its left edge, at round numbers of metres, each with its value.
void AppendTicks(std::string& svg, const Canvas& canvas) {
  const Box& extent = canvas.extent;
  const double bottom = canvas.map_top + canvas.map_height;
  const double left = canvas.map_left;
  svg += "<g id=\"ticks\" font-size=\"11\" fill=\"#333333\">\n";
  std::string marks;
  std::string labels;
  const double east_step = TickStep(kMinEastingTickPixels / canvas.scale);
  for (double x = std::ceil(extent.min_x / east_step) * east_step;
       x <= extent.max_x; x += east_step) {
    double px = canvas.PixelX(x);
    marks += 'M';
    Px(marks, px);
    marks += ' ';
    Px(marks, bottom);
    marks += "v5";
    labels += "<text class=\"easting\" text-anchor=\"middle\"";
    PxAttribute(labels, "x", px);
    PxAttribute(labels, "y", bottom + 7 + kTickFont);
    labels += '>';
    AppendShortestFixed(labels, x);
    labels += "</text>\n";
  }
  const double north_step = TickStep(kMinNorthingTickPixels / canvas.scale);
  for (double y = std::ceil(extent.min_y / north_step) * north_step;
       y <= extent.max_y; y += north_step) {
    double py = canvas.PixelY(y);
    marks += 'M';
    Px(marks, left);
    marks += ' ';
    Px(marks, py);
    marks += "h-5";
    labels += "<text class=\"northing\" text-anchor=\"end\"";
    PxAttribute(labels, "x", left - 7);
    PxAttribute(labels, "y", py + 0.35 * kTickFont);
    labels += '>';
    AppendShortestFixed(labels, y);
    labels += "</text>\n";
  }
  svg += "<path fill=\"none\" stroke=\"#333333\" d=\"";
  svg += marks;
  svg += "\"/>\n";
  svg += labels;
  svg += "</g>\n";
}

// A scale bar and a legend below the map.
void AppendFoot(std::string& svg, const Canvas& canvas, int64_t line_step) {
  double map_bottom = canvas.map_top + canvas.map_height;
  double bar_y = map_bottom + 48;
  double max_pixels = std::max(0.35 * std::min(canvas.map_width, 960.0), 120.0);
  double metres = ScaleBarMetres(max_pixels / canvas.scale);
  double bar_left = canvas.map_left;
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
  AppendShortestFixed(svg, metres);
  svg += " m</text>\n</g>\n";

  double legend_y = map_bottom + 74;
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
  double x = canvas.map_left;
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

std::string SvgPreview(const PreviewInput& input) {
  const Box region = RegionBox(input.region);
  const Canvas canvas = LayOutCanvas(input.grid, region);
  const int64_t sheets = SheetCount(input.grid);
  const int64_t outside = OutsideSheetCount(input.grid, region);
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
  AppendTitle(svg, input);
  svg += "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text id=\"title\"";
  PxAttribute(svg, "x", canvas.map_left);
  svg += " y=\"26\" font-size=\"16\" font-weight=\"bold\">";
  AppendTitle(svg, input);
  svg += "</text>\n<text id=\"count\"";
  PxAttribute(svg, "x", canvas.map_left);
  svg += " y=\"47\" font-size=\"13\">";
  AppendCount(svg, sheets, outside);
  svg += "</text>\n";

  int64_t line_step = 1;
  if (sheets > kMaxSheetRectangles) {
    line_step = AppendGridLines(svg, input.grid, canvas, region);
    AppendRegion(svg, canvas, region);
  } else {
    if (sheets > 0) AppendSheets(svg, input, canvas, region);
    AppendRegion(svg, canvas, region);
    if (sheets > 0) AppendLabels(svg, input, canvas);
  }
  AppendTicks(svg, canvas);
  AppendFoot(svg, canvas, line_step);
  svg += "</svg>\n";
  return svg;
}

}  // namespace chartkit::gridplan::preview
