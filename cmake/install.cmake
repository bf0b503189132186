# Install rules and the Debian package.
#
#   cmake --install BUILD [--prefix PREFIX]
#     PREFIX/bin/gridplan, PREFIX/bin/tplfill
#     PREFIX/share/man/man1/gridplan.1, PREFIX/share/man/man1/tplfill.1
#     PREFIX/share/chartkit/tplfill.hdr (the example header template)
#   cd BUILD && cpack -G DEB
#     chartkit_VERSION_ARCH.deb holding the same files under /usr
include(GNUInstallDirs)

install(TARGETS gridplan tplfill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/gridplan.1
              ${PROJECT_SOURCE_DIR}/man/tplfill.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
          ${PROJECT_SOURCE_DIR}/examples/presque-isle/work/usq573046640/tplfill.hdr
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chartkit)

set(CPACK_PACKAGE_NAME chartkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "chart sheet planner and chart header filler")
set(CPACK_PACKAGE_DESCRIPTION
    "gridplan lays a grid of equal chart sheets over a region and writes a\
 tile list and a batch script that calls a per-chart script once per sheet.\
 tplfill fills a raster chart's text header from a template, two positions\
 and the chart type.")
set(CPACK_PACKAGE_CONTACT "chartkit maintainers <chartkit@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's dependencies come from the libraries the programs link
# against.  dpkg-shlibdeps (from dpkg-dev, helped by file) works them out
# with their versions; without it they are declared here by name.  PROJ is
# opened at run time by the planner's preview, so no linker entry shows it:
# its package is named here, found from the library file it owns.
find_package(PROJ REQUIRED CONFIG)
get_target_property(chartkit_proj_location PROJ::proj LOCATION)
file(REAL_PATH "${chartkit_proj_location}" chartkit_proj_location)
execute_process(COMMAND dpkg-query -S "${chartkit_proj_location}"
                OUTPUT_VARIABLE chartkit_proj_owner
                RESULT_VARIABLE chartkit_proj_query ERROR_QUIET)
if(chartkit_proj_query EQUAL 0 AND chartkit_proj_owner MATCHES "^([^:, ]+)")
  set(chartkit_proj_package ${CMAKE_MATCH_1})
else()
  set(chartkit_proj_package libproj25)
endif()
find_program(CHARTKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(CHARTKIT_FILE file)
if(CHARTKIT_DPKG_SHLIBDEPS AND CHARTKIT_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${chartkit_proj_package}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libgcc-s1, ${chartkit_proj_package}, libstdc++6")
endif()
include(CPack)
