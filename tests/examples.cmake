# Tests of the worked example, the install rules and the Debian package;
# see CMakeLists.txt for chartkit_test().  They are shell scripts that run
# the built programs, cmake --install and cpack in temporary folders.

# The demo chain on a scratch copy of examples/, checked against fixtures
# and its charts through gdalinfo and cs2cs.
add_test(NAME example_chain
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/example_chain_test.sh
          ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/example
          $<TARGET_FILE:gridplan> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake> $<TARGET_FILE:sheetimage>)

# The per-chart script: its chart folder and each way a sheet can fail,
# under dash, the plainest POSIX shell at hand (sh when there is none).
find_program(CHARTKIT_PLAIN_SH NAMES dash sh REQUIRED)
add_test(NAME mkchart_script
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/mkchart_test.sh
          ${PROJECT_SOURCE_DIR} ${CHARTKIT_PLAIN_SH}
          $<TARGET_FILE:gridplan> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake> $<TARGET_FILE:sheetimage>)

# cmake --install into a temporary prefix: the files and the manual pages.
add_test(NAME install_tree
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh
          ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})

# cpack -G DEB from the build folder: the package's files and dependencies.
add_test(NAME debian_package
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${PROJECT_BINARY_DIR})

# The demo's sheet image generator.
chartkit_test(sheetimage_test
  SOURCES sheetimage_test.cc LIBS sheetimage_lib chartkit_test_support)
