/*
 * Turns a NoImagery record into marker text and back, and keeps that text in a file beside the
 * image's path. Writing passes NoImageryText's result to an OutputFile; reading collects the file
 * through InputFile and hands it to ParseNoImagery, which takes the lines only in the order they
 * are written. A marker that cannot be opened, read or parsed comes back as nullopt, while errors
 * from writing or removing are not caught here.
 */
#include "common/no_imagery.h"

#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/output_file.h"

namespace chartkit {

namespace {

constexpr std::string_view kFirstLine = "chartkit no imagery\n";
constexpr std::string_view kCoverage = "coverage ";
constexpr std::string_view kSource = "source ";
// Far more than a marker holds: a larger file is none.
constexpr size_t kMaxSize = 1 << 16;

// Keeps the source on one line, since TakeLine ends a value at the first line end. Backslashes are
// doubled so that a name holding a backslash and an 'n' does not come back with a line end in it.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash as the last character has nothing after it to escape, so the whole text is
    // refused.
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The line after PREFIX at the start of *TEXT, which moves past it.
std::optional<std::string_view> TakeLine(std::string_view* text,
                                         std::string_view prefix) {
  size_t end = text->find('\n');
  if (!text->starts_with(prefix) || end == std::string_view::npos) {
    return std::nullopt;
  }
  // The prefixes hold no line end, so once one has matched, end is at least prefix.size() and the
  // subtraction cannot wrap. On a mismatch *text has stayed as it was.
  std::string_view value = text->substr(prefix.size(), end - prefix.size());
  text->remove_prefix(end + 1);
  return value;
}

}  // namespace

std::string NoImageryPath(const std::string& image_path) {
  return image_path + std::string(kNoImageryExtension);
}

std::string NoImageryText(const NoImagery& record) {
  // The coverage exactly (the shortest text that reads back as the same
  // number), so that the marker is judged against a minimum as the sheet
  // itself would be: one rounded to a tenth would read 4.96 % as 5.0 %.
  std::string text = std::string(kFirstLine) + std::string(kCoverage);
  AppendShortestFixed(text, record.coverage_percent);
  text += '\n';
  text.append(kSource).append(Escaped(record.source)) += '\n';
  return text;
}

std::optional<NoImagery> ParseNoImagery(std::string_view text) {
  if (!text.starts_with(kFirstLine)) return std::nullopt;
  text.remove_prefix(kFirstLine.size());
  std::optional<std::string_view> coverage = TakeLine(&text, kCoverage);
  std::optional<std::string_view> source = TakeLine(&text, kSource);
  // Both lines must be there and nothing may follow them, not even an empty line.
  if (!coverage || !source || !text.empty()) return std::nullopt;
  NoImagery record;
  std::optional<double> percent = PlainDecimal(*coverage);
  std::optional<std::string> name = Unescaped(*source);
  if (!percent || *percent < 0 || *percent > 100 || !name) {
    return std::nullopt;
  }
  record.coverage_percent = *percent;
  record.source = *name;
  return record;
}

void WriteNoImagery(const std::string& image_path, const NoImagery& record) {
  OutputFile file(NoImageryPath(image_path));
  file.Open();
  file.Write(NoImageryText(record));
  file.Finish();
  // Comes last, so that only a completely written text takes the marker's name.
  file.Commit();
}

std::optional<NoImagery> ReadNoImagery(const std::string& image_path) {
  InputFile file;
  std::string why;
  if (!file.Open(NoImageryPath(image_path), &why)) return std::nullopt;
  std::string text;
  char buffer[4096];
  try {
    while (size_t got = file.Read(buffer, sizeof buffer)) {
      text.append(buffer, got);
      // Checked after each chunk, so a huge file is given up at most one buffer past the limit;
      // exactly kMaxSize bytes still go to the parser.
      if (text.size() > kMaxSize) return std::nullopt;
    }
  } catch (const Error&) {
    return std::nullopt;
  }
  return ParseNoImagery(text);
}

void RemoveNoImagery(const std::string& image_path) {
  RemoveFileIfThere(NoImageryPath(image_path));
}

}  // namespace chartkit
