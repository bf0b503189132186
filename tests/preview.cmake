# Tests of the preview; see CMakeLists.txt for chartkit_test().
# The picture is read back with expat and rendered with rsvg-convert into a
# PNG read with libpng; the GeoJSON is read with nlohmann-json and its
# corners compared with PROJ's cs2cs.
find_package(EXPAT REQUIRED)
find_package(PNG REQUIRED)
find_package(nlohmann_json REQUIRED CONFIG)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

chartkit_test_library(chartkit_preview_xml
  SOURCES preview_xml.cc LIBS EXPAT::EXPAT)
chartkit_test_library(chartkit_preview_test_input
  SOURCES preview_test_input.cc LIBS gridplan_preview)

# One program for the preview library and the built planner's preview.
chartkit_test(preview_test
  SOURCES preview_antimeridian_test.cc preview_geojson_test.cc
          preview_layout_test.cc preview_render_test.cc preview_run_test.cc
          preview_svg_test.cc preview_text_test.cc
  LIBS gridplan_preview chartkit_preview_xml chartkit_preview_test_input
       chartkit_gridplan_fixture chartkit_test_support PNG::PNG
       nlohmann_json::nlohmann_json)
target_compile_definitions(preview_test PRIVATE
  RSVG_CONVERT="${RSVG_CONVERT}" CS2CS="${CS2CS}")

# The GeoJSON of the built program read back with Python's json module and
# GDAL's OGR (python3-gdal), corners checked with cs2cs.  The bindings are
# installed for the system's interpreter, which another python3 earlier on
# PATH may not see.
find_program(CHARTKIT_GDAL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH
             REQUIRED)
add_test(NAME preview_gdal
  COMMAND ${CHARTKIT_GDAL_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/preview_gdal_test.py
          $<TARGET_FILE:gridplan>)
