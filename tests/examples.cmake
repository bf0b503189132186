# Tests of the worked example, the install rules and the Debian package;
# see CMakeLists.txt for chartkit_test().  They are shell scripts that run
# the built programs, cmake --install and cpack in temporary folders.

# The demo chain on a scratch copy of examples/, checked against fixtures.
add_test(NAME example_chain
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/example_chain_test.sh
          ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/example
          $<TARGET_FILE:gridplan> $<TARGET_FILE:tplfill>)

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
