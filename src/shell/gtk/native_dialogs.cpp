/*
 * Shows native open and save choosers and returns the chosen paths synchronously. Both pickers
 * fill a Request and pass it to show(), which runs the dialog in place on the main thread, or
 * posts it there and sleeps on the request's condition variable. The response handler or
 * shutdown() ends that sleep through Request::answer(). The object's mutex_ covers the list of
 * open requests and the shutdown flag, each request's mutex covers its answer, and neither is
 * taken while the other is held.
 */
#include "shell/gtk/native_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <condition_variable>

#include "shell/gtk/main_loop.h"

namespace mirvak {

struct NativeDialogs::Request {
  GtkFileChooserAction action;
  std::string title;
  std::string suggested_name;
  FileFilter filter;
  bool allow_multiple = false;

  std::mutex mutex;
  std::condition_variable answered_changed;
  bool answered = false;                     // guarded by mutex
  std::vector<std::filesystem::path> paths;  // guarded by mutex
  GtkFileChooserNative* dialog = nullptr;    // main thread only

  // The first answer wins: a response that comes after shutdown() has answered with an empty list
  // is dropped, so the waiting thread sees one stable result.
  void answer(std::vector<std::filesystem::path> chosen) {
    {
      std::lock_guard lock(mutex);
      if (answered) return;
      answered = true;
      paths = std::move(chosen);
    }
    answered_changed.notify_all();
  }
};

namespace {

// "*.pdf" matches only lower case; a pattern per letter matches "X.PDF" and "x.Pdf" too.
std::string case_blind_pattern(const std::string& extension) {
  std::string pattern = "*.";
  // For example "mp3" becomes "*.[mM][pP]3"; digits and dots are copied as they are.
  for (unsigned char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Brackets make a glob character literal, so "a*" gives "*.[aA][*]" and not a wildcard.
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

std::vector<std::filesystem::path> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::filesystem::path> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    // A file without a local path yields null and is skipped, so the result can be empty even
    // after the user accepted.
    if (char* path = g_file_get_path(G_FILE(item->data))) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  // The caller owns both the list and a reference on each file.
  g_slist_free_full(files, g_object_unref);
  return paths;
}

GtkFileChooserNative* make_dialog(NativeDialogs::Request& request, GtkWindow* parent) {
  // The chooser records every chosen path in the desktop's recently-used list, outside the
  // vault; GTK offers no switch per dialog, only this one for the process.
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  const bool saving = request.action == GTK_FILE_CHOOSER_ACTION_SAVE;
  // The new dialog is not owned by its parent window: whoever calls make_dialog() must unref it.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), parent, request.action, saving ? "_Kaydet" : "_Aç", "_Vazgeç");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (!request.filter.extensions.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter.name.c_str());
    for (const auto& extension : request.filter.extensions) {
      gtk_file_filter_add_pattern(filter, case_blind_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  } else {
    gtk_file_chooser_set_select_multiple(chooser, request.allow_multiple);
  }
  return dialog;
}

}  // namespace

NativeDialogs::NativeDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

NativeDialogs::~NativeDialogs() = default;

std::vector<std::filesystem::path> NativeDialogs::pick_files(const std::string& title,
                                                             const FileFilter& filter,
                                                             bool allow_multiple) {
  auto request = std::make_shared<Request>();
  request->action = GTK_FILE_CHOOSER_ACTION_OPEN;
  request->title = title;
  request->filter = filter;
  request->allow_multiple = allow_multiple;
  auto paths = show(std::move(request));
  if (!allow_multiple && paths.size() > 1) paths.resize(1);
  return paths;
}

std::optional<std::filesystem::path> NativeDialogs::pick_save_path(
    const std::string& title, const std::string& suggested_name, const FileFilter& filter) {
  auto request = std::make_shared<Request>();
  request->action = GTK_FILE_CHOOSER_ACTION_SAVE;
  request->title = title;
  request->suggested_name = suggested_name;
  request->filter = filter;
  auto paths = show(std::move(request));
  // Empty means cancelled, refused after shutdown, or no local path; callers cannot tell these
  // apart.
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

std::vector<std::filesystem::path> NativeDialogs::show(std::shared_ptr<Request> request) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return {};
    // Adding under the same lock as the check leaves no gap: either shutdown() finds this request
    // and answers it, or this call sees the flag and returns.
    open_.push_back(request);
  }
  if (on_main_thread()) {
    // Not the usual road (commands with dialogs run as tasks), but it must not deadlock.
    GtkFileChooserNative* dialog = make_dialog(*request, parent_());
    const int response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
    request->answer(response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog))
                                                    : std::vector<std::filesystem::path>{});
    // request->dialog stays null on this branch, so the cleanup task below does not release the
    // dialog a second time.
    g_object_unref(dialog);
  } else {
    // The task shares ownership of the request but holds a plain `this`, so the NativeDialogs
    // object must outlive the tasks it posts.
    post_to_main_loop([this, request] {
      {
        std::lock_guard lock(mutex_);
        if (shut_down_) return;  // shutdown() answered it already
      }
      request->dialog = make_dialog(*request, parent_());
      // The handler gets a raw pointer; the cleanup task holds its own reference and disconnects
      // the handler before dropping it.
      g_signal_connect(request->dialog, "response",
                       G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                         auto* pending = static_cast<Request*>(data);
                         pending->answer(response == GTK_RESPONSE_ACCEPT
                                             ? chosen_paths(GTK_FILE_CHOOSER(dialog))
                                             : std::vector<std::filesystem::path>{});
                       }),
                       request.get());
      gtk_native_dialog_show(GTK_NATIVE_DIALOG(request->dialog));
    });
    std::unique_lock lock(request->mutex);
    // The predicate covers spurious wakeups and an answer given before the wait begins. There is
    // no timeout.
    request->answered_changed.wait(lock, [&] { return request->answered; });
  }
  std::vector<std::filesystem::path> paths;
  {
    std::lock_guard lock(request->mutex);
    paths = std::move(request->paths);
  }
  // The dialog object is released on the main thread, where it was made.
  post_to_main_loop([this, request] {
    // Tasks run in posting order, so the one that makes the dialog has finished by now; null means
    // it returned early or the dialog ran in place.
    if (request->dialog != nullptr) {
      g_signal_handlers_disconnect_by_data(request->dialog, request.get());
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(request->dialog));
      g_object_unref(request->dialog);
      request->dialog = nullptr;
    }
    std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), request), open_.end());
  });
  return paths;
}

void NativeDialogs::shutdown() {
  std::vector<std::shared_ptr<Request>> open;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    open.swap(open_);
  }
  // Answered after mutex_ is released, from a private copy of the list; a second shutdown() finds
  // it empty.
  for (auto& request : open) request->answer({});
}

}  // namespace mirvak
