// Finding where a yes-or-no rule changes along a range of whole numbers,
// in as many tries as the range has binary digits.
#ifndef CHARTKIT_COMMON_BISECTION_H_
#define CHARTKIT_COMMON_BISECTION_H_

#include <cstdint>

namespace chartkit {

// Of the whole numbers from PASSING to FAILING (either way round), where
// PASSES(n) holds at PASSING, not at FAILING, and changes once between
// them, the last that passes: the one next to the first that fails.
// PASSES is asked only of numbers strictly between the two.
template <typename Passes>
int64_t LastPassing(int64_t passing, int64_t failing, Passes passes) {
  while (passing - failing > 1 || failing - passing > 1) {
    const int64_t middle = passing + (failing - passing) / 2;
    if (passes(middle)) {
      passing = middle;
    } else {
      failing = middle;
    }
  }
  return passing;
}

}  // namespace chartkit

#endif  // CHARTKIT_COMMON_BISECTION_H_
