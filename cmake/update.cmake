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

# The updater and the relaunch with libcurl, libsodium, libarchive and libplist,
# loaded by the window program only when an update check runs. Its copies of
# the project's libraries stay private to it.
add_library(vantorel_update_module MODULE ${CMAKE_SOURCE_DIR}/app/src/update_module/update_module.cpp)
target_link_libraries(vantorel_update_module PRIVATE vt_update vt_install)
target_link_options(vantorel_update_module PRIVATE LINKER:--exclude-libs,ALL)
set_target_properties(vantorel_update_module PROPERTIES
  PREFIX "" OUTPUT_NAME vantorel-update
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden)
add_dependencies(vantorel_update_module vt_build_id)

# The same module as another build has it, for the tests that put another
# build's module in place.
add_library(vantorel_update_module_other MODULE
            ${CMAKE_SOURCE_DIR}/app/src/update_module/update_module.cpp)
target_include_directories(vantorel_update_module_other BEFORE PRIVATE
                           ${VT_OTHER_BUILD_DIR}/generated)
target_link_libraries(vantorel_update_module_other PRIVATE vt_update vt_install)
target_link_options(vantorel_update_module_other PRIVATE LINKER:--exclude-libs,ALL)
set_target_properties(vantorel_update_module_other PROPERTIES
  PREFIX "" OUTPUT_NAME vantorel-update
  LIBRARY_OUTPUT_DIRECTORY ${VT_OTHER_BUILD_DIR}
  CXX_VISIBILITY_PRESET hidden)

# `cmake --build <dir> --target bundle` makes <dir>/dist/Vantorel.app.
add_custom_target(bundle
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/package.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/dist
          ${PROJECT_VERSION}
  COMMENT "Packaging Vantorel.app"
  VERBATIM)

# The install tests run the real helper; their target is made after this file.
function(vt_wire_install_tests)
  add_dependencies(bundle vantorel vantorel-exchange vantorel_update_module)
  if(TARGET shell_tests)
    add_dependencies(shell_tests vantorel_update_module vantorel_update_module_other)
    target_compile_definitions(shell_tests PRIVATE VT_OTHER_BUILD_DIR="${VT_OTHER_BUILD_DIR}")
  endif()
  if(TARGET install_tests)
    add_dependencies(install_tests vantorel-exchange)
    target_compile_definitions(install_tests PRIVATE
      VT_EXCHANGE_HELPER="$<TARGET_FILE:vantorel-exchange>")
  endif()
endfunction()
cmake_language(DEFER CALL vt_wire_install_tests)

# Runs the real event loop and asks for a restart at a chosen moment of the
# exit; run by tests/e2e/update_relaunch.test.mjs.
add_executable(relaunch_check ${CMAKE_SOURCE_DIR}/tests/e2e/fixtures/relaunch/relaunch_check.cpp)
target_link_libraries(relaunch_check PRIVATE vt_shell)
