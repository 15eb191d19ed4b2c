# The exchange helper that the privileged bundle replacement runs, and the
# bundle target. The helper lands beside the program, where the install looks.
add_executable(vantorel-exchange app/tools/vt_exchange.cpp)
target_link_libraries(vantorel-exchange PRIVATE vt_install)
set_target_properties(vantorel-exchange PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The version compiled into the program, for scripts/package.sh: <build>/version.
file(STRINGS ${CMAKE_SOURCE_DIR}/app/src/core/identity.h vt_version_line
     REGEX "kVersion = \"[^\"]*\"")
string(REGEX MATCH "\"([^\"]*)\"" vt_version_quoted "${vt_version_line}")
set(VT_COMPILED_VERSION "${CMAKE_MATCH_1}")
if(NOT VT_COMPILED_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "app/src/core/identity.h says version '${VT_COMPILED_VERSION}', "
                      "CMakeLists.txt '${PROJECT_VERSION}': make them agree")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version CONTENT "${VT_COMPILED_VERSION}\n")

# `cmake --build <dir> --target bundle` makes <dir>/dist/Vantorel.app.
add_custom_target(bundle
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/package.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/dist
          ${PROJECT_VERSION}
  COMMENT "Packaging Vantorel.app"
  VERBATIM)

# The install tests run the real helper; their target is made after this file.
function(vt_wire_install_tests)
  add_dependencies(bundle vantorel vantorel-exchange)
  if(TARGET install_tests)
    add_dependencies(install_tests vantorel-exchange)
    target_compile_definitions(install_tests PRIVATE
      VT_EXCHANGE_HELPER="$<TARGET_FILE:vantorel-exchange>")
  endif()
endfunction()
cmake_language(DEFER CALL vt_wire_install_tests)
