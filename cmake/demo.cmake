# The demo's sheet image generator, in place of the image fetcher.
add_subdirectory(${PROJECT_SOURCE_DIR}/examples/sheetimage)

# `demo`: builds the programs and runs the whole chain, from the settings to
# finished charts, on a scratch copy of examples/ inside the build tree, so
# the tracked files are never touched.
add_custom_target(demo
  COMMAND sh ${PROJECT_SOURCE_DIR}/examples/demo.sh
          ${PROJECT_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/demo-run
          $<TARGET_FILE:gridplan> $<TARGET_FILE:tplfill>
          $<TARGET_FILE:kapmake> $<TARGET_FILE:sheetimage>
          ${PROJECT_SOURCE_DIR}/kapmake/mkchart.sh
  DEPENDS gridplan tplfill kapmake sheetimage
  USES_TERMINAL
  VERBATIM)
