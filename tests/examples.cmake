# Tests of examples; see CMakeLists.txt for chartkit_test().
