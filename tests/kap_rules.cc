#include "tests/kap_rules.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace chartkit::test {

namespace {

constexpr const char* kPaletteTags[] = {"RGB", "DAY", "DSK", "NGT",
                                        "NGR", "GRY", "PRC", "PRG"};

struct Record {
  std::string tag;
  std::string fields;  // continuation lines joined with ','
};

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

bool WholeNumber(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

bool Number(std::string text, double* value) {
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(*value);
}

// The value of KEY= among FIELDS, up to the next field with '='; "" and
// false when absent.
bool Field(const std::string& fields, const std::string& key,
           std::string* value) {
  bool in_key = false;
  bool found = false;
  for (const std::string& piece : Split(fields, ',')) {
    size_t equals = piece.find('=');
    if (equals != std::string::npos) {
      std::string name = piece.substr(0, equals);
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      in_key = !found && name == key;
      if (in_key) {
        found = true;
        *value = piece.substr(equals + 1);
      }
    } else if (in_key) {
      *value += "," + piece;
    }
  }
  return found;
}

// Northing on the WGS 84 ellipsoidal Mercator with unit radius.
double MercatorY(double lat_degrees) {
  const double e = 0.0818191908426215;  // WGS 84 eccentricity
  double phi = lat_degrees * M_PI / 180;
  double s = e * std::sin(phi);
  return std::log(std::tan(M_PI / 4 + phi / 2) *
                  std::pow((1 - s) / (1 + s), e / 2));
}

struct Fit {
  double offset = 0;
  double slope = 0;
  bool ok = false;
};

Fit FitLine(const std::vector<double>& t, const std::vector<double>& v) {
  Fit fit;
  double n = static_cast<double>(t.size());
  double mt = 0, mv = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    mt += t[i] / n;
    mv += v[i] / n;
  }
  double stt = 0, stv = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    stt += (t[i] - mt) * (t[i] - mt);
    stv += (t[i] - mt) * (v[i] - mv);
  }
  if (stt == 0) return fit;
  fit.slope = stv / stt;
  fit.offset = mv - fit.slope * mt;
  fit.ok = true;
  return fit;
}

uint32_t Word(std::string_view file, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<uint8_t>(file[at + i]);
  }
  return value;
}

// Checks the rows and their index; WIDTH x HEIGHT pixels of DEPTH bits
// with COLOURS palette entries, rows numbered from FIRST_ROW.
void CheckRaster(std::string_view file, size_t raster_start, long width,
                 long height, int depth, long colours, long first_row,
                 std::vector<std::string>* faults) {
  size_t index_size = 4 * (static_cast<size_t>(height) + 1);
  if (file.size() < raster_start + index_size) {
    faults->push_back("the file is too short for its row index");
    return;
  }
  size_t index_at = file.size() - index_size;
  if (Word(file, file.size() - 4) != index_at) {
    faults->push_back(
        "the trailing word " + std::to_string(Word(file, file.size() - 4)) +
        " does not point at the row index at " + std::to_string(index_at));
    return;
  }
  for (long row = 0; row < height; ++row) {
    size_t at = Word(file, index_at + 4 * static_cast<size_t>(row));
    size_t next = row + 1 < height
                      ? Word(file, index_at + 4 * static_cast<size_t>(row + 1))
                      : index_at;
    std::string where = "row " + std::to_string(row) + ": ";
    if (at < raster_start || next <= at || next > index_at) {
      faults->push_back(where +
                        "index entries not increasing within the "
                        "raster");
      return;
    }
    size_t p = at;
    long number = 0;
    while (p < next && (static_cast<uint8_t>(file[p]) & 0x80)) {
      number = number << 7 | (static_cast<uint8_t>(file[p++]) & 0x7f);
    }
    if (p == next) {
      faults->push_back(where + "no row number");
      return;
    }
    number = number << 7 | static_cast<uint8_t>(file[p++]);
    if (number != row + first_row) {
      faults->push_back(where + "numbered " + std::to_string(number));
      return;
    }
    long pixels = 0;
    int shift = 7 - depth;
    while (p < next && file[p] != 0) {
      uint8_t byte = static_cast<uint8_t>(file[p++]);
      long index = (byte & 0x7f) >> shift;
      long run = byte & ((1 << shift) - 1);
      while (byte & 0x80) {
        if (p == next) break;
        byte = static_cast<uint8_t>(file[p++]);
        run = run << 7 | (byte & 0x7f);
      }
      if (index < 1 || index > colours) {
        faults->push_back(where + "palette index " + std::to_string(index));
        return;
      }
      pixels += run + 1;
    }
    if (p + 1 != next || file[p] != 0) {
      faults->push_back(where + "not ended by one 0 byte at its end");
      return;
    }
    if (pixels != width) {
      faults->push_back(where + std::to_string(pixels) + " pixels, not " +
                        std::to_string(width));
      return;
    }
  }
}

}  // namespace

std::vector<std::string> KapRuleFaults(std::string_view file) {
  std::vector<std::string> faults;
  if (file.size() < 2000) faults.push_back("under 2000 bytes");
  std::string_view start = file.substr(0, 2000);
  if (start.find("BSB/") == std::string_view::npos &&
      start.find("NOS/") == std::string_view::npos) {
    faults.push_back("no BSB/ or NOS/ in the first 2000 bytes");
  }
  size_t end = file.find('\x1a');
  if (end == std::string_view::npos) {
    faults.push_back("no 0x1A ends the text header");
    return faults;
  }

  // Lines and records.
  std::vector<Record> records;
  std::string_view text = file.substr(0, end);
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string where = "header line " + std::to_string(i + 1) + ": ";
    if (line.empty()) {
      faults.push_back(where + "blank");
    } else if (line.front() == '!') {
    } else if (line.front() == ' ') {
      if (records.empty()) {
        faults.push_back(where + "continues no record");
      } else {
        size_t first = line.find_first_not_of(' ');
        records.back().fields +=
            "," + (first == std::string::npos ? "" : line.substr(first));
      }
    } else {
      size_t slash = line.find('/');
      bool tag_ok = slash == 3;
      for (size_t c = 0; tag_ok && c < 3; ++c) {
        tag_ok = (line[c] >= 'A' && line[c] <= 'Z') ||
                 (line[c] >= '0' && line[c] <= '9');
      }
      if (!tag_ok) {
        faults.push_back(where + "not TAG/FIELDS: " + line);
        continue;
      }
      records.push_back({line.substr(0, 3), line.substr(4)});
    }
  }

  long width = 0, height = 0, version_major = 0;
  bool have_size = false, have_projection = false;
  long depth_record = -1;
  std::map<std::string, std::vector<std::string>> palettes;
  std::vector<double> ref_x, ref_y, ref_lon, ref_mercator;
  std::vector<std::pair<double, double>> outline;  // lat, lon
  for (const Record& record : records) {
    std::string value;
    if ((record.tag == "BSB" || record.tag == "NOS") && !have_size &&
        Field(record.fields, "RA", &value)) {
      std::vector<std::string> size = Split(value, ',');
      have_size = size.size() >= 2 && WholeNumber(size[0], &width) &&
                  WholeNumber(size[1], &height) && width > 0 && height > 0;
      if (!have_size) faults.push_back("RA=" + value + " is no size");
    } else if (record.tag == "KNP") {
      have_projection = Field(record.fields, "PR", &value) && !value.empty();
    } else if (record.tag == "VER") {
      version_major = std::atol(record.fields.c_str());
    } else if (record.tag == "IFM") {
      if (!WholeNumber(record.fields, &depth_record)) {
        faults.push_back("IFM/" + record.fields + " is no depth");
      }
    } else if (record.tag == "REF" || record.tag == "PLY") {
      std::vector<std::string> f = Split(record.fields, ',');
      double v[5];
      size_t count = record.tag == "REF" ? 5 : 3;
      bool ok = f.size() == count;
      for (size_t i = 0; ok && i < count; ++i) ok = Number(f[i], &v[i]);
      if (!ok) {
        faults.push_back(record.tag + "/" + record.fields + " is malformed");
      } else if (record.tag == "REF") {
        ref_x.push_back(v[1]);
        ref_y.push_back(v[2]);
        ref_mercator.push_back(MercatorY(v[3]));
        ref_lon.push_back(v[4]);
      } else {
        outline.emplace_back(v[1], v[2]);
      }
    }
    for (const char* tag : kPaletteTags) {
      if (record.tag == tag) palettes[tag].push_back(record.fields);
    }
  }
  if (!have_size) faults.push_back("no RA=WIDTH,HEIGHT in BSB/ or NOS/");
  if (!have_projection) faults.push_back("no KNP/ record with PR=");

  // Palettes.
  size_t colours = palettes["RGB"].size();
  if (colours < 1 || colours > 127) {
    faults.push_back(std::to_string(colours) + " RGB/ entries, not 1 to 127");
  }
  for (const auto& [tag, entries] : palettes) {
    if (entries.size() != colours) {
      faults.push_back(tag + "/ has " + std::to_string(entries.size()) +
                       " entries, RGB/ " + std::to_string(colours));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      std::vector<std::string> f = Split(entries[i], ',');
      long values[4] = {0, 0, 0, 0};
      bool ok = f.size() == 4;
      for (size_t j = 0; ok && j < 4; ++j) ok = WholeNumber(f[j], &values[j]);
      for (size_t j = 1; ok && j < 4; ++j) {
        ok = values[j] >= 0 && values[j] <= 255;
      }
      if (!ok || values[0] != static_cast<long>(i + 1)) {
        faults.push_back(tag + "/" + entries[i] + " is not entry " +
                         std::to_string(i + 1) + " of three values 0..255");
        break;
      }
    }
  }

  // The depth.
  if (end + 3 > file.size() || file[end + 1] != 0) {
    faults.push_back("no 0x00 and depth byte after 0x1A");
    return faults;
  }
  int depth = static_cast<uint8_t>(file[end + 2]);
  if (depth < 1 || depth > 7 ||
      (1l << depth) - 1 < static_cast<long>(colours)) {
    faults.push_back("depth byte " + std::to_string(depth) + " for " +
                     std::to_string(colours) + " colours");
  }
  if (depth_record != depth) {
    faults.push_back("IFM/" + std::to_string(depth_record) +
                     " but the depth byte is " + std::to_string(depth));
  }

  // The coverage outline, by the REF/ points' grid.
  if (outline.size() < 3) {
    faults.push_back(std::to_string(outline.size()) +
                     " PLY/ points; at least 3 are needed");
  }
  Fit column = FitLine(ref_lon, ref_x);
  Fit row = FitLine(ref_mercator, ref_y);
  if (!column.ok || !row.ok) {
    faults.push_back("the REF/ points span no grid");
  } else if (have_size) {
    for (const auto& [lat, lon] : outline) {
      double x = column.offset + column.slope * lon;
      double y = row.offset + row.slope * MercatorY(lat);
      if (x < -0.5 || y < -0.5 || x > static_cast<double>(width) + 0.5 ||
          y > static_cast<double>(height) + 0.5) {
        std::ostringstream message;
        message << "PLY/ point " << lat << "," << lon << " lies at pixel " << x
                << "," << y << ", outside the raster";
        faults.push_back(message.str());
      }
    }
  }

  if (have_size && depth >= 1 && depth <= 7 && faults.empty()) {
    CheckRaster(file, end + 3, width, height, depth, static_cast<long>(colours),
                version_major >= 2 ? 1 : 0, &faults);
  }
  return faults;
}

std::vector<std::string> KapFileRuleFaults(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {path + ": cannot be read"};
  std::string file((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  std::vector<std::string> faults = KapRuleFaults(file);
  for (std::string& fault : faults) fault = path + ": " + fault;
  return faults;
}

}  // namespace chartkit::test
