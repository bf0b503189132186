#include "kapmake/bsb_writer.h"

#include <limits>

#include "common/error.h"
#include "common/number_text.h"
#include "common/output_file.h"
#include "kapmake/display_palettes.h"

namespace chartkit::kapmake {

namespace {

void AppendBigEndian32(uint64_t value, std::string* out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((value >> shift) & 0xff));
  }
}

void AppendRun(uint8_t index, uint32_t length, int depth, std::string* out) {
  uint32_t count = length - 1;
  int first_bits = 7 - depth;  // length bits in the first byte
  int more = 0;                // length bytes after the first
  while ((count >> (first_bits + 7 * more)) != 0) ++more;
  uint32_t first =
      static_cast<uint32_t>(index) << first_bits | count >> (7 * more);
  if (more > 0) first |= 0x80;
  out->push_back(static_cast<char>(first));
  for (int i = more - 1; i >= 0; --i) {
    uint32_t byte = (count >> (7 * i)) & 0x7f;
    if (i > 0) byte |= 0x80;
    out->push_back(static_cast<char>(byte));
  }
}

}  // namespace

int ColourDepth(size_t colours) {
  int depth = 1;
  while ((size_t{1} << depth) - 1 < colours) ++depth;
  return depth;
}

void AppendRow(int row_number, const uint8_t* indices, int width, int depth,
               std::string* out) {
  uint32_t number = static_cast<uint32_t>(row_number);
  int more = 0;
  while ((number >> (7 * (more + 1))) != 0) ++more;
  for (int i = more; i >= 0; --i) {
    uint32_t byte = (number >> (7 * i)) & 0x7f;
    if (i > 0) byte |= 0x80;
    out->push_back(static_cast<char>(byte));
  }
  int x = 0;
  while (x < width) {
    int start = x;
    while (x < width && indices[x] == indices[start]) ++x;
    AppendRun(indices[start], static_cast<uint32_t>(x - start), depth, out);
  }
  out->push_back('\0');
}

void WriteBsb(const std::string& path,
              const std::vector<std::string>& header_lines,
              const PaletteImage& image) {
  size_t colours = image.palette.size();
  if (colours < 1 || colours > 127) {
    throw Error(path + ": " + IntegerText(static_cast<int64_t>(colours)) +
                " palette colours; a chart holds 1 to 127");
  }
  if (image.width < 1 || image.height < 1 ||
      image.indices.size() != image.pixel_count()) {
    throw Error(path + ": a chart of " + IntegerText(image.width) + "x" +
                IntegerText(image.height) + " pixels needs as many " +
                "palette indices, not " +
                IntegerText(static_cast<int64_t>(image.indices.size())));
  }
  for (uint8_t index : image.indices) {
    if (index < 1 || index > colours) {
      throw Error(path + ": palette index " + IntegerText(index) +
                  " outside 1 to " +
                  IntegerText(static_cast<int64_t>(colours)));
    }
  }
  int depth = ColourDepth(colours);

  std::string text;
  for (const std::string& line : header_lines) text += line + "\r\n";
  text += "IFM/" + IntegerText(depth) + "\r\n";
  for (const PaletteRecord& record : DisplayPalettes(image.palette)) {
    for (size_t i = 0; i < colours; ++i) {
      const Rgb& c = record.colours[i];
      text.append(record.tag).append("/");
      AppendInteger(text, static_cast<int64_t>(i + 1));
      for (uint8_t value : {c.r, c.g, c.b}) {
        text += ",";
        AppendInteger(text, value);
      }
      text += "\r\n";
    }
  }
  text.push_back('\x1a');
  text.push_back('\0');
  text.push_back(static_cast<char>(depth));

  OutputFile file(path);
  file.Open();
  file.Write(text);
  uint64_t offset = text.size();
  std::string index;
  index.reserve(4 * static_cast<size_t>(image.height) + 4);
  std::string row;
  size_t width = static_cast<size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    row.clear();
    AppendRow(y + 1, image.indices.data() + static_cast<size_t>(y) * width,
              image.width, depth, &row);
    AppendBigEndian32(offset, &index);
    file.Write(row);
    offset += row.size();
  }
  if (offset > std::numeric_limits<uint32_t>::max()) {
    throw Error(path +
                ": the raster takes over 4 GiB, more than the row "
                "index can address");
  }
  AppendBigEndian32(offset, &index);
  file.Write(index);
  file.Finish();
  file.Commit();
}

}  // namespace chartkit::kapmake
