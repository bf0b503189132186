# Install rules and the Debian package.
#
#   cmake --install BUILD [--prefix PREFIX]
#     PREFIX/bin/gridplan, sheetfetch, tplfill, kapmake, gridrun and chartkit
#     PREFIX/share/man/man1/gridplan.1.gz, sheetfetch.1.gz, tplfill.1.gz,
#       kapmake.1.gz, gridrun.1.gz and chartkit.1.gz, PREFIX/share/man/man7/chartkit.7.gz
#     PREFIX/share/chartkit/tplfill.hdr (the example header template)
#     PREFIX/share/chartkit/mkchart.sh (the per-chart script, for run/bin/,
#       with the installed template's path written into it)
#     PREFIX/share/doc/chartkit/copyright and changelog.gz
#     PREFIX/share/bash-completion/completions/chartkit, and a link to it
#       for each other program
#     PREFIX/share/chartkit/examples/presque-isle (the worked example's
#       project, without build products) and make-imagery.sh, which draws
#       its imagery with PREFIX/lib/chartkit/sheetimage
#   cd BUILD && cpack -G DEB
#     chartkit_VERSION_ARCH.deb holding the same files under /usr
include(GNUInstallDirs)

install(TARGETS gridplan sheetfetch tplfill kapmake gridrun chartkit
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog are installed compressed, as Debian wants
# them: gzip -9n keeps no name or time stamp, so the files are the same
# from build to build.
find_program(CHARTKIT_GZIP gzip REQUIRED)
set(chartkit_compressed)
function(chartkit_compress source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CHARTKIT_GZIP} -9n -c ${source} > ${target}
    DEPENDS ${source}
    VERBATIM)
  set(chartkit_compressed ${chartkit_compressed} ${target} PARENT_SCOPE)
endfunction()
foreach(page gridplan.1 sheetfetch.1 tplfill.1 kapmake.1 gridrun.1 chartkit.1
        chartkit.7)
  chartkit_compress(${PROJECT_SOURCE_DIR}/man/${page}
                    ${CMAKE_BINARY_DIR}/man/${page}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
chartkit_compress(${PROJECT_SOURCE_DIR}/packaging/changelog
                  ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${chartkit_compressed})
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Bash completion: one script for every program, loaded by bash-completion
# under each program's name.
install(FILES ${PROJECT_SOURCE_DIR}/completion/chartkit.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME chartkit)
install(CODE "foreach(name gridplan sheetfetch tplfill kapmake gridrun)
  file(CREATE_LINK chartkit
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/\${name}\"
       SYMBOLIC)
endforeach()")

install(FILES ${PROJECT_SOURCE_DIR}/examples/presque-isle/work/tplfill.hdr
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chartkit)
# The script finds the template beside itself when a project has none, and
# through the path written into it when it is copied elsewhere.
install(CODE "set(CHARTKIT_MKCHART_SOURCE \"${PROJECT_SOURCE_DIR}/kapmake/mkchart.sh\")
set(CHARTKIT_DATA_DIR \"${CMAKE_INSTALL_DATADIR}/chartkit\")
set(CHARTKIT_STAGE_DIR \"${CMAKE_BINARY_DIR}/chartkit-install\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_mkchart.cmake)

# The worked example, runnable from the installed files alone: its project
# (settings, region, template; the run folder's note), the script that
# draws stand-in imagery for it, and the picture maker that script calls.
# sheetimage is an example's helper, not a program of the toolkit, so it
# stays off PATH in the package's private folder.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/presque-isle
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chartkit/examples)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/make-imagery.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chartkit/examples)
install(TARGETS sheetimage RUNTIME DESTINATION lib/chartkit)

set(CPACK_PACKAGE_NAME chartkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The synopsis and the description as the package shows them: a synopsis
# under 80 characters, and description lines that fit a terminal.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "raster nautical charts (BSB/KAP) from aerial photographs and maps")
# CPack puts the synopsis first itself.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "chartkit plans a grid of equal chart sheets over a coastal region, fetches"
  "each sheet's imagery from any raster source GDAL opens (GeoTIFF and VRT"
  "mosaics, XYZ, TMS and WMS tile services, MBTiles), and turns every sheet"
  "into a georeferenced BSB (KAP) chart that chart plotters show."
  "."
  "Programs: chartkit (a project from a box on the map, and the whole"
  "chain in one command), gridplan (the sheet planner), sheetfetch (the"
  "sheet images), tplfill (the chart header), kapmake (the chart) and"
  "gridrun (every sheet of the plan, several at once, with progress and a"
  "summary).")
set(CPACK_PACKAGE_CONTACT
    "chartkit maintainers <maintainers@users.noreply.c-seed-041864da.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The README's recipes for sources of imagery put them together with GDAL's
# command-line tools (gdalbuildvrt, gdal_translate).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gdal-bin)
# The package's dependencies come from the libraries the programs link
# against: dpkg-shlibdeps (from dpkg-dev, helped by file) works them out
# with their versions.  PROJ is opened at run time, so no linker entry shows
# it; cmake/package_depends.cmake names the package that owns its library
# when cpack runs, so configuring asks the package database nothing.
get_target_property(chartkit_proj_location PROJ::proj LOCATION)
file(REAL_PATH "${chartkit_proj_location}" CPACK_CHARTKIT_PROJ_LIBRARY)
find_program(CHARTKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(CHARTKIT_FILE file)
if(CHARTKIT_DPKG_SHLIBDEPS AND CHARTKIT_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_depends.cmake)
include(CPack)
