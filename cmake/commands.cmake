# The web-process extension that carries page command calls to the window,
# stamped with the calling document's URL. It is loaded from "webext" beside
# the program.
pkg_check_modules(WEBEXT REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)

add_library(vantorel_webext MODULE ${CMAKE_SOURCE_DIR}/app/src/shell/webext/invoke_extension.cpp)
target_include_directories(vantorel_webext PRIVATE ${CMAKE_SOURCE_DIR}/app/src
                           ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(vantorel_webext PRIVATE PkgConfig::WEBEXT)
set_target_properties(vantorel_webext PROPERTIES
  OUTPUT_NAME vantorel-invoke
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/webext
  CXX_VISIBILITY_PRESET hidden)
add_dependencies(vantorel_webext vt_build_id)
add_dependencies(vt_shell vantorel_webext)

# The same extension as another build has it, for the test that puts another
# build's extension in place.
add_library(vantorel_webext_other MODULE ${CMAKE_SOURCE_DIR}/app/src/shell/webext/invoke_extension.cpp)
target_include_directories(vantorel_webext_other PRIVATE ${VT_OTHER_BUILD_DIR}/generated
                           ${CMAKE_SOURCE_DIR}/app/src)
target_link_libraries(vantorel_webext_other PRIVATE PkgConfig::WEBEXT)
set_target_properties(vantorel_webext_other PROPERTIES
  OUTPUT_NAME vantorel-invoke
  LIBRARY_OUTPUT_DIRECTORY ${VT_OTHER_BUILD_DIR}/webext
  CXX_VISIBILITY_PRESET hidden)

# Opens the start page with the channel and reports what its calls got; run by
# tests/e2e/commands.test.mjs.
add_executable(commands_window_check ${CMAKE_SOURCE_DIR}/tests/e2e/fixtures/commands/window_check.cpp)
target_link_libraries(commands_window_check PRIVATE vt_shell)
add_dependencies(commands_window_check vantorel_webext_other)
