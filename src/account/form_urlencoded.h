#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// One name and value of a request's query.
struct QueryPair {
  std::string name;
  std::string value;

  bool operator==(const QueryPair&) const = default;
};

// The pairs in the application/x-www-form-urlencoded form: "&" between pairs, "=" between name
// and value, a space as "+", every byte other than ASCII letters, digits and "*-._" as "%XX".
// An empty list gives the empty text.
std::string form_urlencoded(std::span<const QueryPair> pairs);

// The pairs of a query (without its "?"), in order, as browsers read it: empty pieces between
// "&" are skipped, a piece without "=" has the empty value, "+" is a space, "%" with two hex
// digits is that byte (any other "%" stays), and ill-formed UTF-8 becomes U+FFFD.
std::vector<QueryPair> form_urldecode(std::string_view query);

}  // namespace mirvak
