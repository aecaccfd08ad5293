#include <algorithm>

#include "shell/app_config.h"

namespace mirvak {

AssetTable::AssetTable(std::span<const Asset> assets) {
  sorted_.reserve(assets.size());
  for (const Asset& asset : assets) sorted_.push_back(&asset);
  std::sort(sorted_.begin(), sorted_.end(),
            [](const Asset* a, const Asset* b) { return a->path < b->path; });
}

const Asset* AssetTable::find_exact(std::string_view path) const {
  const auto found =
      std::lower_bound(sorted_.begin(), sorted_.end(), path,
                       [](const Asset* a, std::string_view p) { return a->path < p; });
  return found != sorted_.end() && (*found)->path == path ? *found : nullptr;
}

const Asset* AssetTable::find(std::string_view path) const {
  if (const Asset* exact = find_exact(path)) return exact;
  std::string folder(path);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (const Asset* page = find_exact(folder + "/index.html")) return page;
  return find_exact("/index.html");
}

}  // namespace mirvak
