# Tests of kapmake; see CMakeLists.txt for chartkit_test().  Charts are read
# back with GDAL's BSB driver (through its C API and gdalinfo) and
# positions checked against PROJ's cs2cs.
find_program(GDALINFO gdalinfo REQUIRED)
find_program(GDAL_TRANSLATE gdal_translate REQUIRED)
find_program(RGB2PCT rgb2pct.py rgb2pct REQUIRED)

# A check of KAP files against a chart plotter's rules, for every chart the
# tests make: in-process through ReadKap, and as a program for the example
# chain.
chartkit_test_library(kap_rules SOURCES kap_rules.cc)
add_executable(kap_rules_check kap_rules_main.cc)
target_link_libraries(kap_rules_check PRIVATE kap_rules)
target_compile_options(kap_rules_check PRIVATE ${CHARTKIT_TEST_FLAGS})

chartkit_test_library(kapmake_fixture
  SOURCES kapmake_fixture.cc LIBS kapmake_lib kap_rules GTest::gtest)

# One program for kapmake's library and the built programs it is checked
# through (kapmake, and tplfill reading kapmake's corner positions).
chartkit_test(kapmake_test
  SOURCES gdal_layer_test.cc gdal_session_test.cc kapmake_bsb_test.cc kapmake_corners_test.cc
          kapmake_georef_test.cc kapmake_header_test.cc kapmake_image_test.cc
          kapmake_mask_test.cc
          kapmake_palette_test.cc kapmake_run_test.cc kap_rules_test.cc
          kapmake_records_test.cc kapmake_tplfill_test.cc
          kapmake_finish_test.cc kapmake_local_source_test.cc
  LIBS kapmake_lib kapmake_fixture chartkit_proj chartkit_test_support)
target_compile_definitions(kapmake_test PRIVATE
  KAPMAKE_PROGRAM="$<TARGET_FILE:kapmake>"
  TPLFILL_PROGRAM="$<TARGET_FILE:tplfill>"
  GDALINFO_PROGRAM="${GDALINFO}" CS2CS_PROGRAM="${CS2CS}"
  GDAL_TRANSLATE_PROGRAM="${GDAL_TRANSLATE}" RGB2PCT_PROGRAM="${RGB2PCT}"
  KAPMAKE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  EXAMPLE_TEMPLATE="${PROJECT_SOURCE_DIR}/examples/presque-isle/work/tplfill.hdr")
add_dependencies(kapmake_test kapmake tplfill)
