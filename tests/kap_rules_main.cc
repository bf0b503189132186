// kap_rules_check FILE...: prints each fault of each KAP file against a
// chart plotter's rules (tests/kap_rules.h) as "FAIL: ..." and exits with
// status 1 when there is any.
#include <cstdio>
#include <string>

#include "tests/kap_rules.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::string& fault :
         chartkit::test::KapFileRuleFaults(argv[i])) {
      std::printf("FAIL: %s\n", fault.c_str());
      status = 1;
    }
  }
  return status;
}
