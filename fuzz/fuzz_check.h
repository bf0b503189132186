// The fuzz targets' one way to report a broken property: name it on
// standard error and abort, so that libFuzzer keeps the input as a crash.
#ifndef CHARTKIT_FUZZ_FUZZ_CHECK_H_
#define CHARTKIT_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

#endif  // CHARTKIT_FUZZ_FUZZ_CHECK_H_
