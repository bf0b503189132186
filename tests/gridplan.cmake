# Tests of gridplan; see CMakeLists.txt for chartkit_test().

chartkit_test(gridplan_test
  SOURCES grid_test.cc outputs_test.cc region_test.cc settings_test.cc
          sheet_name_test.cc
  LIBS gridplan_lib chartkit_test_support)

# Runs the built program; its path is compiled in.
chartkit_test(gridplan_run_test
  SOURCES gridplan_run_test.cc
  LIBS chartkit_test_support)
target_compile_definitions(gridplan_run_test
  PRIVATE GRIDPLAN_BINARY="$<TARGET_FILE:gridplan>")
add_dependencies(gridplan_run_test gridplan)
