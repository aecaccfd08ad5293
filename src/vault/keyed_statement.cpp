/*
 * Builds an SQL text around a hex-encoded key in a single Secret, sized up front so that no
 * temporary string is needed.
 */
#include "vault/keyed_statement.h"

#include <cstring>
#include <span>

#include "base/hex.h"

namespace mirvak {

Secret keyed_statement(std::string_view head, const Secret& key, std::string_view tail) {
  // Two digits per byte: a 32-byte key takes 64 characters.
  const std::size_t hex_size = 2 * key.size();
  Secret statement(head.size() + hex_size + tail.size());
  auto* text = reinterpret_cast<char*>(statement.expose().data());
  std::memcpy(text, head.data(), head.size());
  hex_encode_into(key.expose(), std::span(text + head.size(), hex_size));
  std::memcpy(text + head.size() + hex_size, tail.data(), tail.size());
  return statement;
}

}  // namespace mirvak
