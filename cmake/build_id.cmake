# The build identity that the window program, the update module and the
# web-process extension carry: a process works only with a module or extension
# of its own build, whatever an update has put at their paths meanwhile.
file(GLOB_RECURSE vt_build_id_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/src/*)
set(VT_BUILD_ID_HEADER ${CMAKE_BINARY_DIR}/generated/build_id.h)
add_custom_command(OUTPUT ${VT_BUILD_ID_HEADER}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${VT_BUILD_ID_HEADER}
          -P ${CMAKE_SOURCE_DIR}/cmake/write_build_id.cmake
  DEPENDS ${vt_build_id_inputs} ${CMAKE_SOURCE_DIR}/cmake/write_build_id.cmake
  COMMENT "Build identity"
  VERBATIM)
add_custom_target(vt_build_id DEPENDS ${VT_BUILD_ID_HEADER})
add_dependencies(vt_shell vt_build_id)

# Another build's identity, for the tests that put another build's module or
# extension in place.
set(VT_OTHER_BUILD_DIR ${CMAKE_BINARY_DIR}/other-build)
file(CONFIGURE OUTPUT ${VT_OTHER_BUILD_DIR}/generated/build_id.h
     CONTENT "#pragma once\n\n#define VT_BUILD_ID \"another-build\"\n")
