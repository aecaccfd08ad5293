# The page: ui/ (TypeScript, React) built by Vite into ui/dist, which the generated configuration
# embeds. scripts/build-ui installs the page's npm packages when their lock file changed.
find_program(MIRVAK_NPM npm REQUIRED)
file(GLOB_RECURSE MIRVAK_PAGE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/src/* ${CMAKE_SOURCE_DIR}/ui/public/*)
set(MIRVAK_UI_DIR ${CMAKE_SOURCE_DIR}/ui/dist)
set(MIRVAK_PAGE_STAMP ${CMAKE_BINARY_DIR}/generated/page.stamp)
add_custom_command(
  OUTPUT ${MIRVAK_PAGE_STAMP}
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-ui
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E touch ${MIRVAK_PAGE_STAMP}
  DEPENDS ${MIRVAK_PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/ui/index.html
          ${CMAKE_SOURCE_DIR}/ui/package.json ${CMAKE_SOURCE_DIR}/ui/package-lock.json
          ${CMAKE_SOURCE_DIR}/ui/vite.config.ts ${CMAKE_SOURCE_DIR}/ui/tsconfig.json
          ${CMAKE_SOURCE_DIR}/scripts/build-ui ${CMAKE_SOURCE_DIR}/config/app.json
  COMMENT "Building the page"
  VERBATIM)
