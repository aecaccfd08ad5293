# The generated configuration: config/app.json, the page's files and the shell's bridge script
# become one C++ source with generated_context() (the Brotli-compressed asset table and the
# hash lists of the pages' policies, computed here at build time).
#
# The page comes from the front-end build output (frontendDist, relative to config/) once it
# holds an index.html, else from the stand-in in ui/static.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/app.json)
file(READ ${CMAKE_SOURCE_DIR}/config/app.json MIRVAK_APP_JSON)
string(JSON MIRVAK_FRONTEND_DIST GET "${MIRVAK_APP_JSON}" build frontendDist)
get_filename_component(MIRVAK_FRONTEND_DIST ${MIRVAK_FRONTEND_DIST} ABSOLUTE
                       BASE_DIR ${CMAKE_SOURCE_DIR}/config)
file(GLOB MIRVAK_UI_DIST_PAGE CONFIGURE_DEPENDS ${MIRVAK_FRONTEND_DIST}/index.html)
if(MIRVAK_UI_DIST_PAGE)
  set(MIRVAK_UI_DIR ${MIRVAK_FRONTEND_DIST})
else()
  set(MIRVAK_UI_DIR ${CMAKE_SOURCE_DIR}/ui/static)
endif()
message(STATUS "Embedded page: ${MIRVAK_UI_DIR}")

add_executable(generate_context ${CMAKE_SOURCE_DIR}/config/generator/generate_context.cpp)
target_compile_options(generate_context PRIVATE ${MIRVAK_WARNINGS})
target_link_libraries(generate_context PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBCRYPTO
                      PkgConfig::BROTLIENC)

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
