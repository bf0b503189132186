/*
 * Turns build records into text and back, merges the record files of a folder, and decides from
 * one record whether a product has to be made again. ReadRecordFiles feeds each file through
 * ParseRecordFile into one map, JudgeProduct compares a record of it with the present inputs and
 * files, and OwnRecords cuts the map down to what WriteRecordFile puts back. The functions share
 * no state. The text form rests on pairs that must change together: AppendEscaped with Unescape,
 * RecordFileText with ParseRecordFile, FileIdentityText with ParseIdentity.
 */
#include "common/build_record.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "common/error.h"
#include "common/input_file.h"
#include "common/output_file.h"

namespace chartkit {

namespace {

// The reader compares the whole first line with this, so a change here makes it refuse every file
// written before.
constexpr std::string_view kHeader = "chartkit records 1";
constexpr std::string_view kEnd = "end ";
// Having no '@', this never parses as an identity, so as one file's state it matches only itself.
constexpr std::string_view kNoFile = "none";

// Escaped text holds no raw tab or line end, which lets ParseRecordFile split lines and fields
// before it decodes them. The backslash is doubled so that a backslash followed by 't' in a name
// does not come back as a tab.
void AppendEscaped(std::string_view text, std::string* out) {
  for (char c : text) {
    if (c == '\\') {
      *out += "\\\\";
    } else if (c == '\t') {
      *out += "\\t";
    } else if (c == '\n') {
      *out += "\\n";
    } else {
      *out += c;
    }
  }
}

// Undoes AppendEscaped. On false, OUT holds only what was decoded before the bad escape.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // Steps on to the character after the backslash; a backslash that ends the text has none, and
    // the text is refused.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        *out += '\\';
        break;
      case 't':
        *out += '\t';
        break;
      case 'n':
        *out += '\n';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Keeps empty parts, so n separators give n + 1 parts: "a\n" split on line ends gives "a" and "".
// The parts point into TEXT, which must outlive them.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// SIZE, SECONDS and NANOSECONDS of one identity text; false for "none" or
// another form.
bool ParseIdentity(std::string_view text, int64_t* size, int64_t* seconds,
                   int64_t* nanoseconds) {
  size_t at = text.find('@');
  size_t dot = text.find('.', at == std::string_view::npos ? 0 : at);
  if (at == std::string_view::npos || dot == std::string_view::npos) {
    return false;
  }
  auto number = [](std::string_view part, int64_t* value) {
    // from_chars stops without an error at the first character that is no digit, so the end
    // pointer is checked too: "12x" is refused, not read as 12.
    auto result =
        std::from_chars(part.data(), part.data() + part.size(), *value);
    return !part.empty() && result.ec == std::errc() &&
           result.ptr == part.data() + part.size();
  };
  return number(text.substr(0, at), size) &&
         number(text.substr(at + 1, dot - at - 1), seconds) &&
         number(text.substr(dot + 1), nanoseconds);
}

bool SameOneIdentity(std::string_view recorded, std::string_view now) {
  if (recorded == now) return true;
  int64_t size[2], seconds[2], nanoseconds[2];
  if (!ParseIdentity(recorded, &size[0], &seconds[0], &nanoseconds[0]) ||
      !ParseIdentity(now, &size[1], &seconds[1], &nanoseconds[1])) {
    return false;
  }
  bool coarse = nanoseconds[0] == 0 || nanoseconds[1] == 0;
  return coarse && size[0] == size[1] && seconds[0] == seconds[1];
}

// A missing key gives the same empty text as an empty value; a caller that must tell them apart
// has to look for the key itself, as ChangedInputs does.
std::string_view ValueOf(const BuildInputs& inputs, std::string_view key) {
  for (const auto& [k, v] : inputs) {
    if (k == key) return v;
  }
  return {};
}

}  // namespace

std::string FileIdentityText(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::string(kNoFile);
  }
  char text[64];
  // The nanoseconds are padded to nine digits, so 5 is written as 000000005 and reads back as 5.
  std::snprintf(text, sizeof text, "%lld@%lld.%09ld",
                static_cast<long long>(status.st_size),
                static_cast<long long>(status.st_mtim.tv_sec),
                static_cast<long>(status.st_mtim.tv_nsec));
  return text;
}

bool SameFileIdentity(std::string_view recorded, std::string_view now) {
  if (recorded == now) return true;
  std::vector<std::string_view> a = SplitOn(recorded, '+');
  std::vector<std::string_view> b = SplitOn(now, '+');
  // Files are paired by position, so another number of files, or another order of differing ones,
  // counts as a change.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameOneIdentity(a[i], b[i])) return false;
  }
  return true;
}

std::string ContentDigest(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and the
    // digest would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(hash));
  return text;
}

std::string FileDigest(const std::string& path) {
  InputFile file;
  std::string why;
  if (!file.Open(path, &why)) return std::string(kNoFile);
  std::string bytes;
  char buffer[65536];
  // A read that fails midway gives "none", never the digest of the part already read.
  try {
    while (size_t got = file.Read(buffer, sizeof buffer)) {
      bytes.append(buffer, got);
    }
  } catch (const Error&) {
    return std::string(kNoFile);
  }
  return ContentDigest(bytes);
}

std::string RecordFileText(const BuildRecords& records) {
  std::vector<const BuildRecord*> sorted;
  sorted.reserve(records.size());
  for (const auto& entry : records) sorted.push_back(&entry.second);
  // The map's own order is unspecified; sorting makes equal records give equal text.
  std::sort(sorted.begin(), sorted.end(),
            [](const BuildRecord* a, const BuildRecord* b) {
              return a->name < b->name;
            });
  std::string text = std::string(kHeader) + "\n";
  for (const BuildRecord* record : sorted) {
    AppendEscaped(record->name, &text);
    text += record->failed ? "\tfailed\t" : "\tmade\t";
    AppendEscaped(record->failed ? record->reason : record->product, &text);
    for (const auto& [key, value] : record->inputs) {
      text += '\t';
      AppendEscaped(key, &text);
      text += '=';
      AppendEscaped(value, &text);
    }
    text += '\n';
  }
  text += std::string(kEnd) + std::to_string(sorted.size()) + "\n";
  return text;
}

BuildRecords ParseRecordFile(std::string_view text, const std::string& path) {
  BuildRecords records;
  std::vector<std::string_view> lines = SplitOn(text, '\n');
  // LINE counts from 1, which is why callers pass i + 1.
  auto fault = [&](size_t line, const std::string& what) {
    return Error(path + ":" + std::to_string(line) + ": " + what +
                 "; remove the file to make every product again");
  };
  if (lines.empty() || lines[0] != kHeader) {
    throw fault(1,
                "not a record file (no line '" + std::string(kHeader) + "')");
  }
  bool ended = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (ended) {
      // Only the empty part that SplitOn leaves after the last line end may follow the end line.
      if (!line.empty() || i + 1 != lines.size()) {
        throw fault(i + 1, "text after the end line");
      }
      break;
    }
    if (line.empty() && i + 1 == lines.size()) break;
    if (line.starts_with(kEnd)) {
      // The count is of distinct names: two lines for one name with "end 2" leave one record and
      // are refused, as is a file that lost a line.
      if (line.substr(kEnd.size()) != std::to_string(records.size())) {
        throw fault(i + 1, "the end line counts another number of records");
      }
      ended = true;
      continue;
    }
    std::vector<std::string_view> fields = SplitOn(line, '\t');
    BuildRecord record;
    std::string state;
    std::string third;
    if (fields.size() < 3 || !Unescape(fields[0], &record.name) ||
        record.name.empty() || !Unescape(fields[1], &state) ||
        (state != "made" && state != "failed") ||
        !Unescape(fields[2], &third)) {
      throw fault(i + 1, "not a record line");
    }
    record.failed = state == "failed";
    (record.failed ? record.reason : record.product) = third;
    for (size_t f = 3; f < fields.size(); ++f) {
      // The first '=' divides key from value, so a value may hold more of them: "line=a = 17"
      // gives the key "line" and the value "a = 17".
      size_t equals = fields[f].find('=');
      std::string key;
      std::string value;
      if (equals == std::string_view::npos ||
          !Unescape(fields[f].substr(0, equals), &key) ||
          !Unescape(fields[f].substr(equals + 1), &value)) {
        throw fault(i + 1, "an input without KEY=VALUE");
      }
      record.inputs.emplace_back(std::move(key), std::move(value));
    }
    std::string name = record.name;
    records[name] = std::move(record);
  }
  // Catches a file cut off exactly between two lines, where each remaining line is still well
  // formed.
  if (!ended) throw fault(lines.size(), "the file ends before its end line");
  return records;
}

BuildRecords ReadRecordFile(const std::string& path) {
  InputFile file;
  std::string why;
  struct stat status;
  // Only a missing file means no records; any other failure of stat is left for the opening below
  // to report.
  if (stat(path.c_str(), &status) != 0 && errno == ENOENT) return {};
  file.OpenOrThrow(path);
  std::string text;
  char buffer[65536];
  while (size_t got = file.Read(buffer, sizeof buffer)) {
    text.append(buffer, got);
  }
  return ParseRecordFile(text, path);
}

std::string RecordFileName(std::string_view stem, std::string_view tag) {
  std::string name(stem);
  if (!tag.empty()) name += "." + std::string(tag);
  return name + ".records";
}

BuildRecords ReadRecordFiles(const std::string& folder, std::string_view stem) {
  struct Found {
    int64_t seconds;
    int64_t nanoseconds;
    std::string name;
  };
  std::vector<Found> files;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  // The dot keeps out longer stems, such as ".gridrun2.records" for ".gridrun". It may also be the
  // dot of the suffix, so ".gridrun.records" passes both tests, while ".gridrun.lock" fails the
  // second.
  std::string prefix = std::string(stem) + ".";
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(".records")) continue;
    struct stat status;
    std::string path = folder + "/" + std::string(name);
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
      continue;
    }
    files.push_back(
        {status.st_mtim.tv_sec, status.st_mtim.tv_nsec, std::string(name)});
  }
  closedir(dir);
  // Oldest first, so that in the merge below a later file's record replaces an earlier one. The
  // name settles equal times, as the folder's listing order is arbitrary.
  std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) {
    if (a.seconds != b.seconds) return a.seconds < b.seconds;
    if (a.nanoseconds != b.nanoseconds) return a.nanoseconds < b.nanoseconds;
    return a.name < b.name;
  });
  BuildRecords merged;
  for (const Found& file : files) {
    for (auto& [name, record] : ReadRecordFile(folder + "/" + file.name)) {
      merged[name] = std::move(record);
    }
  }
  return merged;
}

BuildRecords OwnRecords(BuildRecords merged,
                        const std::vector<std::string>& plan_names,
                        const std::vector<std::string>& run_names,
                        bool sharded) {
  if (!sharded) return merged;
  std::unordered_map<std::string, bool> ours;
  for (const std::string& name : plan_names) ours[name] = false;
  // Must come after the plan's names: a name in both lists has to end as true, or the shard would
  // drop its own records. Names in neither list are not in this map and so stay in MERGED.
  for (const std::string& name : run_names) ours[name] = true;
  for (const auto& [name, in_run] : ours) {
    if (!in_run) merged.erase(name);
  }
  return merged;
}

void WriteRecordFile(const std::string& path, const BuildRecords& records) {
  OutputFile file(path);
  file.Open();
  file.Write(RecordFileText(records));
  file.Finish();
  file.Commit();
}

std::vector<std::string> ChangedInputs(const BuildInputs& recorded,
                                       const BuildInputs& wanted) {
  std::vector<std::string> changed;
  auto has = [](const BuildInputs& inputs, const std::string& key) {
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const auto& input) { return input.first == key; });
  };
  // A value that is a file's identity (an image's) matches as
  // SameFileIdentity says; any other only when equal.
  for (const auto& [key, value] : wanted) {
    // The key is looked for first, since ValueOf would make a missing key look equal to an empty
    // wanted value.
    if (!has(recorded, key) ||
        !SameFileIdentity(ValueOf(recorded, key), value)) {
      changed.push_back(key);
    }
  }
  for (const auto& [key, value] : recorded) {
    if (!has(wanted, key)) changed.push_back(key);
  }
  return changed;
}

// The first test that applies gives the reason, so their order matters. The tests after the null
// check may use RECORDED freely.
Judgement JudgeProduct(const BuildRecord* recorded, const BuildInputs& wanted,
                       std::string_view product_now, std::string_view product) {
  Judgement judgement;
  std::string_view plan =
      recorded == nullptr ? "" : ValueOf(recorded->inputs, kPlanInput);
  bool same_plan = plan == ValueOf(wanted, kPlanInput);
  // Comes before the test for a missing product, which would otherwise hide the failure behind "no
  // chart". A failure recorded for another plan falls through to the later tests.
  if (recorded != nullptr && same_plan && recorded->failed) {
    judgement.reason = "failed last time: " + recorded->reason;
    return judgement;
  }
  // Tests the start only, so a joined identity whose first file is missing ("none+...") counts as
  // no product; a later missing part is left to the identity comparison at the end.
  if (product_now.starts_with(kNoFile)) {
    judgement.reason = "no " + std::string(product);
    return judgement;
  }
  if (recorded == nullptr) {
    judgement.reason = "no record of how it was made";
    return judgement;
  }
  // The plan is itself an input, so without this earlier test it would be reported as "inputs
  // changed: plan".
  if (!same_plan) {
    judgement.other_plan = plan;
    judgement.reason = "made for another plan (" + std::string(plan) + ")";
    return judgement;
  }
  std::vector<std::string> changed = ChangedInputs(recorded->inputs, wanted);
  if (!changed.empty()) {
    judgement.reason = "inputs changed:";
    for (size_t i = 0; i < changed.size(); ++i) {
      judgement.reason += (i == 0 ? " " : ", ") + changed[i];
    }
    return judgement;
  }
  // Reached only with a successful record of the same plan and inputs; what remains is whether the
  // files are still those that were made.
  if (!SameFileIdentity(recorded->product, product_now)) {
    judgement.reason = std::string(product) + " changed since it was made";
    return judgement;
  }
  judgement.up_to_date = true;
  return judgement;
}

}  // namespace chartkit
