# VT_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer. The flag variables are read when the directory is
# generated, so setting them here reaches targets made before this file too.
option(VT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VT_SANITIZE)
  set(vt_sanitize_flags "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
  string(APPEND CMAKE_C_FLAGS " ${vt_sanitize_flags}")
  string(APPEND CMAKE_CXX_FLAGS " ${vt_sanitize_flags}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${vt_sanitize_flags}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${vt_sanitize_flags}")
endif()
