#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One filter of a file dialog: a name and its extensions without the dot ("pdf").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// Native open and save dialogs. Called from a worker thread (never the event loop); each call
// blocks until the user answers. An empty answer means the user cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::vector<std::filesystem::path> pick_files(const std::string& title,
                                                        const FileFilter& filter,
                                                        bool allow_multiple) = 0;
  virtual std::optional<std::filesystem::path> pick_save_path(const std::string& title,
                                                              const std::string& suggested_name,
                                                              const FileFilter& filter) = 0;
};

}  // namespace mirvak
