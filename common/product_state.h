// The state of the products of a plan in one folder (the sheet images, the
// charts): which are up to date, which are to be made and why, which files
// belong to no sheet of the plan and which other plans made products
// there; and the text --status prints of it.
#ifndef CHARTKIT_COMMON_PRODUCT_STATE_H_
#define CHARTKIT_COMMON_PRODUCT_STATE_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/build_record.h"
#include "common/command_line.h"

namespace chartkit {

struct ProductState {
  size_t sheets = 0;  // judged
  std::vector<std::string> up_to_date;
  // Sheets the image source holds no imagery for: nothing to make.
  std::vector<std::string> no_imagery;
  // Names and reasons of the sheets to make, in the plan's order.
  std::vector<std::pair<std::string, std::string>> to_make;
  // Sheets without imagery whose product an earlier run made is still
  // there: to be removed, as the sheet gets none.
  std::vector<std::string> to_remove;
  // Products in the folder that belong to no sheet of the plan.
  std::vector<std::string> strays;
  // Other plans with records in the folder, and the names they made.
  std::map<std::string, std::vector<std::string>> other_plans;
};

// The first SHOWN of NAMES, each after a space, and how many more there
// are (" a b and 3 more"): a list of ten thousand names still gives a
// short line.
std::string ShortNameList(const std::vector<std::string>& names, size_t shown);

// The names of the files NAME + EXTENSION (".kap") in FOLDER that are not
// hidden, sorted; none when the folder does not exist.
std::vector<std::string> ListProducts(const std::string& folder,
                                      std::string_view extension);

// Adds to STATE what the folder holds beyond the plan: the PRODUCTS
// (ListProducts) that are not in PLAN_NAMES, and the records in RECORDS
// made for another plan than PLAN.
void NoteFolder(const std::vector<std::string>& products,
                const std::vector<std::string>& plan_names,
                const BuildRecords& records, const std::string& plan,
                ProductState* state);

// Whether LINE asks for the status only: --status, or its other name
// --dry-run.  Throws UsageError when both are given.
bool StatusOption(const CommandLine& line);

// What the words of the texts are: "chart", "charts", "to make".
struct ProductWords {
  std::string_view one;
  std::string_view more;
  std::string_view to_make;
};

// What --status prints for STATE of the folder FOLDER: the counts, each
// sheet to make with its reason, the sheets without imagery (when there
// are any) and the products of theirs to remove, then FolderNotes.
std::string StatusText(const ProductState& state, const std::string& folder,
                       const ProductWords& words);

// The lines about the folder: the products of no sheet, and the other
// plans that share it; empty when there is nothing to say.
std::string FolderNotes(const ProductState& state, const std::string& folder,
                        const ProductWords& words);

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_PRODUCT_STATE_H_
