# Small X11 programs the end-to-end tests run beside the program under test:
# the window lister the lookups use, the close-button stand-in, and a client
# that makes windows come and go.
find_package(X11 REQUIRED)

function(vt_e2e_x_tool target source output)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE X11::X11)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/e2e-tools)
endfunction()

vt_e2e_x_tool(e2e_x_windows ${CMAKE_SOURCE_DIR}/tests/e2e/lib/x_windows.c x_windows)
vt_e2e_x_tool(e2e_wm_close ${CMAKE_SOURCE_DIR}/tests/e2e/lib/wm_close.c wm_close)
vt_e2e_x_tool(e2e_x_churn ${CMAKE_SOURCE_DIR}/tests/e2e/fixtures/windows/x_churn.c x_churn)
