# make_icon draws the window icon and the bundle's icon files; its output is
# committed. Run it after changing the drawing:
#   cmake --build <build> --target make_icon && <build>/make_icon <source-root>
# The test below fails when the committed files no longer match the drawing.
find_package(ZLIB)
if(ZLIB_FOUND)
  add_executable(make_icon ${CMAKE_SOURCE_DIR}/app/tools/make_icon.cpp)
  target_link_libraries(make_icon PRIVATE ZLIB::ZLIB)
  add_test(NAME context.icon_files_match_drawing
           COMMAND make_icon --check ${CMAKE_SOURCE_DIR})
  set_tests_properties(context.icon_files_match_drawing PROPERTIES LABELS unit)
else()
  message(STATUS "zlib not found: make_icon and its check are left out")
endif()
