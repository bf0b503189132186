/*
 * Gathers what a folder holds beside a plan and turns the collected state into the text shown to
 * the user. ListProducts supplies the file names that NoteFolder compares with the plan, and
 * NoteFolder adds strays and other plans to a ProductState. The lists of sheets up to date, to
 * make or without imagery are filled by the caller before StatusText formats them. StatusText ends
 * with FolderNotes, which can also be called alone.
 */
#include "common/product_state.h"

#include <dirent.h>

#include <algorithm>
#include <unordered_set>

namespace chartkit {

namespace {

// Lists longer than this are cut, with a count of the rest.
constexpr size_t kNamesShown = 50;

}  // namespace

std::string ShortNameList(const std::vector<std::string>& names, size_t shown) {
  std::string text;
  // Capping the count first keeps the loop inside NAMES and makes the remainder below exact: 53
  // names with 50 shown end in "and 3 more".
  shown = std::min(names.size(), shown);
  for (size_t i = 0; i < shown; ++i) text += " " + names[i];
  if (names.size() > shown) {
    text += " and " + std::to_string(names.size() - shown) + " more";
  }
  return text;
}

std::vector<std::string> ListProducts(const std::string& folder,
                                      std::string_view extension) {
  std::vector<std::string> names;
  // Any failure to open the folder, not just its absence, gives an empty list.
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string_view file = entry->d_name;
    // The strict size comparison leaves at least one character for the name once the extension is
    // cut off.
    if (file.size() > extension.size() && file.front() != '.' &&
        file.ends_with(extension)) {
      names.emplace_back(file.substr(0, file.size() - extension.size()));
    }
  }
  closedir(dir);
  // readdir returns entries in no particular order; sorting keeps the printed lists the same from
  // run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Appends to STATE without clearing it, so a second call on the same state would list the same
// names twice. Strays keep the order of PRODUCTS.
void NoteFolder(const std::vector<std::string>& products,
                const std::vector<std::string>& plan_names,
                const BuildRecords& records, const std::string& plan,
                ProductState* state) {
  std::unordered_set<std::string> in_plan(plan_names.begin(), plan_names.end());
  for (const std::string& name : products) {
    if (in_plan.count(name) == 0) state->strays.push_back(name);
  }
  for (const auto& [name, record] : records) {
    for (const auto& [key, value] : record.inputs) {
      // A record without a plan input is passed over, as it names no plan to compare.
      if (key == kPlanInput && value != plan) {
        state->other_plans[value].push_back(name);
      }
    }
  }
  for (auto& [other, names] : state->other_plans) {
    std::sort(names.begin(), names.end());
  }
}

std::string FolderNotes(const ProductState& state, const std::string& folder,
                        const ProductWords& words) {
  std::string text;
  if (!state.strays.empty()) {
    text += std::to_string(state.strays.size()) + " " +
            std::string(state.strays.size() == 1 ? words.one : words.more) +
            " in " + folder + " belong to no sheet of the plan:" +
            ShortNameList(state.strays, kNamesShown) + "\n";
  }
  for (const auto& [other, names] : state.other_plans) {
    text += folder + " is shared with another plan, " + other + "; the " +
            std::string(words.more) +
            " it made here:" + ShortNameList(names, kNamesShown) + "\n";
  }
  return text;
}

// The sheet count is printed as the caller set it, not added up from the lists. With 3 sheets, one
// current and two to make, the first line reads "3 sheets: 1 up to date, 2 to make."
std::string StatusText(const ProductState& state, const std::string& folder,
                       const ProductWords& words) {
  std::string text =
      std::to_string(state.sheets) + " sheet" + (state.sheets == 1 ? "" : "s") +
      ": " + std::to_string(state.up_to_date.size()) + " up to date, " +
      (state.no_imagery.empty()
           ? ""
           : std::to_string(state.no_imagery.size()) + " without imagery, ") +
      std::to_string(state.to_make.size()) + " " + std::string(words.to_make) +
      ".\n";
  // Unlike the other lists this one is not cut, since each sheet has its own reason.
  for (const auto& [name, reason] : state.to_make) {
    text += "  " + name + ": " + reason + "\n";
  }
  if (!state.no_imagery.empty()) {
    text += "Without imagery (the source has none there):" +
            ShortNameList(state.no_imagery, kNamesShown) + "\n";
  }
  if (!state.to_remove.empty()) {
    bool one = state.to_remove.size() == 1;
    text += std::to_string(state.to_remove.size()) + " " +
            std::string(one ? words.one : words.more) + " to remove, of " +
            (one ? "a sheet" : "sheets") + " now without imagery:" +
            ShortNameList(state.to_remove, kNamesShown) + "\n";
  }
  return text + FolderNotes(state, folder, words);
}

bool StatusOption(const CommandLine& line) {
  if (line.Has("status") && line.Has("dry-run")) {
    throw UsageError("option '--status' given twice (as '--dry-run')");
  }
  return line.Has("status") || line.Has("dry-run");
}

}  // namespace chartkit
