# Damaged and hostile input files run through both built programs; see
# CMakeLists.txt for chartkit_test().
chartkit_test(hostile_test
  SOURCES hostile_test.cc
  LIBS chartkit_test_support)
target_compile_definitions(hostile_test PRIVATE
  GRIDPLAN_BINARY="$<TARGET_FILE:gridplan>"
  TPLFILL_BINARY="$<TARGET_FILE:tplfill>")
add_dependencies(hostile_test gridplan tplfill)

chartkit_test(hardening_test
  SOURCES hardening_test.cc
  LIBS chartkit_common chartkit_test_support)
