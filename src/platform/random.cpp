/*
 * Fills a buffer through OpenSSL's RAND_bytes.
 */
#include "platform/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>

namespace mirvak {

Result<void> fill_random(std::span<std::uint8_t> out) {
  if (out.empty()) return ok();
  // RAND_bytes takes its length as an int, so a longer span is refused before the cast could
  // change it.
  if (out.size() > INT_MAX || RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return AppError::other(std::string("rastgele sayı üretilemedi: ") + text);
  }
  return ok();
}

}  // namespace mirvak
