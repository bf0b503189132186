# Tests of kapmake; see CMakeLists.txt for chartkit_test().  Charts are read
# back with GDAL's BSB driver (through its C API and gdalinfo) and
# positions checked against PROJ's cs2cs.
find_program(GDALINFO gdalinfo REQUIRED)
find_program(CS2CS cs2cs REQUIRED)
find_program(GDAL_TRANSLATE gdal_translate REQUIRED)
find_program(RGB2PCT rgb2pct.py rgb2pct REQUIRED)

chartkit_test_library(kapmake_fixture
  SOURCES kapmake_fixture.cc LIBS kapmake_lib GTest::gtest)

chartkit_test(kapmake_bsb_test
  SOURCES kapmake_bsb_test.cc
  LIBS kapmake_lib kapmake_fixture chartkit_test_support)
target_compile_definitions(kapmake_bsb_test
  PRIVATE GDALINFO_PROGRAM="${GDALINFO}")

chartkit_test(kapmake_georef_test
  SOURCES kapmake_georef_test.cc
  LIBS kapmake_lib kapmake_fixture chartkit_test_support)
target_compile_definitions(kapmake_georef_test PRIVATE
  KAPMAKE_PROGRAM="$<TARGET_FILE:kapmake>" CS2CS_PROGRAM="${CS2CS}")
add_dependencies(kapmake_georef_test kapmake)

chartkit_test(kapmake_run_test
  SOURCES kapmake_run_test.cc
  LIBS kapmake_lib kapmake_fixture chartkit_test_support)
target_compile_definitions(kapmake_run_test PRIVATE
  KAPMAKE_PROGRAM="$<TARGET_FILE:kapmake>" GDALINFO_PROGRAM="${GDALINFO}"
  GDAL_TRANSLATE_PROGRAM="${GDAL_TRANSLATE}" RGB2PCT_PROGRAM="${RGB2PCT}")
add_dependencies(kapmake_run_test kapmake)

chartkit_test(kapmake_corners_test
  SOURCES kapmake_corners_test.cc
  LIBS kapmake_lib kapmake_fixture chartkit_test_support)
target_compile_definitions(kapmake_corners_test PRIVATE
  CS2CS_PROGRAM="${CS2CS}")

chartkit_test(kapmake_header_test
  SOURCES kapmake_header_test.cc
  LIBS kapmake_lib kapmake_fixture chartkit_test_support)
target_compile_definitions(kapmake_header_test PRIVATE
  KAPMAKE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")

chartkit_test(kapmake_palette_test
  SOURCES kapmake_palette_test.cc LIBS kapmake_lib kapmake_fixture)
