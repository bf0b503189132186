# Tests of sheetfetch; see CMakeLists.txt for chartkit_test().
chartkit_test(sheetfetch_test
  SOURCES sheetfetch_test.cc sheetfetch_coverage_test.cc
          sheetfetch_service_test.cc sheetfetch_tiles_test.cc
  LIBS sheetfetch_lib chartkit_test_support)

# The built program on a GeoTIFF mosaic, XYZ tiles served by a local HTTP
# server, and an MBTiles file, each through the whole chain (gridplan,
# sheetfetch, the batch script with tplfill and kapmake) with the charts
# checked by check_charts.py.  The sources are made with GDAL's Python
# bindings, so the system's interpreter runs it (CHARTKIT_GDAL_PYTHON,
# preview.cmake).
add_test(NAME sheetfetch_chain
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/sheetfetch_chain_test.py
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
          $<TARGET_FILE:sheetfetch> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake>)
set_tests_properties(sheetfetch_chain PROPERTIES TIMEOUT 900)

# A chart resampled once, straight from the source its sheet image was cut
# from, against the chart from the image: placed alike (check_charts.py),
# truer to fine detail against GDAL's own full-colour warp of the source,
# the same fill over a hole in the source, and the image used where the
# source cannot be (no sidecar, the source missing or changed since the
# fetch, a tile service on 127.0.0.1, which kapmake must not ask, an image
# at the imagery's edge without its margin).
add_test(NAME onestep_chain
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/onestep_chain_test.py
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
          $<TARGET_FILE:sheetfetch> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake>)
set_tests_properties(onestep_chain PROPERTIES TIMEOUT 300)

# Charts of a 3 x 3 block that fit together in a plotter: the margin of
# real imagery past every sheet, the outlines overlapping at every seam,
# and the titles, scales and editions, read back with GDAL's Python
# bindings from charts the whole chain made.
add_test(NAME seam_chain
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/seam_chain_test.py
          ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
          $<TARGET_FILE:sheetfetch> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake> $<TARGET_FILE:gridrun>
          $<TARGET_FILE:kap_rules_check>)
set_tests_properties(seam_chain PROPERTIES TIMEOUT 600)

# Many jobs at once and kills at random moments (sheetfetch_kill_test.py):
# 16 sheets at 16 jobs against 1 job, and 6 SIGKILLs and 6 SIGTERMs with
# the renames slowed down by strace.  The issue-sized run (64 sheets at 32
# jobs, 20 kills of each kind) is the same script without the numbers.
add_test(NAME sheetfetch_kills
  COMMAND ${CHARTKIT_GDAL_PYTHON}
          ${CMAKE_CURRENT_SOURCE_DIR}/sheetfetch_kill_test.py
          $<TARGET_FILE:sheetfetch> 16 16 6)
set_tests_properties(sheetfetch_kills PROPERTIES TIMEOUT 900)

# A coast: NODATA over the sea in a GeoTIFF and as empty tiles (204, 404,
# a transparent PNG) from a local server, charted by gridrun; and tile
# servers that never answer, fail now and then, send broken tiles, or
# mend after serving bad ones, and a world-wide one read across longitude
# 180.  Two parts, so that each stays short.
foreach(part coast servers)
  add_test(NAME sheetfetch_${part}
    COMMAND ${CHARTKIT_GDAL_PYTHON}
            ${CMAKE_CURRENT_SOURCE_DIR}/sheetfetch_coast_test.py ${part}
            ${PROJECT_SOURCE_DIR} $<TARGET_FILE:gridplan>
            $<TARGET_FILE:sheetfetch> $<TARGET_FILE:tplfill>
            $<TARGET_FILE:kapmake> $<TARGET_FILE:gridrun>)
  set_tests_properties(sheetfetch_${part} PROPERTIES TIMEOUT 300)
endforeach()
