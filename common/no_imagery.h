// The "no imagery" marker: a small file NAME.jpg.noimagery beside where a
// sheet's image would be, written by the image fetcher for a sheet its
// source holds no data for (or too little), so that the batch runner can
// tell such a sheet from one whose image is missing, without opening any
// image.  Both sides of the format are here:
//
//   chartkit no imagery
//   coverage 0
//   source ../imagery/tiles.xml
//
// (the coverage in percent of the sheet's pixels, exactly: the shortest
// plain decimal that reads back as the same number, "4.9565" and not
// "5.0"; markers written with a tenth are read as well.  The source's name
// with '\' written "\\" and a line end "\n").  Safe to call from several
// threads for different sheets.
#ifndef CHARTKIT_COMMON_NO_IMAGERY_H_
#define CHARTKIT_COMMON_NO_IMAGERY_H_

#include <optional>
#include <string>
#include <string_view>

namespace chartkit {

inline constexpr std::string_view kNoImageryExtension = ".noimagery";

struct NoImagery {
  double coverage_percent = 0;  // the share of the sheet the source covers
  std::string source;           // the source it was fetched from

  bool operator==(const NoImagery&) const = default;
};

// The marker's path for the sheet image at IMAGE_PATH.
std::string NoImageryPath(const std::string& image_path);

// The marker's text, and the record it holds (nullopt for any other text).
std::string NoImageryText(const NoImagery& record);
std::optional<NoImagery> ParseNoImagery(std::string_view text);

// Writes the marker for IMAGE_PATH: a temporary file beside it renamed
// over the marker once complete.  Throws Error naming the marker.
void WriteNoImagery(const std::string& image_path, const NoImagery& record);

// The marker for IMAGE_PATH, or nullopt when there is none or it cannot
// be read as one.
std::optional<NoImagery> ReadNoImagery(const std::string& image_path);

// Removes the marker for IMAGE_PATH when there is one.  Throws Error
// naming it when it cannot be removed.
void RemoveNoImagery(const std::string& image_path);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_NO_IMAGERY_H_
