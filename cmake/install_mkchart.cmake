# Installs the per-chart script with the installed header template's path
# written into it, so that a copy of the installed script, put anywhere,
# still finds the template.  Run by `cmake --install` (and by cpack) with
# CHARTKIT_MKCHART_SOURCE (the script), CHARTKIT_DATA_DIR (the data
# folder, relative to the prefix) and CHARTKIT_STAGE_DIR (a folder of the
# build, for the filled script before it is installed) set; the path is worked out at install
# time, so it is the prefix the files really go to (without DESTDIR, which
# only stages them).
set(folder "${CMAKE_INSTALL_PREFIX}/${CHARTKIT_DATA_DIR}")
if(NOT IS_ABSOLUTE "${folder}")
  get_filename_component(folder "${folder}" ABSOLUTE)
endif()
set(template "${folder}/tplfill.hdr")
# Single quotes keep the path as it is for the shell; a quote inside is
# closed, escaped and reopened.
string(REPLACE "'" "'\\''" quoted "${template}")
file(READ "${CHARTKIT_MKCHART_SOURCE}" script)
set(empty "\ninstalled_template=\n")
string(FIND "${script}" "${empty}" at)
if(at LESS 0)
  message(FATAL_ERROR
    "${CHARTKIT_MKCHART_SOURCE} has no line 'installed_template=' to fill")
endif()
string(REPLACE "${empty}" "\ninstalled_template='${quoted}'\n" script
       "${script}")
set(staged "${CHARTKIT_STAGE_DIR}/mkchart.sh")
file(WRITE "${staged}" "${script}")
file(INSTALL "${staged}" DESTINATION "${folder}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
