// How many sheets at once the open-file limit allows.  Each running sheet
// holds two pipes' read ends in gridrun, and starting one takes both ends
// of both pipes for a moment; a batch that asks for more than the limit
// allows runs fewer at once instead of failing sheets with "Too many open
// files".
#ifndef CHARTKIT_GRIDRUN_DESCRIPTOR_BUDGET_H_
#define CHARTKIT_GRIDRUN_DESCRIPTOR_BUDGET_H_

#include <cstddef>

namespace chartkit::gridrun {

// Descriptors a running sheet holds in gridrun, those starting one takes
// besides, and those kept free for everything else (reading the template's
// time, the terminal, libraries).
inline constexpr size_t kDescriptorsPerSheet = 2;
inline constexpr size_t kDescriptorsToStart = 2;
inline constexpr size_t kDescriptorsSpare = 8;

// How many descriptors this process may still open: the soft open-file
// limit less those open now.  Nothing is known: a large number.
size_t DescriptorRoom();

// The sheets at once, at most WANTED and at least 1, that ROOM free
// descriptors allow.
size_t JobsForDescriptors(size_t wanted, size_t room);

}  // namespace chartkit::gridrun

#endif  // CHARTKIT_GRIDRUN_DESCRIPTOR_BUDGET_H_
