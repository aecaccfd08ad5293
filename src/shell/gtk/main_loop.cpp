#include "shell/gtk/main_loop.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace mirvak {
namespace {

std::atomic<std::thread::id> main_thread_id{};

}  // namespace

void post_to_main_loop(std::function<void()> task) {
  // g_main_context_invoke would run the task on the calling thread whenever that thread can
  // acquire the context (before or after the loop runs); an idle source always runs on the
  // loop's thread, in the order the sources were attached.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void mark_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

}  // namespace mirvak
