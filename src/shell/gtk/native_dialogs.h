#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace mirvak {

// GtkFileChooserNative dialogs. A call from a worker thread posts the dialog to the main loop
// and blocks until the user answers; a call on the main thread runs the dialog in a nested
// loop. After shutdown() every open and later dialog answers "cancelled", so no worker waits
// for a loop that no longer runs.
class NativeDialogs final : public Dialogs {
 public:
  // `parent` gives the window the dialogs belong to (or null); asked on the main thread.
  explicit NativeDialogs(std::function<GtkWindow*()> parent);
  ~NativeDialogs() override;

  std::vector<std::filesystem::path> pick_files(const std::string& title, const FileFilter& filter,
                                                bool allow_multiple) override;
  std::optional<std::filesystem::path> pick_save_path(const std::string& title,
                                                      const std::string& suggested_name,
                                                      const FileFilter& filter) override;

  // Main thread: answers every open dialog with "cancelled" and refuses new ones.
  void shutdown();

  struct Request;

 private:
  std::vector<std::filesystem::path> show(std::shared_ptr<Request> request);

  std::function<GtkWindow*()> parent_;
  std::mutex mutex_;
  bool shut_down_ = false;                      // guarded by mutex_
  std::vector<std::shared_ptr<Request>> open_;  // guarded by mutex_
};

}  // namespace mirvak
