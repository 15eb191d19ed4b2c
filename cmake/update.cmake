# The exchange helper that the privileged bundle replacement runs, and the
# bundle target. The helper lands beside the program, where the install looks.
add_executable(vantorel-exchange app/tools/vt_exchange.cpp)
target_link_libraries(vantorel-exchange PRIVATE vt_install)
set_target_properties(vantorel-exchange PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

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
