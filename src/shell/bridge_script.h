#pragma once

#include <string_view>

namespace mirvak {

// The page-side bridge (src/shell/bridge.js), embedded at build time. The shell injects it
// into every page before the page's own scripts; the page's policy admits it by hash.
extern const std::string_view kBridgeScript;

}  // namespace mirvak
