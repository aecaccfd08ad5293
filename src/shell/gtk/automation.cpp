/*
 * Lets an outside driver steer the web view through standard input and output, with one JSON
 * message per line each way and each answer carrying its request's id. The input watch gathers
 * bytes, cuts them into lines and passes these to handle_line, which picks the action by the key
 * it finds. Resize and key requests are answered at once; scripts, snapshots and dialogs are
 * answered later from main-loop callbacks, so answers may arrive in another order than their
 * requests. Those pending requests share a counted State with the Automation object.
 */
#include "shell/gtk/automation.h"

#include <cairo.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"

namespace mirvak {

// Lives on the heap with its own count because an asynchronous request may finish after the
// Automation object is gone. The count is a plain int, so it must be changed on the main loop's
// thread only.
struct Automation::State {
  WebKitWebView* view;
  std::function<void()> on_end;
  std::string input;
  // The GLib source id of the input watch; 0 means there is no source left to remove.
  unsigned watch = 0;
  bool ready_sent = false;
  int references = 1;  // the Automation object plus each request in flight

  // May delete the object, so the caller must not touch the state after giving up its reference.
  void release() {
    if (--references == 0) delete this;
  }
};

namespace {

void write_line(const Json& message) {
  // Without indentation, dump escapes line breaks inside strings, so the added newline is the only
  // one in the message. Invalid UTF-8 is replaced, where the default handler would throw.
  std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    // A pipe may take only part of the message, so the loop goes on from the first unwritten byte.
    const ssize_t wrote = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (wrote <= 0) return;  // the driver went away; nothing to report to
    done += static_cast<std::size_t>(wrote);
  }
}

// Carries one script or snapshot request to its completion callback, which deletes it. `path`
// stays empty for scripts.
struct Pending {
  Automation::State* state;
  Json id;
  std::string path;
};

void answer_error(const Json& id, const std::string& text) {
  write_line(Json{{"id", id}, {"error", text}});
}

void run_script(Automation::State* state, const Json& id, const std::string& script) {
  // Taken before the call starts and given back in the callback, after the answer is written.
  ++state->references;
  // The text runs as the body of an async function, so it needs `return` to yield a value and may
  // use `await`.
  webkit_web_view_call_async_javascript_function(
      state->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value == nullptr) {
          answer_error(pending->id, error != nullptr ? error->message : "script failed");
          g_clear_error(&error);
        } else {
          Json answer = nullptr;
          // An undefined result has no JSON form, so it is answered as null, the same as a script
          // that returns null.
          if (!jsc_value_is_undefined(value)) {
            char* json = jsc_value_to_json(value, 0);
            if (json != nullptr) {
              answer = Json::parse(json, nullptr, false);
              g_free(json);
            }
          }
          write_line(Json{{"id", pending->id}, {"value", answer}});
          g_object_unref(value);
        }
        pending->state->release();
        delete pending;
      },
      new Pending{state, id, {}});
}

void take_snapshot(Automation::State* state, const Json& id, const std::string& path) {
  // Keeps the state alive until the picture has been written or has failed.
  ++state->references;
  webkit_web_view_get_snapshot(
      state->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (surface == nullptr) {
          answer_error(pending->id, error != nullptr ? error->message : "snapshot failed");
          g_clear_error(&error);
        } else {
          // The file is written before the answer goes out, so the driver can open it as soon as
          // it reads the success line.
          const cairo_status_t status = cairo_surface_write_to_png(surface, pending->path.c_str());
          cairo_surface_destroy(surface);
          if (status == CAIRO_STATUS_SUCCESS) {
            write_line(Json{{"id", pending->id}, {"value", nullptr}});
          } else {
            answer_error(pending->id, cairo_status_to_string(status));
          }
        }
        pending->state->release();
        delete pending;
      },
      new Pending{state, id, path});
}

// Asks for a new size of the window that holds the view; the page sees it a moment later.
void resize_window(Automation::State* state, const Json& id, const Json& size) {
  // A missing member becomes null, which fails the integer test below and gets the same error as a
  // wrong type or a value under 1.
  const Json width = size.value("width", Json());
  const Json height = size.value("height", Json());
  if (!width.is_number_integer() || !height.is_number_integer() || width.get<int>() < 1 ||
      height.get<int>() < 1) {
    answer_error(id, "resize needs a positive width and height");
    return;
  }
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(state->view));
  // gtk_widget_get_toplevel returns the topmost widget even when that is no window, so the type
  // has to be checked.
  if (!GTK_IS_WINDOW(window)) {
    answer_error(id, "the view has no window");
    return;
  }
  gtk_window_resize(GTK_WINDOW(window), width.get<int>(), height.get<int>());
  write_line(Json{{"id", id}, {"value", nullptr}});
}

// Presses and releases a key of the keyboard as the display would deliver it: the key named
// `name` (a GDK key name such as "Tab"), with Shift held when asked. The key value comes from
// the keyboard map, so Shift+Tab arrives as the engine gets it from a person ("ISO_Left_Tab").
void press_key(Automation::State* state, const Json& id, const Json& key) {
  const Json name = key.value("name", Json());
  // GDK also returns GDK_KEY_VoidSymbol for a name it does not know, so one test below covers a
  // missing, non-string or unknown name.
  const guint named = name.is_string() ? gdk_keyval_from_name(name.get<std::string>().c_str())
                                       : static_cast<guint>(GDK_KEY_VoidSymbol);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(state->view));
  // A widget has no GdkWindow until it is realized, hence the null check that follows.
  GdkWindow* surface = GTK_IS_WINDOW(window) ? gtk_widget_get_window(window) : nullptr;
  if (named == GDK_KEY_VoidSymbol || surface == nullptr) {
    answer_error(id, "key needs a known key name and a shown window");
    return;
  }
  GdkDisplay* display = gdk_window_get_display(surface);
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  GdkKeymapKey* entries = nullptr;
  gint count = 0;
  if (!gdk_keymap_get_entries_for_keyval(keymap, named, &entries, &count) || count == 0) {
    answer_error(id, "the keyboard map has no such key");
    return;
  }
  // A key value can sit at several places of the keyboard map; the first is taken. The numbers are
  // copied out because the array is freed next.
  const guint16 keycode = static_cast<guint16>(entries[0].keycode);
  const guint8 group = static_cast<guint8>(entries[0].group);
  g_free(entries);
  const auto modifiers =
      key.value("shift", false) ? GDK_SHIFT_MASK : static_cast<GdkModifierType>(0);
  // Starts as the named key, so there is a usable value should the translation find none.
  guint keyval = named;
  gdk_keymap_translate_keyboard_state(keymap, keycode, modifiers, group, &keyval, nullptr, nullptr,
                                      nullptr);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops the event's hold on its window, so the event needs a reference of its
    // own.
    event->key.window = GDK_WINDOW(g_object_ref(surface));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.group = group;
    // An event made by hand has no device, and GTK expects key events to name the keyboard they
    // came from.
    gdk_event_set_device(event, keyboard);
    // Dispatches the event directly, without the queue, so press and release have both been
    // handled when the answer is written.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  write_line(Json{{"id", id}, {"value", nullptr}});
}

// The file chooser window of an open native dialog, if any.
GtkFileChooserDialog* open_file_dialog() {
  GtkFileChooserDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
    // Hidden choosers are passed over, as a dialog can exist without being on screen.
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_FILE_CHOOSER_DIALOG(item->data);
    }
  }
  // Only the list is freed; the windows in it belong to GTK.
  g_list_free(windows);
  return found;
}

// One dialog request as it passes from one timer tick to the next. `answer` is the request's
// "dialog" object, `checks_left` counts the ticks that remain, and `chosen` records that the
// one-time step (folder, or folder and name) is done.
struct DialogAnswer {
  Automation::State* state;
  Json id;
  Json answer;
  int checks_left;
  bool chosen = false;
};

std::vector<std::string> chosen_filenames(GtkFileChooser* chooser) {
  std::vector<std::string> names;
  GSList* list = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = list; item != nullptr; item = item->next) {
    names.emplace_back(static_cast<char*>(item->data));
  }
  // Both the list and its strings belong to the caller.
  g_slist_free_full(list, g_free);
  return names;
}

// The column of `model` that holds each row's file, or -1.
int file_column(GtkTreeModel* model) {
  for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
    if (gtk_tree_model_get_column_type(model, column) == G_TYPE_FILE) return column;
  }
  return -1;
}

// The chooser's list of files: the tree view whose rows hold files. Its parts are internal
// children, so the walk includes those.
GtkTreeView* file_list_of(GtkWidget* widget) {
  // Searches depth first and takes the first match. A tree view without a file column, or without
  // a model yet, is not accepted.
  if (GTK_IS_TREE_VIEW(widget)) {
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
    if (model != nullptr && file_column(model) >= 0) return GTK_TREE_VIEW(widget);
  }
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkTreeView* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* result = static_cast<GtkTreeView**>(data);
        // gtk_container_forall cannot be stopped early, so later children are skipped once
        // something is found.
        if (*result == nullptr) *result = file_list_of(child);
      },
      &found);
  return found;
}

// Adds the rows of `wanted` files to the list's selection.
void select_rows(GtkTreeView* list, const std::vector<std::string>& wanted) {
  GtkTreeModel* model = gtk_tree_view_get_model(list);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(list);
  const int column = file_column(model);
  GtkTreeIter row;
  for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
       more = gtk_tree_model_iter_next(model, &row)) {
    GFile* file = nullptr;
    // Hands out a new reference to the file, which is released at the end of the round.
    gtk_tree_model_get(model, &row, column, &file, -1);
    if (file == nullptr) continue;
    char* path = g_file_get_path(file);
    // The path is null for a file without a local path. Rows already selected are left alone,
    // since this runs again on later ticks.
    if (path != nullptr && std::find(wanted.begin(), wanted.end(), path) != wanted.end() &&
        !gtk_tree_selection_iter_is_selected(selection, &row)) {
      gtk_tree_selection_select_iter(selection, &row);
    }
    g_free(path);
    g_object_unref(file);
  }
}

// Answers the dialog as a person would: picks the files (or types the name), waits until the
// dialog shows them chosen, and presses the button. The dialog opens, and loads its folder, on
// later turns of the loop, so this looks again every few milliseconds for a while.
gboolean answer_dialog(gpointer data) {
  // Owned by the timer: each branch that returns G_SOURCE_REMOVE first answers, releases the state
  // and deletes this, and G_SOURCE_CONTINUE keeps it for the next tick.
  auto* pending = static_cast<DialogAnswer*>(data);
  GtkFileChooserDialog* dialog = open_file_dialog();
  if (dialog != nullptr) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // A missing or empty "accept" leaves `wanted` empty, which means the dialog is to be
    // cancelled.
    const Json accept = pending->answer.value("accept", Json::array());
    std::vector<std::string> wanted;
    for (const auto& path : accept) wanted.push_back(path.get<std::string>());
    const bool saving = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
    if (saving && !pending->chosen && !wanted.empty()) {
      // Folder and name are set once; later ticks only wait for the chooser to report the
      // resulting path.
      pending->chosen = true;
      const std::filesystem::path path = wanted.front();
      gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else if (!saving && wanted.size() > 1) {
      // Each file chosen through the chooser's own calls replaces the selection: open their
      // folder, then select their rows in the file list as a person would with Ctrl.
      if (!pending->chosen) {
        // This tick only opens the folder. Rows are selected from the next tick on, and again on
        // each later one, as the list may still be filling.
        pending->chosen = true;
        const auto folder = std::filesystem::path(wanted.front()).parent_path();
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      } else if (GtkTreeView* list = file_list_of(GTK_WIDGET(dialog))) {
        select_rows(list, wanted);
      }
    } else if (!saving && wanted.size() == 1) {
      // A selection made while the folder still loads can be lost: choose again what is missing.
      const auto chosen = chosen_filenames(chooser);
      if (std::find(chosen.begin(), chosen.end(), wanted.front()) == chosen.end()) {
        gtk_file_chooser_select_filename(chooser, wanted.front().c_str());
      }
    }
    // The dialog lists its selection in its own order.
    auto chosen_now = chosen_filenames(chooser);
    auto wanted_sorted = wanted;
    std::sort(chosen_now.begin(), chosen_now.end());
    std::sort(wanted_sorted.begin(), wanted_sorted.end());
    // The button is pressed only on an exact match, so an extra selected file also keeps it
    // waiting. Files wanted as b, a and shown as a, b match after sorting. A cancel needs no match
    // and goes out on the first tick that finds the dialog.
    if (wanted.empty() || chosen_now == wanted_sorted) {
      // Copied before the response, because a response handler may destroy the dialog.
      const std::string title = gtk_window_get_title(GTK_WINDOW(dialog));
      gtk_dialog_response(GTK_DIALOG(dialog),
                          wanted.empty() ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
      write_line(Json{{"id", pending->id}, {"value", title}});
      pending->state->release();
      delete pending;
      return G_SOURCE_REMOVE;
    }
  }
  // Ticks without a dialog use up the same allowance as ticks spent waiting for the selection.
  if (--pending->checks_left > 0) return G_SOURCE_CONTINUE;
  if (dialog == nullptr) {
    answer_error(pending->id, "no file dialog opened");
  } else {
    // Tells the driver what was selected at the end, to compare with what it asked for.
    const Json chosen = chosen_filenames(GTK_FILE_CHOOSER(dialog));
    answer_error(pending->id, "the dialog shows " + chosen.dump() + " chosen");
  }
  pending->state->release();
  delete pending;
  return G_SOURCE_REMOVE;
}

// Keeps every breach of the security policy the page reports, for the tests to read back.
constexpr char kPolicyRecorder[] = R"(
window.__mirvakPolicyViolations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  window.__mirvakPolicyViolations.push(event.violatedDirective + ' ' + event.blockedURI);
});)";

void add_policy_recorder(WebKitWebView* view) {
  // Injected at document start so the listener is in place before the page's own scripts run. It
  // covers the top frame only, and each new document starts with an empty list.
  WebKitUserScript* script =
      webkit_user_script_new(kPolicyRecorder, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  // The content manager keeps its own reference, so this one can go.
  webkit_user_script_unref(script);
}

void handle_line(Automation::State* state, const std::string& line) {
  // With exceptions turned off, bad input yields a discarded value, which is no object and so gets
  // the error below. No id could be read then, so that answer carries null.
  const Json request = Json::parse(line, nullptr, false);
  if (!request.is_object()) {
    answer_error(nullptr, "not a JSON object");
    return;
  }
  const Json id = request.value("id", Json());
  // The first key that matches with the right type decides, in the order script, snapshot, resize,
  // key, dialog. A known key with a value of the wrong type falls through to the "unknown request"
  // answer.
  if (request.contains("script") && request["script"].is_string()) {
    run_script(state, id, request["script"].get<std::string>());
  } else if (request.contains("snapshot") && request["snapshot"].is_string()) {
    take_snapshot(state, id, request["snapshot"].get<std::string>());
  } else if (request.contains("resize") && request["resize"].is_object()) {
    resize_window(state, id, request["resize"]);
  } else if (request.contains("key") && request["key"].is_object()) {
    press_key(state, id, request["key"]);
  } else if (request.contains("dialog") && request["dialog"].is_object()) {
    // The timer's reference, given back by answer_dialog when it ends.
    ++state->references;
    // 20 ms apart, for up to a minute.
    g_timeout_add(20, answer_dialog, new DialogAnswer{state, id, request["dialog"], 3000});
  } else {
    answer_error(id, "unknown request");
  }
}

}  // namespace

Automation::Automation(WebKitWebView* view, std::function<void()> on_end)
    : state_(new State{view, std::move(on_end), {}, 0, false, 1}) {
  add_policy_recorder(view);
  // The watch holds no counted reference to the state, so the destructor has to remove it before
  // releasing.
  state_->watch = g_unix_fd_add(
      STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](int fd, GIOCondition, gpointer data) -> gboolean {
        auto* state = static_cast<State*>(data);
        char buffer[4096];
        // One read per wake-up: the descriptor has been reported ready, while a second read could
        // block the main loop.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
          // Returning G_SOURCE_REMOVE ends this source, so the id is cleared first; a destructor
          // run from `on_end` would otherwise remove it too.
          state->watch = 0;
          if (state->on_end) state->on_end();
          return G_SOURCE_REMOVE;
        }
        state->input.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        // One read may bring several requests or a part of one. Input of "A", a newline and "B"
        // handles A and keeps B until its newline arrives.
        while ((end = state->input.find('\n')) != std::string::npos) {
          const std::string line = state->input.substr(0, end);
          state->input.erase(0, end + 1);
          if (!line.empty()) handle_line(state, line);
        }
        return G_SOURCE_CONTINUE;
      },
      state_);
}

Automation::~Automation() {
  if (state_->watch != 0) g_source_remove(state_->watch);
  // Frees the state now if nothing is pending; otherwise the last callback does.
  state_->release();
}

void Automation::page_loaded() {
  // Later page loads stay silent, so the driver sees "ready" once.
  if (state_->ready_sent) return;
  state_->ready_sent = true;
  write_line(Json{{"event", "ready"}});
}

}  // namespace mirvak
