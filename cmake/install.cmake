# Install rules and the Debian package.
#
#   cmake --install BUILD [--prefix PREFIX]
#     PREFIX/bin/gridplan, PREFIX/bin/tplfill, PREFIX/bin/kapmake
#     PREFIX/share/man/man1/gridplan.1, tplfill.1 and kapmake.1
#     PREFIX/share/chartkit/tplfill.hdr (the example header template)
#     PREFIX/share/chartkit/mkchart.sh (the per-chart script, for run/bin/)
#   cd BUILD && cpack -G DEB
#     chartkit_VERSION_ARCH.deb holding the same files under /usr
include(GNUInstallDirs)

install(TARGETS gridplan tplfill kapmake
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/gridplan.1
              ${PROJECT_SOURCE_DIR}/man/tplfill.1
              ${PROJECT_SOURCE_DIR}/man/kapmake.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/examples/presque-isle/work/tplfill.hdr
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chartkit)
# The script finds the template beside itself when a project has none.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/kapmake/mkchart.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chartkit)

set(CPACK_PACKAGE_NAME chartkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "chart sheet planner, chart header filler and BSB (KAP) chart maker")
set(CPACK_PACKAGE_DESCRIPTION
    "gridplan lays a grid of equal chart sheets over a region and writes a\
 tile list and a batch script that calls a per-chart script once per sheet.\
 tplfill fills a raster chart's text header from a template, two positions\
 and the chart type.  kapmake writes a sheet's corner positions and turns\
 a sheet image into a georeferenced BSB (KAP) chart.")
set(CPACK_PACKAGE_CONTACT "chartkit maintainers <chartkit@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's dependencies come from the libraries the programs link
# against.  dpkg-shlibdeps (from dpkg-dev, helped by file) works them out
# with their versions; without it they are declared here by name.  PROJ is
# opened at run time by the planner's preview, so no linker entry shows it:
# its package is named here, found from the library file it owns.  kapmake
# links GDAL, whose package is found the same way for the fallback.
find_package(PROJ REQUIRED CONFIG)
find_package(GDAL REQUIRED CONFIG)

# Sets VARIABLE to the Debian package that owns the file of library TARGET,
# or to FALLBACK when dpkg cannot tell.
function(chartkit_owning_package variable target fallback)
  get_target_property(location ${target} LOCATION)
  file(REAL_PATH "${location}" location)
  execute_process(COMMAND dpkg-query -S "${location}"
                  OUTPUT_VARIABLE owner RESULT_VARIABLE query ERROR_QUIET)
  if(query EQUAL 0 AND owner MATCHES "^([^:, ]+)")
    set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${variable} ${fallback} PARENT_SCOPE)
  endif()
endfunction()
chartkit_owning_package(chartkit_proj_package PROJ::proj libproj25)
chartkit_owning_package(chartkit_gdal_package GDAL::GDAL libgdal32)

find_program(CHARTKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(CHARTKIT_FILE file)
if(CHARTKIT_DPKG_SHLIBDEPS AND CHARTKIT_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${chartkit_proj_package}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libgcc-s1, ${chartkit_gdal_package}, ${chartkit_proj_package}, libstdc++6")
endif()
include(CPack)
