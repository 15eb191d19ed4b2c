# A second build of the program for the end-to-end update tests: the same sources,
# with a local test endpoint and a test key as its build settings. Only the
# settings' folder and main.cpp are compiled again; the rest comes from the
# libraries above. The result, with its exchange helper, lies in
# <build>/update-e2e, where scripts/package.sh can bundle it.
set(VT_UPDATE_E2E_PORT 47931 CACHE STRING "Port of the local update endpoint the update tests serve")

find_program(VT_MINISIGN minisign)
if(NOT VT_MINISIGN)
  message(STATUS "minisign not found: the update end-to-end program is left out")
  return()
endif()

set(vt_e2e_dir ${CMAKE_BINARY_DIR}/update-e2e)
set(vt_e2e_keys ${vt_e2e_dir}/keys)
# The key pair is made once per build folder; the public key is compiled in.
if(NOT EXISTS ${vt_e2e_keys}/test.pub OR NOT EXISTS ${vt_e2e_keys}/test.key)
  file(MAKE_DIRECTORY ${vt_e2e_keys})
  file(REMOVE ${vt_e2e_keys}/test.pub ${vt_e2e_keys}/test.key)
  execute_process(COMMAND ${VT_MINISIGN} -G -W -p ${vt_e2e_keys}/test.pub -s ${vt_e2e_keys}/test.key
                  RESULT_VARIABLE vt_keygen OUTPUT_QUIET ERROR_VARIABLE vt_keygen_err)
  if(NOT vt_keygen EQUAL 0)
    message(FATAL_ERROR "minisign could not make the update test key: ${vt_keygen_err}")
  endif()
endif()
execute_process(COMMAND base64 -w0 ${vt_e2e_keys}/test.pub OUTPUT_VARIABLE vt_e2e_pubkey
                RESULT_VARIABLE vt_b64 OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT vt_b64 EQUAL 0)
  message(FATAL_ERROR "base64 failed on ${vt_e2e_keys}/test.pub")
endif()

# Build settings of the test program, in its own generated folder.
block(SCOPE_FOR VARIABLES)
  set(VT_UPDATE_ENDPOINT "http://127.0.0.1:${VT_UPDATE_E2E_PORT}/latest.json")
  set(VT_UPDATE_PUBKEY "${vt_e2e_pubkey}")
  configure_file(${CMAKE_SOURCE_DIR}/app/src/context/build_settings.h.in
                 ${vt_e2e_dir}/generated/build_settings.h)
endblock()
file(CONFIGURE OUTPUT ${vt_e2e_dir}/version CONTENT "${VT_COMPILED_VERSION}\n")
file(WRITE ${vt_e2e_dir}/update-e2e.json
     "{\"port\": ${VT_UPDATE_E2E_PORT}, \"secretKey\": \"${vt_e2e_keys}/test.key\"}\n")

# The program's own objects for every source of vt_context take precedence, so
# the linker never pulls that library's settings in.
get_target_property(vt_context_sources vt_context SOURCES)
add_executable(vantorel-update-e2e ${CMAKE_SOURCE_DIR}/app/src/main.cpp ${vt_context_sources})
target_include_directories(vantorel-update-e2e BEFORE PRIVATE ${vt_e2e_dir}/generated)
target_link_libraries(vantorel-update-e2e PRIVATE vt_shell)
target_link_options(vantorel-update-e2e PRIVATE LINKER:--as-needed)
set_target_properties(vantorel-update-e2e PROPERTIES OUTPUT_NAME vantorel-shell
                      RUNTIME_OUTPUT_DIRECTORY ${vt_e2e_dir})
add_dependencies(vantorel-update-e2e vantorel vantorel-exchange vantorel_update_module)
# The launcher has no build settings, so the usual one is copied beside it.
add_custom_command(TARGET vantorel-update-e2e POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorel> ${vt_e2e_dir}/vantorel
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorel-exchange> ${vt_e2e_dir}/vantorel-exchange
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorel_update_module> ${vt_e2e_dir}/vantorel-update.so
  VERBATIM)
