// What the batch script needs of the settings it hands on: the per-chart
// script gets CPATH, KPATH, CLEAN, DEBUG and IPATH as unquoted words, so an
// empty value is no word at all and shifts the ones after it.
#ifndef CHARTKIT_GRIDPLAN_SETTINGS_CHECKS_H_
#define CHARTKIT_GRIDPLAN_SETTINGS_CHECKS_H_

#include <string>
#include <vector>

#include "common/settings.h"

namespace chartkit::gridplan {

// Throws Error naming the settings file and the key when ChartPath, CLEAN
// or DEBUG is empty (WorkPath is checked with the required settings;
// TerraFetcherPath comes last, so an empty one shifts nothing).
void CheckBatchSettings(const Settings& settings);

// The warnings about CLEAN and DEBUG values other than 0 and 1, saying what
// the per-chart script does with them, in key order.
std::vector<std::string> BatchSettingsWarnings(const Settings& settings);

// The warning about STRAY, with the hint that a value cannot hold a space.
std::string StrayTokenWarning(const StrayToken& stray);

}  // namespace chartkit::gridplan

#endif  // CHARTKIT_GRIDPLAN_SETTINGS_CHECKS_H_
