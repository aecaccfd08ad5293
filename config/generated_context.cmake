# The generated configuration: config/app.json, the page's files and the shell's bridge script
# become one C++ source with generated_context() (the Brotli-compressed asset table and the
# hash lists of the pages' policies, computed here at build time).
#
# The page is the build output of ui/ (config/page.cmake): MIRVAK_UI_DIR, MIRVAK_PAGE_STAMP.
include(${CMAKE_SOURCE_DIR}/config/page.cmake)

add_executable(generate_context ${CMAKE_SOURCE_DIR}/config/generator/generate_context.cpp)
target_compile_options(generate_context PRIVATE ${MIRVAK_WARNINGS})
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(generate_context PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBCRYPTO
                      PkgConfig::BROTLIENC PkgConfig::LIBPNG)

set(MIRVAK_GENERATED_CONTEXT ${CMAKE_BINARY_DIR}/generated/generated_context.cpp)
add_custom_command(
  OUTPUT ${MIRVAK_GENERATED_CONTEXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  # A sanitizer build of the generator must not fail the build over OpenSSL's process-wide state.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:generate_context>
          ${CMAKE_SOURCE_DIR}/config/app.json ${MIRVAK_UI_DIR}
          ${CMAKE_SOURCE_DIR}/src/shell/bridge.js ${MIRVAK_GENERATED_CONTEXT}
  DEPENDS generate_context ${CMAKE_SOURCE_DIR}/config/app.json
          ${CMAKE_SOURCE_DIR}/config/icons/32x32.png
          ${CMAKE_SOURCE_DIR}/src/shell/bridge.js ${MIRVAK_PAGE_STAMP}
  COMMENT "Generating the application configuration"
  VERBATIM)
target_sources(mirvak_shell PRIVATE ${MIRVAK_GENERATED_CONTEXT})
