# Tests of gridplan; see CMakeLists.txt for chartkit_test().
