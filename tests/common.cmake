# Tests of common; see CMakeLists.txt for chartkit_test().

# Temporary folders, file helpers and running a built program, for any
# test (tests/test_support.h).
chartkit_test_library(chartkit_test_support
  SOURCES test_support.cc LIBS GTest::gtest)

chartkit_test(common_test
  SOURCES number_text_test.cc output_file_test.cc tokens_test.cc
  LIBS chartkit_common chartkit_test_support)
