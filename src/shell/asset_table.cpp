/*
 * Finds embedded files by binary search over a path-sorted span and unpacks their Brotli bodies on
 * request. A lookup tries the exact path, then the folder's page, then the root page, and builds
 * no joined string on the way.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cassert>

namespace mirvak {
namespace {

// Three-way comparison of `key` with the text `head` followed by `tail`, without joining them.
int compare_joined(std::string_view key, std::string_view head, std::string_view tail) {
  const std::size_t shared = std::min(key.size(), head.size());
  if (const int order = key.substr(0, shared).compare(head.substr(0, shared)); order != 0) {
    return order;
  }
  // The shared part is equal here, so a key shorter than `head` is a prefix of it and sorts first.
  if (key.size() < head.size()) return -1;
  // For head "/docs" and tail "/index.html", the key "/docs/index.html" gives 0, while "/docs.css"
  // compares ".css" with the tail and sorts before it.
  return key.substr(head.size()).compare(tail);
}

}  // namespace

AssetTable::AssetTable(std::span<const Asset> assets, std::vector<std::string> global_script_hashes,
                       std::map<std::string, std::vector<std::string>> page_script_hashes)
    : assets_(assets),
      global_script_hashes_(std::move(global_script_hashes)),
      page_script_hashes_(std::move(page_script_hashes)) {
  // Using >= rejects duplicates as well as wrong order, either of which would mislead the binary
  // searches.
  assert(std::adjacent_find(assets_.begin(), assets_.end(), [](const Asset& a, const Asset& b) {
           return a.path >= b.path;
         }) == assets_.end());
}

const Asset* AssetTable::find_exact(std::string_view path) const {
  const auto found =
      std::lower_bound(assets_.begin(), assets_.end(), path,
                       [](const Asset& asset, std::string_view p) { return asset.path < p; });
  return found != assets_.end() && found->path == path ? &*found : nullptr;
}

const Asset* AssetTable::find(std::string_view path) const {
  if (const Asset* exact = find_exact(path)) return exact;
  std::string_view folder = path;
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  constexpr std::string_view kPage = "/index.html";
  // "/docs/" is searched as "/docs/index.html", and "/" becomes an empty folder, which gives
  // "/index.html".
  const auto found = std::lower_bound(assets_.begin(), assets_.end(), folder,
                                      [&](const Asset& asset, std::string_view f) {
                                        return compare_joined(asset.path, f, kPage) < 0;
                                      });
  if (found != assets_.end() && compare_joined(found->path, folder, kPage) == 0) return &*found;
  return find_exact(kPage);
}

Result<std::vector<unsigned char>> decompress_asset(const Asset& asset) {
  // One spare byte: a body longer than recorded fills it, and the size check catches that.
  std::vector<unsigned char> body(asset.size + 1);
  // Goes in as the room available and comes back as the bytes written. With a recorded size of 100
  // the room is 101, so a 101-byte body decodes but fails the comparison with 100.
  std::size_t decoded = body.size();
  if (BrotliDecoderDecompress(asset.body.size(), asset.body.data(), &decoded, body.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != asset.size) {
    return AppError::other("embedded file " + std::string(asset.path) + " is damaged");
  }
  body.pop_back();
  return body;
}

}  // namespace mirvak
