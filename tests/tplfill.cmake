# Tests of tplfill; see CMakeLists.txt for chartkit_test().
