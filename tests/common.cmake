# Tests of common; see CMakeLists.txt for chartkit_test().

# Temporary folders, file helpers and running a built program, for any
# test (tests/test_support.h).
add_library(chartkit_test_support STATIC test_support.cc)
target_include_directories(chartkit_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(chartkit_test_support PUBLIC GTest::gtest)

chartkit_test(common_test
  SOURCES number_text_test.cc output_file_test.cc tokens_test.cc
  LIBS chartkit_common chartkit_test_support)
