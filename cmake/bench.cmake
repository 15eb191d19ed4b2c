# Benchmarks under bench/: built only with -DVT_BENCH=ON, never part of ctest.
option(VT_BENCH "Build the benchmark programs under bench/" OFF)

if(VT_BENCH)
  find_package(benchmark REQUIRED)

  # The start page, embedded in the reference program as the product embeds it.
  set(vt_bench_page_header ${CMAKE_BINARY_DIR}/generated/bench_start_page.h)
  add_custom_command(
    OUTPUT ${vt_bench_page_header}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/ui/index.html -DOUT=${vt_bench_page_header}
            -P ${CMAKE_SOURCE_DIR}/bench/embed_page.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/ui/index.html ${CMAKE_SOURCE_DIR}/bench/embed_page.cmake
    VERBATIM)

  add_executable(bench_reference bench/reference.cpp ${vt_bench_page_header})
  target_include_directories(bench_reference PRIVATE ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(bench_reference PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)

  # Preloaded into the WebKit candidates to log when each page finishes loading.
  # It links no WebKit itself: preloaded into Vantorel's launcher, it must not
  # load WebKit there; its calls are bound in the program that has it.
  add_library(bench_load_probe SHARED bench/load_probe.cpp)
  target_include_directories(bench_load_probe PRIVATE
    $<TARGET_PROPERTY:PkgConfig::WEBKIT,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(bench_load_probe PRIVATE
    $<TARGET_PROPERTY:PkgConfig::WEBKIT,INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(bench_load_probe PRIVATE ${CMAKE_DL_LIBS})

  add_executable(bench_exec_floor bench/exec_floor.cpp)
  target_link_libraries(bench_exec_floor PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)

  add_executable(bench_guard bench/guard_bench.cpp)
  target_link_libraries(bench_guard PRIVATE vt_navigation vt_supervisor benchmark::benchmark)

  add_custom_target(bench_programs DEPENDS vantorel bench_reference bench_load_probe bench_guard
                    bench_exec_floor)
endif()
