#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/own_program.h"
#include "platform/secret.h"
#include "shell/bridge_script.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/native_dialogs.h"
#include "shell/gtk/page_recovery.h"
#include "shell/gtk/single_instance.h"
#include "shell/gtk/web_view.h"
#include "shell/gtk/xdg_opener.h"
#include "shell/page_calls.h"
#include "shell/page_event_queue.h"
#include "shell/shell.h"

namespace mirvak {
namespace {

// The page's origin: every asset is served as mirvak://localhost/<path>.
constexpr char kScheme[] = "mirvak";
constexpr char kOrigin[] = "mirvak://localhost";
constexpr char kChannel[] = "mirvak";
constexpr int kSetupFailedStatus = 101;

// Answers one page call through WebKit's reply object, always as text: an answer as the
// JSON text {"answer": <the command's JSON>}, a refusal as {"message": ..., "kind": ...}; the
// page's bridge tells them apart. A reply value would have to be built in the script context
// of the call's message, which WebKit shares between messages and drops after some seconds
// without use: a value made there for a late answer is then read in its successor, and WebKit's
// heap breaks. Text needs no context. WebKit objects are touched only on the main thread;
// answering from a worker posts there. The answer goes behind the events emitted before it.
class PageEvents;
class ReplyResponder final : public Responder {
 public:
  ReplyResponder(WebKitScriptMessageReply* reply, PageEvents& events)
      : reply_(webkit_script_message_reply_ref(reply)), events_(events) {}

  ~ReplyResponder() override {
    post_to_main_loop([reply = reply_] { webkit_script_message_reply_unref(reply); });
  }

  void resolve(std::string json_text) override {
    if (answered_.exchange(true)) {
      wipe(json_text);
      return;
    }
    // An answer may hold a recovery phrase: it waits for the main loop in a wiping buffer,
    // zero-filled one byte longer than the text, so that it ends with a terminator.
    constexpr std::string_view kOpen = "{\"answer\":";
    constexpr std::string_view kClose = "}";
    auto text = std::make_shared<Secret>(kOpen.size() + json_text.size() + kClose.size() + 1);
    auto end = std::copy(kOpen.begin(), kOpen.end(), text->expose().begin());
    end = std::copy(json_text.begin(), json_text.end(), end);
    std::copy(kClose.begin(), kClose.end(), end);
    wipe(json_text);
    send(std::move(text));
  }

  void reject(const AppError& error) override {
    if (answered_.exchange(true)) return;
    const std::string refusal = app_error_to_page_json(error);
    auto text = std::make_shared<Secret>(refusal.size() + 1);
    std::copy(refusal.begin(), refusal.end(), text->expose().begin());
    send(std::move(text));
  }

 private:
  // Hands the zero-terminated `text` to the page as the call's one answer.
  void send(std::shared_ptr<Secret> text);

  WebKitScriptMessageReply* reply_;
  PageEvents& events_;
  std::atomic<bool> answered_{false};
};

class GtkShellWindow final : public ShellWindow {
 public:
  explicit GtkShellWindow(GtkWindow* window) : window_(window) {}
  void unminimize() override { gtk_window_deiconify(window_); }
  void show() override { gtk_widget_show(GTK_WIDGET(window_)); }
  void set_focus() override { gtk_window_present(window_); }

 private:
  GtkWindow* window_;
};

class GtkShell;

// Sends events to the page: the payload travels as an argument of the page's dispatcher,
// never as script text. One event is on its way at a time; the others wait in the queue.
class PageEvents final : public EventEmitter {
 public:
  explicit PageEvents(GtkShell& shell) : shell_(shell) {}
  void emit(std::string_view event, const Json& payload) override;
  // Main thread: runs `send` once the events emitted before it have been delivered.
  void answer_in_order(std::function<void()> send);
  std::optional<PageEvent> take() { return queue_.take(); }

 private:
  GtkShell& shell_;
  PageEventQueue queue_;
};

class GtkShell final : public Shell {
 public:
  GtkShell(const AppConfig& config, std::function<void(Shell&)> on_second_start,
           ShellOptions options, std::unique_ptr<SingleInstance> guard)
      : config_(config),
        on_second_start_(std::move(on_second_start)),
        options_(options),
        guard_(std::move(guard)),
        dialogs_([this] { return window_ != nullptr ? GTK_WINDOW(window_) : nullptr; }),
        events_(*this),
        calls_(config, PageCalls::ProcessControl{[this] { return restart(); },
                                                 [this](int status) { quit(status); }}) {
    g_object_set_data(G_OBJECT(event_delivery_), "shell", this);
  }

  ~GtkShell() override {
    g_cancellable_cancel(event_delivery_);
    g_object_unref(event_delivery_);
    dialogs_.shutdown();
    automation_.reset();
    if (window_ != nullptr) gtk_widget_destroy(window_);
    if (content_ != nullptr) g_object_unref(content_);
    if (context_ != nullptr) g_object_unref(context_);
  }

  Dialogs& dialogs() override { return dialogs_; }
  Opener& opener() override { return opener_; }
  EventEmitter& events() override { return events_; }

  ShellWindow* window(std::string_view label) override {
    return label == config_.window.label && main_window_ ? &*main_window_ : nullptr;
  }

  std::optional<std::filesystem::path> resource_dir() const override {
    auto executable = own_program_file();
    if (!executable) return std::nullopt;
    return executable->parent_path();
  }

  Result<void> register_plugin(std::unique_ptr<ShellPlugin> plugin) override {
    return calls_.register_plugin(std::move(plugin));
  }

  int run(CommandHandler handler, SetupStep setup) override {
    calls_.set_handler(std::move(handler));
    setup_ = std::move(setup);
    if (guard_) guard_->serve([this] { serve_second_start(); });
    post_to_main_loop([this] { on_loop_ready(); });
    gtk_main();
    dialogs_.shutdown();
    return exit_status_;
  }

  // Main thread: delivers the next waiting event to the page, and the one after it once the
  // page has taken this one.
  void deliver_next_event() {
    auto next = events_.take();
    // Answers go at once; without a page no one listens to an event: it is dropped.
    while (next && (next->answer || view_ == nullptr)) {
      if (next->answer) next->answer();
      next = events_.take();
    }
    if (!next) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(next->name.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload",
                          g_variant_new_string(next->payload.c_str()));
    // A page that is between loads has no dispatcher; the call then fails and the event is
    // dropped, as no one listens.
    // WebKit takes a reference of its own and leaves the floating one to us.
    GVariant* sunk = g_variant_ref_sink(g_variant_builder_end(&arguments));
    webkit_web_view_call_async_javascript_function(
        view_, "window.__mirvakDeliverEvent(event, payload);", -1, sunk, nullptr, nullptr,
        event_delivery_,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, nullptr);
          if (value != nullptr) g_object_unref(value);
          auto* delivery = G_CANCELLABLE(data);
          // Taken or failed alike, the page is ready for the next one.
          if (!g_cancellable_is_cancelled(delivery)) {
            static_cast<GtkShell*>(g_object_get_data(G_OBJECT(delivery), "shell"))
                ->deliver_next_event();
          }
          g_object_unref(delivery);
        },
        g_object_ref(event_delivery_));
    g_variant_unref(sunk);
  }

 private:
  void on_loop_ready() {
    create_main_window();
    auto set_up = setup_ ? setup_(*this) : Result<void>(ok());
    if (!set_up) {
      std::fprintf(stderr, "error while setting up the application: %s\n",
                   app_error_message(set_up.error()).c_str());
      std::fflush(stderr);
      quit(kSetupFailedStatus);
    }
  }

  void quit(int status) {
    if (quitting_) return;
    quitting_ = true;
    exit_status_ = status;
    dialogs_.shutdown();
    gtk_main_quit();
  }

  void serve_second_start() {
    if (on_second_start_) on_second_start_(*this);
    // The second start ends once we answer; make sure the window system has seen our requests
    // by then.
    gdk_display_sync(gdk_display_get_default());
  }

  void create_main_window() {
    context_ = webkit_web_context_new_ephemeral();
    // The page's web process runs confined: namespaces of its own through bubblewrap, a
    // seccomp filter, the session bus only through a filtering proxy. A page that went wrong
    // sees none of the user's files and has no network of its own. Settable only before the
    // first web process starts.
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    webkit_web_context_register_uri_scheme(
        context_, kScheme,
        [](WebKitURISchemeRequest* request, gpointer self) {
          static_cast<GtkShell*>(self)->serve_asset(request);
        },
        this, nullptr);
    // A secure scheme makes the page a secure context (crypto.randomUUID and the like).
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context_), kScheme);

    content_ = webkit_user_content_manager_new();
    const std::string bridge(kBridgeScript);
    const std::string own_pages = std::string(kOrigin) + "/*";
    const char* allow_list[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    g_signal_connect(content_,
                     (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self) -> gboolean {
                       static_cast<GtkShell*>(self)->serve_message(value, reply);
                       return TRUE;
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, kChannel,
                                                                           nullptr);

    view_ = new_web_view(context_, content_);
    // No inspector and no "Inspect Element" in the context menu.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), FALSE);
    GdkRGBA background;
    if (gdk_rgba_parse(&background, config_.window.background.c_str())) {
      webkit_web_view_set_background_color(view_, &background);
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), nullptr);
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       auto* shell = static_cast<GtkShell*>(self);
                       if (event == WEBKIT_LOAD_FINISHED && shell->automation_) {
                         shell->automation_->page_loaded();
                       }
                     }),
                     this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config_.window.title.c_str());
    gtk_window_set_default_size(window, config_.window.width, config_.window.height);
    if (config_.window.icon.size() == 32 * 32 * 4) {
      GBytes* pixels = g_bytes_new_static(config_.window.icon.data(), config_.window.icon.size());
      GdkPixbuf* icon =
          gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
      gtk_window_set_icon(window, icon);
      g_object_unref(icon);
      g_bytes_unref(pixels);
    }
    GdkGeometry limits{};
    limits.min_width = config_.window.min_width;
    limits.min_height = config_.window.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* shell = static_cast<GtkShell*>(self);
                       shell->window_ = nullptr;
                       shell->view_ = nullptr;
                       shell->main_window_.reset();
                       shell->quit(shell->exit_status_);
                     }),
                     this);
    main_window_.emplace(window);

    if (options_.automation) {
      automation_ = std::make_unique<Automation>(view_, [this] { quit(0); });
    }
    gtk_widget_show_all(window_);
    const std::string address = std::string(kOrigin) + "/" + config_.window.page;
    recover_page_when_web_process_ends(view_, address);
    webkit_web_view_load_uri(view_, address.c_str());
  }

  // Only our own pages may be shown: a page from elsewhere would reach the command channel.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string own = std::string(kOrigin) + "/";
      if (uri == nullptr || std::strncmp(uri, own.c_str(), own.size()) != 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  void serve_asset(WebKitURISchemeRequest* request) {
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    char* path =
        g_uri_unescape_string(raw_path != nullptr && raw_path[0] != '\0' ? raw_path : "/", nullptr);
    const Asset* asset = path != nullptr ? config_.assets.find(path) : nullptr;
    g_free(path);
    auto body = asset != nullptr
                    ? decompress_asset(*asset)
                    : Result<std::vector<unsigned char>>(AppError::other("no such asset"));
    if (!body) {
      GError* error =
          g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, body.error().text().c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const std::string mime(asset->mime_type);
    const gsize size = body->size();
    // The stream keeps the decompressed body until WebKit has read it.
    auto* kept = new std::vector<unsigned char>(std::move(*body));
    GBytes* bytes = g_bytes_new_with_free_func(
        kept->data(), size,
        [](gpointer data) { delete static_cast<std::vector<unsigned char>*>(data); }, kept);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // WebKit drops the headers of a response whose own Content-Type is not among them, and
    // the page's scripts then silently do not run.
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    if (const std::string policy = asset_policy_header(config_, *asset); !policy.empty()) {
      soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }

  void serve_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    auto responder = std::make_shared<ReplyResponder>(reply, events_);
    if (!jsc_value_is_string(value)) {
      PageCalls::reject_malformed(*responder);
      return;
    }
    // The call's text may hold a password or a recovery phrase: wiped before it is freed.
    std::unique_ptr<char, void (*)(char*)> text(jsc_value_to_string(value), [](char* raw) {
      wipe_bytes({raw, std::strlen(raw)});
      g_free(raw);
    });
    calls_.serve(text.get(), page_is_local(), responder);
  }

  // Whether the page now shown is the application's own, served from the embedded assets.
  bool page_is_local() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    const std::string own = std::string(kOrigin) + "/";
    return uri != nullptr && std::strncmp(uri, own.c_str(), own.size()) == 0;
  }

  // Starts this program anew, then ends the loop. The claim is given up first, or the new
  // process would hand over to this one and end.
  Result<void> restart() {
    if (guard_) guard_->release();
    if (auto started = start_own_program_again(); !started) {
      // Take the claim back so later starts still find this instance.
      if (auto again = SingleInstance::claim(g_get_user_runtime_dir(), config_.identifier);
          again && std::holds_alternative<std::unique_ptr<SingleInstance>>(*again)) {
        guard_ = std::move(std::get<std::unique_ptr<SingleInstance>>(*again));
        guard_->serve([this] { serve_second_start(); });
      }
      return started.error();
    }
    quit(0);
    return ok();
  }

  const AppConfig& config_;
  std::function<void(Shell&)> on_second_start_;
  ShellOptions options_;
  std::unique_ptr<SingleInstance> guard_;
  XdgOpener opener_;
  NativeDialogs dialogs_;
  PageEvents events_;
  // Cancelled when the shell goes: a delivery answered later then touches nothing of it.
  GCancellable* event_delivery_ = g_cancellable_new();
  PageCalls calls_;
  SetupStep setup_;

  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::optional<GtkShellWindow> main_window_;
  std::unique_ptr<Automation> automation_;
  int exit_status_ = 0;
  bool quitting_ = false;
};

void PageEvents::emit(std::string_view event, const Json& payload) {
  // GVariant strings must be valid UTF-8.
  if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr)) return;
  if (queue_.push(event, payload))
    post_to_main_loop([shell = &shell_] { shell->deliver_next_event(); });
}

void PageEvents::answer_in_order(std::function<void()> send) {
  if (queue_.push_answer(std::move(send))) shell_.deliver_next_event();
}

void ReplyResponder::send(std::shared_ptr<Secret> text) {
  // The responder's own reference lasts until its release, posted after this; the answer takes
  // one of its own on the main thread, released wherever the answer ends, sent or dropped with
  // the queue.
  post_to_main_loop([events = &events_, raw = reply_, text = std::move(text)] {
    std::shared_ptr<WebKitScriptMessageReply> reply(webkit_script_message_reply_ref(raw),
                                                    webkit_script_message_reply_unref);
    events->answer_in_order([reply, text] {
      webkit_script_message_reply_return_error_message(
          reply.get(), reinterpret_cast<const char*>(text->expose().data()));
    });
  });
}

}  // namespace

Result<std::variant<HandedOver, std::unique_ptr<Shell>>> start_shell(
    const AppConfig& config, std::function<void(Shell&)> on_second_start,
    const ShellOptions& options) {
  mark_main_thread();
  // The guard acts first, before any window or display exists.
  auto claimed = SingleInstance::claim(g_get_user_runtime_dir(), config.identifier);
  if (!claimed) return AppError::other(app_error_message(claimed.error()));
  if (std::holds_alternative<SingleInstance::HandedOver>(*claimed)) {
    return std::variant<HandedOver, std::unique_ptr<Shell>>(HandedOver{});
  }
  auto guard = std::move(std::get<std::unique_ptr<SingleInstance>>(*claimed));

  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return AppError::other("cannot open the display");
  }
  return std::variant<HandedOver, std::unique_ptr<Shell>>(std::unique_ptr<Shell>(
      new GtkShell(config, std::move(on_second_start), options, std::move(guard))));
}

}  // namespace mirvak
