#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mirvak {

// One file of the embedded page, served through the shell's asset scheme.
struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-C1tskdx1.js"
  std::string_view mime_type;
  std::span<const unsigned char> body;  // Brotli-compressed
  std::size_t size = 0;                 // of the decompressed body
};

// The embedded assets, looked up by request path, with the script hashes their policies carry.
// Immutable once built; lookups allocate nothing.
class AssetTable {
 public:
  AssetTable() = default;
  // REQUIRES: `assets` outlives the table and is sorted by path (byte order), without
  // duplicates; the build writes it so.
  explicit AssetTable(std::span<const Asset> assets,
                      std::vector<std::string> global_script_hashes = {},
                      std::map<std::string, std::vector<std::string>> page_script_hashes = {});

  // The asset of exactly the decoded URL path `path`, or null.
  const Asset* find_exact(std::string_view path) const;
  // As find_exact; when the table lacks `path`, `path` (without trailing slashes) followed by
  // "/index.html", then "/index.html", so every unknown path of the origin answers the page.
  // Null only when the table has no page either.
  const Asset* find(std::string_view path) const;

  std::span<const Asset> assets() const { return assets_; }
  std::size_t size() const { return assets_.size(); }

  // Hash sources ("'sha256-…'") of the shell's own scripts that run in every page.
  const std::vector<std::string>& global_script_hashes() const { return global_script_hashes_; }
  // Per HTML page, the hash sources of its inline scripts.
  const std::map<std::string, std::vector<std::string>>& page_script_hashes() const {
    return page_script_hashes_;
  }

 private:
  std::span<const Asset> assets_;
  std::vector<std::string> global_script_hashes_;
  std::map<std::string, std::vector<std::string>> page_script_hashes_;
};

// The decompressed body of `asset`. Other when the stored body is not valid Brotli or does not
// decompress to the recorded size (a broken build).
Result<std::vector<unsigned char>> decompress_asset(const Asset& asset);

}  // namespace mirvak
