# Tests of tplfill; see CMakeLists.txt for chartkit_test().
chartkit_test(tplfill_position_test
  SOURCES position_test.cc LIBS tplfill_lib)
chartkit_test(tplfill_header_fields_test
  SOURCES header_fields_test.cc LIBS tplfill_lib)
chartkit_test(tplfill_expand_test
  SOURCES expand_test.cc LIBS tplfill_lib)
chartkit_test(tplfill_run_test
  SOURCES tplfill_run_test.cc LIBS tplfill_lib chartkit_test_support)

chartkit_test(tplfill_e2e_test
  SOURCES tplfill_e2e_test.cc LIBS chartkit_test_support)
target_compile_definitions(tplfill_e2e_test PRIVATE
  TPLFILL_PROGRAM="$<TARGET_FILE:tplfill>"
  TPLFILL_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/tplfill")
add_dependencies(tplfill_e2e_test tplfill)
