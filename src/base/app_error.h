#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace mirvak {

// The one error type of the core. Each kind has one Turkish message for the user;
// nine kinds carry a text (the facility's own text, a reason, or the whole message). The page
// decides on the kind, never on the message.
class AppError {
 public:
  // In this order; the order is part of the contract.
  enum class Kind {
    VaultMissing,
    VaultLocked,
    VaultAlreadyExists,
    WrongKey,
    InvalidRecoveryPhrase,
    Keychain,
    UnknownRule,
    Database,
    Io,
    Network,
    SignIn,
    SessionExpired,
    ChatUnavailable,
    Other,
    // The person stopped the operation; no failure to show.
    Cancelled,
  };

  static AppError vault_missing() { return AppError(Kind::VaultMissing, {}); }
  static AppError vault_locked() { return AppError(Kind::VaultLocked, {}); }
  static AppError vault_already_exists() { return AppError(Kind::VaultAlreadyExists, {}); }
  static AppError wrong_key() { return AppError(Kind::WrongKey, {}); }
  static AppError invalid_recovery_phrase(std::string reason) {
    return AppError(Kind::InvalidRecoveryPhrase, std::move(reason));
  }
  static AppError keychain(std::string text) { return AppError(Kind::Keychain, std::move(text)); }
  static AppError unknown_rule(std::string key) {
    return AppError(Kind::UnknownRule, std::move(key));
  }
  static AppError database(std::string text) { return AppError(Kind::Database, std::move(text)); }
  static AppError io(std::string text) { return AppError(Kind::Io, std::move(text)); }
  static AppError network(std::string text) { return AppError(Kind::Network, std::move(text)); }
  static AppError sign_in(std::string reason) { return AppError(Kind::SignIn, std::move(reason)); }
  static AppError session_expired() { return AppError(Kind::SessionExpired, {}); }
  static AppError chat_unavailable() { return AppError(Kind::ChatUnavailable, {}); }
  static AppError other(std::string message) { return AppError(Kind::Other, std::move(message)); }
  static AppError cancelled(std::string message) {
    return AppError(Kind::Cancelled, std::move(message));
  }

  Kind kind() const { return kind_; }
  // The carried text; empty for the kinds without one.
  const std::string& text() const { return text_; }

  bool operator==(const AppError&) const = default;

 private:
  AppError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
};

// The user's message of an error: the only place messages are built.
std::string app_error_message(const AppError& error);

// The user's message of an error as one JSON string.
std::string app_error_to_json(const AppError& error);

// The name the page knows the error's kind by ("vaultLocked", "chatUnavailable", "cancelled").
std::string_view app_error_kind_name(const AppError& error);

// The error as the page receives it: {"message": the user's message, "kind": the kind's name}.
std::string app_error_to_page_json(const AppError& error);

// I/O failures become Io holding the system's text.
AppError app_error_from_io(const std::error_code& code);
AppError app_error_from_errno(int errno_value);

// Failures of the JSON reader or writer become Other holding the reader's text.
AppError app_error_from_json(std::string_view reader_text);

}  // namespace mirvak
