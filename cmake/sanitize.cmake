# VT_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer. The flag variables are read when the directory is
# generated, so setting them here reaches targets made before this file too.
option(VT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VT_SANITIZE)
  set(vt_sanitize_flags "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
  # GCC warns of uninitialised reads that the sanitizers' instrumentation
  # makes up (std::regex, std::function); clang does not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND vt_sanitize_flags " -Wno-maybe-uninitialized")
  endif()
  string(APPEND CMAKE_C_FLAGS " ${vt_sanitize_flags}")
  string(APPEND CMAKE_CXX_FLAGS " ${vt_sanitize_flags}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${vt_sanitize_flags}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${vt_sanitize_flags}")
endif()

# `unit_tests` builds every unit test program and nothing else, for a
# sanitizer build that runs only `ctest -L unit`.
function(vt_add_unit_tests_target)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER targets INCLUDE REGEX "_tests$")
  # Programs that unit-labelled tests run directly.
  if(TARGET make_icon)
    list(APPEND targets make_icon)
  endif()
  add_custom_target(unit_tests)
  if(targets)
    add_dependencies(unit_tests ${targets})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vt_add_unit_tests_target)
