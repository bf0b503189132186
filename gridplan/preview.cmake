# The layout preview (--preview): an SVG picture and GeoJSON of the sheets,
# projected with the PROJ library.
find_package(PROJ REQUIRED CONFIG)
target_sources(gridplan_lib PRIVATE
  geojson.cc
  preview.cc
  preview_layout.cc
  preview_text.cc
  projection.cc
  svg.cc
)
target_link_libraries(gridplan_lib PRIVATE PROJ::proj)
