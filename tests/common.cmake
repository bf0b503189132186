# Tests of common; see CMakeLists.txt for chartkit_test().
