# The generated configuration: config/app.json, the page's files and the shell's bridge script
# become one C++ source with generated_context() (the asset table and the security policy with
# the hashes of the inline scripts, computed here at build time).
#
# The page comes from ui/dist once the web interface is built there, else from ui/static.
file(GLOB MIRVAK_UI_DIST_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/dist/index.html)
if(MIRVAK_UI_DIST_PAGE)
  set(MIRVAK_UI_DIR ${CMAKE_SOURCE_DIR}/ui/dist)
else()
  set(MIRVAK_UI_DIR ${CMAKE_SOURCE_DIR}/ui/static)
endif()
message(STATUS "Embedded page: ${MIRVAK_UI_DIR}")

add_executable(generate_context ${CMAKE_SOURCE_DIR}/config/generator/generate_context.cpp)
target_compile_options(generate_context PRIVATE ${MIRVAK_WARNINGS})
target_link_libraries(generate_context PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBCRYPTO)

file(GLOB_RECURSE MIRVAK_UI_FILES CONFIGURE_DEPENDS ${MIRVAK_UI_DIR}/*)
set(MIRVAK_GENERATED_CONTEXT ${CMAKE_BINARY_DIR}/generated/generated_context.cpp)
add_custom_command(
  OUTPUT ${MIRVAK_GENERATED_CONTEXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  # A sanitizer build of the generator must not fail the build over OpenSSL's process-wide state.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:generate_context>
          ${CMAKE_SOURCE_DIR}/config/app.json ${MIRVAK_UI_DIR}
          ${CMAKE_SOURCE_DIR}/src/shell/bridge.js ${MIRVAK_GENERATED_CONTEXT}
  DEPENDS generate_context ${CMAKE_SOURCE_DIR}/config/app.json
          ${CMAKE_SOURCE_DIR}/src/shell/bridge.js ${MIRVAK_UI_FILES}
  COMMENT "Generating the application configuration"
  VERBATIM)
target_sources(mirvak_shell PRIVATE ${MIRVAK_GENERATED_CONTEXT})
