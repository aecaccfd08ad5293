#include "shell/page_calls.h"

#include "base/json_depth.h"
#include "base/json_reader.h"
#include "base/json_text.h"
#include "commands/dispatch.h"
#include "platform/secret.h"

namespace mirvak {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr char kMalformedMessage[] = "invalid command message";

void reject_with_text(Responder& responder, const std::string& text) {
  responder.reject(AppError::other(text));
}

}  // namespace

Result<void> PageCalls::register_plugin(std::unique_ptr<ShellPlugin> plugin) {
  std::string name = plugin->name();
  if (name == "app" || name == "process" || plugins_.contains(name)) {
    return AppError::other("plugin " + name + " is registered already");
  }
  plugins_.emplace(std::move(name), std::move(plugin));
  return ok();
}

void PageCalls::reject_malformed(Responder& responder) {
  reject_with_text(responder, kMalformedMessage);
}

void PageCalls::serve(std::string_view text, bool local,
                      const std::shared_ptr<Responder>& responder) {
  // A deeply nested call would make every later walk over its arguments a deep recursion.
  if (!json_nesting_within(text, kMaxJsonNesting)) {
    reject_with_text(*responder, "komut argümanları en fazla " + std::to_string(kMaxJsonNesting) +
                                     " düzey iç içe olabilir");
    return;
  }
  // Half an emoji in a typed text becomes U+FFFD instead of failing the whole call.
  std::string cleaned = with_lone_surrogates_replaced(text);
  // The strict reader: the library's own parse stops at a NUL byte and would serve the call
  // before it whatever follows. A key given twice keeps its last value, as before.
  std::optional<JsonDocument> document = read_json_document(cleaned);
  wipe(cleaned);
  Json message = document ? std::move(document->value) : Json();
  document.reset();
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    reject_malformed(*responder);
    return;
  }
  std::string name = message["command"].get<std::string>();
  Json arguments = message.contains("args") ? std::move(message["args"]) : Json::object();
  if (name.starts_with(kPluginPrefix)) {
    serve_plugin_call(name, arguments, local, responder);
    return;
  }
  // The dispatcher leaves an unknown name unanswered; the call is answered here then.
  const bool handled = handler_ && handler_(CommandCall{name, std::move(arguments), responder});
  if (!handled) reject_with_text(*responder, unknown_command_message(name));
}

void PageCalls::serve_plugin_call(const std::string& name, const Json& arguments, bool local,
                                  const std::shared_ptr<Responder>& responder) {
  // Built-in commands answer only the application's own page, in the windows they name.
  if (!config_.page_permissions.allows(name, config_.window.label, local)) {
    reject_with_text(*responder, not_allowed_message(name));
    return;
  }
  const std::size_t bar = name.find('|');
  const std::size_t start = kPluginPrefix.size();
  const std::string plugin =
      bar == std::string::npos ? name.substr(start) : name.substr(start, bar - start);
  const std::string command = bar == std::string::npos ? "" : name.substr(bar + 1);
  if (plugin == "app" && (command == "version" || command == "name" || command == "identifier")) {
    const std::string& answer = command == "version" ? config_.version
                                : command == "name"  ? config_.product_name
                                                     : config_.identifier;
    responder->resolve(Json(answer).dump());
  } else if (plugin == "process" && command == "restart") {
    // On success the process is ending; the page goes with it.
    if (auto restarted = process_.restart(); !restarted) responder->reject(restarted.error());
  } else if (plugin == "process" && command == "exit") {
    const Json code = arguments.is_object() ? arguments.value("code", Json(0)) : Json(0);
    process_.exit(code.is_number_integer() ? code.get<int>() : 0);
  } else if (auto found = plugins_.find(plugin); found != plugins_.end()) {
    found->second->call(command, arguments, responder);
  } else {
    reject_with_text(*responder, "Command " + name + " not found");
  }
}

}  // namespace mirvak
