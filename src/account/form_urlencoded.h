#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mirvak {

// One name and value of a request's query.
struct QueryPair {
  std::string name;
  std::string value;
};

// The pairs in the application/x-www-form-urlencoded form: "&" between pairs, "=" between name
// and value, a space as "+", every byte other than ASCII letters, digits and "*-._" as "%XX".
// An empty list gives the empty text.
std::string form_urlencoded(std::span<const QueryPair> pairs);

}  // namespace mirvak
