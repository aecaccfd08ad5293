/*
 * Reads the newest queued OpenSSL error before clearing the queue, so no leftover is blamed for a
 * later failure.
 */
#include "vault/key/openssl_error.h"

#include <openssl/err.h>

namespace mirvak {

std::string take_openssl_error_text() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace mirvak
