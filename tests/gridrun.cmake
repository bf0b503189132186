# Tests of gridrun; see CMakeLists.txt for chartkit_test().  Its processes
# are checked with sh scripts as children; the whole chain with the real
# per-chart script, tplfill and kapmake in gridrun_chain_test.sh.
chartkit_test(gridrun_test
  SOURCES gridrun_process_test.cc gridrun_rules_test.cc gridrun_run_test.cc
  LIBS gridrun_lib chartkit_test_support)
target_compile_definitions(gridrun_test PRIVATE
  GRIDRUN_BINARY="$<TARGET_FILE:gridrun>")
add_dependencies(gridrun_test gridrun)

# The whole batch with the real per-chart script, tplfill and kapmake.
add_test(NAME gridrun_chain
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/gridrun_chain_test.sh
          ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:gridplan> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake> $<TARGET_FILE:sheetimage>
          $<TARGET_FILE:gridrun>)

# What "up to date" means, end to end: one row per input of a chart or an
# image, two projects sharing a chart folder, a batch killed while charts
# are written, and a real chain after a VRT member is replaced.  GDAL's
# Python bindings make the sources, so the system's interpreter runs it.
add_test(NAME uptodate
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/uptodate_test.py
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
          $<TARGET_FILE:sheetfetch> $<TARGET_FILE:gridrun>
          $<TARGET_FILE:tplfill> $<TARGET_FILE:kapmake>)
set_tests_properties(uptodate PROPERTIES TIMEOUT 600)

# A plan in shards: the manual's recipes (a plain loop, GNU parallel), a
# failed and a killed shard, the locks, time stamps rounded to the second.
add_test(NAME shards
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/shards_test.py
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
          $<TARGET_FILE:gridrun> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake> $<TARGET_FILE:sheetimage>)
set_tests_properties(shards PROPERTIES TIMEOUT 600)

# The SLURM job-array recipe on a real single-node cluster (munged,
# slurmctld, slurmd started on loopback by the test).  Fails, never skips,
# when the daemons are missing or cannot start.
add_test(NAME slurm
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/slurm_test.py
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
          $<TARGET_FILE:sheetfetch> $<TARGET_FILE:gridrun>
          $<TARGET_FILE:tplfill> $<TARGET_FILE:kapmake>)
set_tests_properties(slurm PROPERTIES TIMEOUT 900)

# gridrun killed with SIGKILL and run again at once, SIGINT during the
# template query, and ulimit -n 64 with --jobs=256, with stub scripts.
add_test(NAME gridrun_kills
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/gridrun_kill_test.sh
          $<TARGET_FILE:gridrun>)
