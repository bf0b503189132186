# Read by cpack (CPACK_PROJECT_CONFIG_FILE) when it makes a package: sets
# the Debian package's Depends.  With dpkg-shlibdeps the linked libraries
# are found by it and only PROJ, which is opened at run time, is named
# here; without it every runtime library is named (GDAL by the name Debian
# 12 gives its package).  PROJ's package is the
# one that owns CPACK_CHARTKIT_PROJ_LIBRARY, asked of dpkg-query here rather
# than at configure time.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND dpkg-query -S "${CPACK_CHARTKIT_PROJ_LIBRARY}"
                  OUTPUT_VARIABLE chartkit_proj_owner
                  RESULT_VARIABLE chartkit_proj_query ERROR_QUIET)
  if(chartkit_proj_query EQUAL 0 AND chartkit_proj_owner MATCHES "^([^:, ]+)")
    set(chartkit_proj_package ${CMAKE_MATCH_1})
  else()
    set(chartkit_proj_package libproj25)
  endif()
  if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${chartkit_proj_package}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6, libgcc-s1, libgdal32, ${chartkit_proj_package}, libstdc++6")
  endif()
endif()
