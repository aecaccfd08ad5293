#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace mirvak::testing {

// A file's whole content; empty when it cannot be read.
std::string read_file_text(const std::filesystem::path& path);

// Writes `bytes` as the whole content of the file at `path`.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The names of the entries of a folder.
std::set<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace mirvak::testing
