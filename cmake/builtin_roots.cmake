# Compiles the Mozilla root set (Debian's ca-certificates) into the core as one PEM text.
set(MIRVAK_ROOTS_FOLDER "/usr/share/ca-certificates/mozilla" CACHE PATH
  "Folder of the root certificates (*.crt) the built-in trust of the HTTP client")
file(GLOB MIRVAK_ROOT_FILES CONFIGURE_DEPENDS "${MIRVAK_ROOTS_FOLDER}/*.crt")
list(SORT MIRVAK_ROOT_FILES)
list(LENGTH MIRVAK_ROOT_FILES MIRVAK_ROOT_COUNT)
if(MIRVAK_ROOT_COUNT EQUAL 0)
  message(FATAL_ERROR "No root certificates in ${MIRVAK_ROOTS_FOLDER} (install ca-certificates)")
endif()
set(MIRVAK_ROOTS_SOURCE "")
foreach(root ${MIRVAK_ROOT_FILES})
  file(READ "${root}" pem)
  # One literal per certificate keeps each well below compilers' literal limits.
  string(APPEND MIRVAK_ROOTS_SOURCE "    R\"PEM(${pem})PEM\"\n")
endforeach()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/builtin_roots.cpp" CONTENT
"// Generated from ${MIRVAK_ROOT_COUNT} root certificates; do not edit.
#include \"net/builtin_roots.h\"

namespace mirvak {
namespace {
constexpr char kRoots[] =
${MIRVAK_ROOTS_SOURCE};
}  // namespace

std::string_view builtin_root_certificates() { return {kRoots, sizeof(kRoots) - 1}; }

}  // namespace mirvak
" @ONLY)
target_sources(mirvak_core PRIVATE "${CMAKE_BINARY_DIR}/generated/builtin_roots.cpp")
