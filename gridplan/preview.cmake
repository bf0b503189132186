# The layout preview (--preview): an SVG picture and GeoJSON of the sheets,
# projected with the PROJ library.
target_sources(gridplan_lib PRIVATE
  geojson.cc
  preview.cc
  preview_layout.cc
  preview_text.cc
  projection.cc
  svg.cc
)
# PROJ is opened with dlopen when a preview first projects, so a planning
# run does not load it and the libraries it pulls in; the build takes only
# its header and the file name of its shared library from the package.
target_include_directories(gridplan_lib PRIVATE
  $<TARGET_PROPERTY:PROJ::proj,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(gridplan_lib PRIVATE
  CHARTKIT_PROJ_LIBRARY="$<TARGET_SONAME_FILE_NAME:PROJ::proj>")
target_link_libraries(gridplan_lib PRIVATE ${CMAKE_DL_LIBS})
