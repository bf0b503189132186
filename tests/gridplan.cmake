# Tests of gridplan; see CMakeLists.txt for chartkit_test().

chartkit_test(gridplan_test
  SOURCES grid_test.cc outputs_test.cc region_test.cc settings_test.cc
          sheet_name_test.cc plan_checks_test.cc
  LIBS gridplan_lib chartkit_test_support)

# The folder layout for running the built program; its path is compiled in.
chartkit_test_library(chartkit_gridplan_fixture
  SOURCES gridplan_fixture.cc LIBS chartkit_test_support)
target_compile_definitions(chartkit_gridplan_fixture
  PRIVATE GRIDPLAN_BINARY="$<TARGET_FILE:gridplan>")
add_dependencies(chartkit_gridplan_fixture gridplan)

chartkit_test(gridplan_run_test
  SOURCES gridplan_run_test.cc
  LIBS chartkit_gridplan_fixture)
