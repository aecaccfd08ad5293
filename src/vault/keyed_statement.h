#pragma once

#include <string_view>

#include "platform/secret.h"

namespace mirvak {

// The statement text `head` + the key's lower-case hex digits (two per byte, high nibble first)
// + `tail`, built straight into a wiping buffer: neither the hex text nor the statement exists
// anywhere else. Prepare it with Connection::prepare_secret.
//
//   keyed_statement("PRAGMA key = \"x'", key, "'\";")  // PRAGMA key = "x'00ff…'";
Secret keyed_statement(std::string_view head, const Secret& key, std::string_view tail);

}  // namespace mirvak
