# The asset table: every file of ui/ brotli-compressed into a generated source
# that is compiled into vt_context.
add_executable(embed_assets app/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI)

file(GLOB_RECURSE vt_ui_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
set(vt_assets_cpp ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${vt_assets_cpp}
  COMMAND embed_assets ${CMAKE_SOURCE_DIR}/ui ${vt_assets_cpp}
  DEPENDS embed_assets ${vt_ui_files}
  COMMENT "Embedding ui/ into the asset table"
  VERBATIM)
target_sources(vt_context PRIVATE ${vt_assets_cpp})
