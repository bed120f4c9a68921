# orvik_public_headers(<target> <header>...)
#
# The headers of <target> that the layers above it may include, and only
# those. Each gets a one-line forwarding header in a folder of the target's
# own, and that folder is the target's public include directory; the
# target's sources see their whole folder. A front end that includes a
# layer's internal header (the Win32 calls under the file services, the
# deep scan's searchers) does not find it and does not build.
function(orvik_public_headers target)
  set(public ${CMAKE_CURRENT_BINARY_DIR}/public)
  foreach(header IN LISTS ARGN)
    get_filename_component(path ${header} ABSOLUTE)
    get_filename_component(name ${header} NAME)
    file(CONFIGURE OUTPUT ${public}/${name} CONTENT "#include \"${path}\"\n")
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${public}>
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
