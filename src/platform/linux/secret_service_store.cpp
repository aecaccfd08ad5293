#include <libsecret/secret.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/credential_store.h"

// The credential store over the freedesktop Secret Service (gnome-keyring, KWallet and others)
// through libsecret. An entry is one item of the default collection whose attributes are the
// service and the user under our own schema; its secret is stored as "text/plain".

namespace mirvak {
namespace {

namespace errors = credential_store_errors;

const SecretSchema kSchema = {"ai.mirvak.Credential",
                              SECRET_SCHEMA_NONE,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemsPtr = std::unique_ptr<GList, ItemListFree>;

// D-Bus errors that mean nobody answers for the Secret Service on this session bus.
bool is_unreachable(const GError& error) {
  if (error.domain == G_DBUS_ERROR) {
    switch (error.code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        return true;
      default:
        return false;
    }
  }
  return error.domain == G_IO_ERROR && error.code == G_IO_ERROR_CLOSED;
}

AppError store_error(const GError& error) {
  return is_unreachable(error) ? errors::no_access(error.message)
                               : errors::platform_failure(error.message);
}

Result<ServicePtr> connect() {
  GError* raw_error = nullptr;
  // libsecret keeps one connection per process and hands out references to it.
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error);
  ErrorPtr error(raw_error);
  if (service == nullptr) {
    return errors::no_access(error ? error->message : "the Secret Service did not answer");
  }
  return ServicePtr(service);
}

AttributesPtr attributes_of(const CredentialEntry& entry) {
  return AttributesPtr(secret_attributes_build(&kSchema, "service", entry.service.c_str(), "user",
                                               entry.user.c_str(), nullptr));
}

// g_utf8_validate stops at a NUL character, which is valid UTF-8: the runs between NULs are
// checked one by one.
bool is_utf8(std::string_view text) {
  while (true) {
    const std::size_t nul = text.find('\0');
    const std::string_view run = text.substr(0, nul);
    if (!g_utf8_validate(run.data(), static_cast<gssize>(run.size()), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

// D-Bus carries names as UTF-8 strings without NUL characters.
Result<void> check_name(std::string_view attribute, std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    return errors::name_invalid(attribute, "it contains a NUL character");
  }
  if (!is_utf8(name)) {
    return errors::name_invalid(attribute, "it is not UTF-8 text");
  }
  return ok();
}

class SecretServiceStore final : public CredentialStore {
 public:
  Result<CredentialEntry> open_entry(std::string_view service, std::string_view user) override {
    if (auto checked = check_name("service", service); !checked) return checked.error();
    if (auto checked = check_name("user", user); !checked) return checked.error();
    return CredentialEntry{std::string(service), std::string(user)};
  }

  Result<void> set_secret(const CredentialEntry& entry, const Secret& text) override {
    auto service = connect();
    if (!service) return service.error();
    const std::string_view bytes = text.expose_text();
    // secret_value_new copies the bytes into libsecret's wiped, non-pageable memory.
    ValuePtr value(secret_value_new(bytes.empty() ? "" : bytes.data(),
                                    static_cast<gssize>(bytes.size()), "text/plain"));
    const std::string label = entry.user + "." + entry.service;
    GError* raw_error = nullptr;
    const gboolean stored = secret_service_store_sync(
        service->get(), &kSchema, attributes_of(entry).get(), SECRET_COLLECTION_DEFAULT,
        label.c_str(), value.get(), nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (!stored) {
      return error ? store_error(*error) : errors::platform_failure("the secret was not stored");
    }
    return ok();
  }

  Result<std::optional<Secret>> get_secret(const CredentialEntry& entry) override {
    auto service = connect();
    if (!service) return service.error();
    GError* raw_error = nullptr;
    // Every match, not just the first: two items for one entry must not be read at random.
    ItemsPtr items(secret_service_search_sync(
        service->get(), &kSchema, attributes_of(entry).get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                       SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &raw_error));
    ErrorPtr error(raw_error);
    if (error) return store_error(*error);

    const guint count = g_list_length(items.get());
    if (count == 0) return std::optional<Secret>();
    if (count > 1) {
      std::string paths;
      for (GList* item = items.get(); item != nullptr; item = item->next) {
        if (!paths.empty()) paths += ", ";
        paths += g_dbus_proxy_get_object_path(G_DBUS_PROXY(item->data));
      }
      return errors::ambiguous(count, paths);
    }
    ValuePtr value(secret_item_get_secret(SECRET_ITEM(items->data)));
    if (!value) return errors::platform_failure("the item is locked");
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    const std::string_view text(bytes, size);
    if (!is_utf8(text)) return errors::not_text();
    return std::optional<Secret>(Secret::copy_of(text));
  }

  Result<void> delete_entry(const CredentialEntry& entry) override {
    auto service = connect();
    if (!service) return service.error();
    GError* raw_error = nullptr;
    // False without an error means there was nothing to delete, which counts as done.
    secret_service_clear_sync(service->get(), &kSchema, attributes_of(entry).get(), nullptr,
                              &raw_error);
    ErrorPtr error(raw_error);
    if (error) return store_error(*error);
    return ok();
  }
};

}  // namespace

CredentialStore& platform_credential_store() {
  static SecretServiceStore store;
  return store;
}

}  // namespace mirvak
