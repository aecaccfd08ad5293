#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace mirvak {

// The pieces joined into one string, with one allocation. Chains of operator+ on strings also
// trip a false -Wrestrict of GCC 12 at -O3.
inline std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace mirvak
