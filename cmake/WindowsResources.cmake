# The resources every Windows program of Orvik carries, from one template
# (cmake/windows/): the icon, the version with the program's own name and
# description, and the manifest (common controls 6, per-monitor DPI, paths
# past 260 characters, the UTF-8 code page for every "A" call and the C
# runtime's narrow paths).
#   orvik_windows_resources(TARGET DESCRIPTION [OUT_RC])
# OUT_RC gets the generated .rc, for a test program that is to carry the same.
function(orvik_windows_resources target description)
  set(ORVIK_PROGRAM ${target})
  set(ORVIK_PROGRAM_DESCRIPTION "${description}")
  if(target STREQUAL "orvik")
    set(ORVIK_ASSEMBLY_NAME ${ORVIK_APP_ID})
  else()
    set(ORVIK_ASSEMBLY_NAME ${ORVIK_APP_ID}.${target})
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(ORVIK_PROGRAM_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${ORVIK_PROGRAM_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/assets/orvik.ico;${ORVIK_PROGRAM_MANIFEST}")
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  if(ARGC GREATER 2)
    set(${ARGV2} ${dir}/${target}.rc PARENT_SCOPE)
  endif()
endfunction()
