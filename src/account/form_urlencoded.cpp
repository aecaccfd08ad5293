/*
 * Writes and reads form-encoded query text. Encoding works byte by byte on names and values, so
 * the "&" and "=" that separate them cannot be confused with data. Decoding goes the other way
 * round: it splits at the raw separators first and only then decodes each piece.
 */
#include "account/form_urlencoded.h"

#include "base/utf8.h"

namespace mirvak {
namespace {

void append_encoded(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Bytes from 0x80 up are negative where char is signed, which would break the shift and the
    // index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
                      byte == '_';
    if (kept) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      // High half first: "ç" is the bytes C3 A7 and becomes "%C3%A7".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

std::string decode_piece(std::string_view piece) {
  std::string bytes;
  bytes.reserve(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char ch = piece[i];
    if (ch == '+') {
      bytes += ' ';
    } else if (ch == '%' && i + 2 < piece.size() && hex_value(piece[i + 1]) >= 0 &&
               hex_value(piece[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(piece[i + 1]) * 16 + hex_value(piece[i + 2]));
      i += 2;
    } else {
      bytes += ch;
    }
  }
  // Repaired only once all bytes are joined, since one character may span several "%XX" groups.
  return utf8_lossy(bytes);
}

}  // namespace

std::string form_urlencoded(std::span<const QueryPair> pairs) {
  std::string out;
  for (const auto& pair : pairs) {
    // The first pair leaves at least its "=" in `out`, so even a pair with an empty name is
    // followed by "&".
    if (!out.empty()) out += '&';
    append_encoded(out, pair.name);
    out += '=';
    append_encoded(out, pair.value);
  }
  return out;
}

std::vector<QueryPair> form_urldecode(std::string_view query) {
  std::vector<QueryPair> pairs;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
      const std::size_t equals = piece.find('=');
      if (equals == std::string_view::npos) {
        pairs.push_back(QueryPair{decode_piece(piece), std::string()});
      } else {
        pairs.push_back(QueryPair{decode_piece(piece.substr(0, equals)),
                                  decode_piece(piece.substr(equals + 1))});
      }
    }
    // After the last piece `end` is the size, so this steps past it and ends the loop.
    start = end + 1;
  }
  return pairs;
}

}  // namespace mirvak
