# Tests of preview; see CMakeLists.txt for chartkit_test().
