include(${CMAKE_CURRENT_LIST_DIR}/sanitize.cmake)

# VT_FUZZ=ON (with clang) builds one libFuzzer program per parser of outside
# input, fuzz/<name>_fuzz.cpp -> <name>_fuzz. The whole build is instrumented
# for coverage and checked by ASan and UBSan, so faults deep in a module count.
option(VT_FUZZ "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VT_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(vt_fuzz_flags "-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
  string(APPEND CMAKE_C_FLAGS " ${vt_fuzz_flags}")
  string(APPEND CMAKE_CXX_FLAGS " ${vt_fuzz_flags}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address,undefined")

  # Target -> the modules it links.
  set(vt_fuzz_targets
      "url:vt_navigation"
      "guard:vt_navigation"
      "runtime_json:vt_supervisor"
      "manifest:vt_update"
      "signature:vt_update"
      "version:vt_update"
      "stamp:vt_update"
      "handover:vt_single_instance,vt_supervisor"
      "assets:vt_context,vt_supervisor")
  add_custom_target(fuzz)
  foreach(entry ${vt_fuzz_targets})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 libs)
    string(REPLACE "," ";" libs ${libs})
    add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
    target_link_libraries(${name}_fuzz PRIVATE ${libs})
    target_include_directories(${name}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz ${name}_fuzz)
  endforeach()
endif()
