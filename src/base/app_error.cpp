/*
 * Turns an AppError into what people and the page see. app_error_message picks the sentence by
 * kind and leaves Network errors to network_message, which sorts them further by their text. The
 * JSON functions build on that message: app_error_to_json quotes and escapes it, and
 * app_error_to_page_json adds the kind's name. The functions at the end go the other way and make
 * errors from system codes and JSON reader texts.
 */
#include "base/app_error.h"

#include <cstdio>

#include "base/client_error_text.h"

namespace mirvak {
namespace {

// The carried text up to " for url (": the URL may hold the user's search words.
std::string_view without_url(std::string_view text) {
  // Without the marker, find gives npos and substr returns the whole text.
  return text.substr(0, text.find(" for url ("));
}

// The status text inside "HTTP status … error (" status ")".
std::string_view status_of(std::string_view text, std::string_view prefix) {
  // The text must start with the prefix, as both callers check. The URL goes first, since
  // otherwise the last ")" would be the URL's: a prefix followed by "404 Not Found) for url (...)"
  // becomes "404 Not Found".
  text = without_url(text).substr(prefix.size());
  if (text.ends_with(')')) text.remove_suffix(1);
  return text;
}

// Says whether the server was reached, what went wrong and what the user can do. The client's
// own English texts are told by their kind; any other text is the server's word or ours.
std::string network_message(std::string_view text) {
  using namespace client_error_kind;
  // The kinds are compared as whole texts, so a server message that merely contains one of them
  // falls through to the general sentence at the end.
  const std::string_view kind = without_url(text);
  if (kind == kSending) {
    return "Sunucuya ulaşılamadı. İnternet bağlantınızı denetleyip yeniden deneyin.";
  }
  if (kind == kBuilder) {
    return "İstek hazırlanamadığı için sunucuya gönderilmedi. Uygulamayı yeniden başlatıp "
           "yeniden deneyin.";
  }
  if (kind == kRedirect) {
    return "Sunucu isteğe bir yönlendirmeyle yanıt verdi; güvenlik için izlenmedi ve işlemin "
           "sonucu alınamadı. Bir süre sonra yeniden deneyin.";
  }
  if (kind == kBody) {
    return "Sunucunun yanıtı yarıda kesildi. İnternet bağlantınızı denetleyip yeniden deneyin.";
  }
  if (kind == kDecoding) {
    return "Sunucunun yanıtı okunamadı. Bir süre sonra yeniden deneyin.";
  }
  if (text == kAnswerTooLargeText) {
    return "Sunucunun yanıtı işlenemeyecek kadar büyük olduğu için alınmadı. Bir süre sonra "
           "yeniden deneyin.";
  }
  // The status differs from answer to answer, so these two are told by their prefix and the status
  // is carried into the sentence.
  if (text.starts_with(kClientStatusPrefix)) {
    return "Sunucu isteği geri çevirdi (" + std::string(status_of(text, kClientStatusPrefix)) +
           "). Bir süre sonra yeniden deneyin.";
  }
  if (text.starts_with(kServerStatusPrefix)) {
    return "Sunucuda bir hata oluştu (" + std::string(status_of(text, kServerStatusPrefix)) +
           "). Bir süre sonra yeniden deneyin.";
  }
  // An empty text would leave the general sentence ending in a bare colon.
  if (text.empty()) return "Bulut işlemi tamamlanamadı.";
  return "Bulut işlemi tamamlanamadı: " + std::string(text);
}

}  // namespace

std::string app_error_message(const AppError& error) {
  using Kind = AppError::Kind;
  // There is no default case, so a compiler with switch warnings on can point out a new kind
  // without a message. The return after the switch covers values outside the enumerators.
  switch (error.kind()) {
    case Kind::VaultMissing:
      return "Kasa bulunamadı. Önce kasa kurulumunu tamamlayın.";
    case Kind::VaultLocked:
      return "Kasa kilitli. Önce kasayı açın.";
    case Kind::VaultAlreadyExists:
      return "Bu cihazda zaten bir kasa var.";
    case Kind::WrongKey:
      return "Kasa açılamadı — anahtar veya parola hatalı.";
    case Kind::InvalidRecoveryPhrase:
      return "Kurtarma ifadesi geçersiz: " + error.text();
    case Kind::Keychain:
      return "Anahtar zinciri hatası: " + error.text();
    case Kind::UnknownRule:
      return "Geçersiz kural kimliği: " + error.text();
    case Kind::Database:
      return "Veritabanı hatası: " + error.text();
    case Kind::Io:
      return "Dosya hatası: " + error.text();
    case Kind::Network:
      return network_message(error.text());
    case Kind::SignIn:
      return "Giriş tamamlanamadı: " + error.text();
    case Kind::SessionExpired:
      return "Oturumun süresi doldu. Yeniden giriş yapın.";
    case Kind::ChatUnavailable:
      return "Yapay zekâ bağlantısı henüz açılmadı. Sohbetleriniz kasada kaydediliyor; bağlantı "
             "açılınca yanıt alabileceksiniz.";
    case Kind::Other:
    case Kind::Cancelled:
      return error.text();
  }
  return error.text();
}

// Escapes quotes, backslashes and control characters, as JSON strings require. Other bytes are
// copied unchanged, so the Turkish letters stay UTF-8.
std::string app_error_to_json(const AppError& error) {
  const std::string message = app_error_message(error);
  std::string out;
  // Room for the message and its two quotes; escapes may still make the string grow.
  out.reserve(message.size() + 2);
  out += '"';
  for (const char ch : message) {
    // Where char is signed, a UTF-8 byte such as 0xC5 is negative and would pass the test for
    // values below 0x20; the cast prevents that.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

// The views point at string literals, so they stay valid after the error is gone. The page decides
// on these names, so changing one here means changing the page as well.
std::string_view app_error_kind_name(const AppError& error) {
  using Kind = AppError::Kind;
  switch (error.kind()) {
    case Kind::VaultMissing:
      return "vaultMissing";
    case Kind::VaultLocked:
      return "vaultLocked";
    case Kind::VaultAlreadyExists:
      return "vaultAlreadyExists";
    case Kind::WrongKey:
      return "wrongKey";
    case Kind::InvalidRecoveryPhrase:
      return "invalidRecoveryPhrase";
    case Kind::Keychain:
      return "keychain";
    case Kind::UnknownRule:
      return "unknownRule";
    case Kind::Database:
      return "database";
    case Kind::Io:
      return "io";
    case Kind::Network:
      return "network";
    case Kind::SignIn:
      return "signIn";
    case Kind::SessionExpired:
      return "sessionExpired";
    case Kind::ChatUnavailable:
      return "chatUnavailable";
    case Kind::Other:
      return "other";
    case Kind::Cancelled:
      return "cancelled";
  }
  return "other";
}

// The message arrives with its quotes from app_error_to_json, while the kind's quotes are added
// here.
std::string app_error_to_page_json(const AppError& error) {
  // The names are plain ASCII letters: they need no escaping.
  return "{\"message\":" + app_error_to_json(error) + ",\"kind\":\"" +
         std::string(app_error_kind_name(error)) + "\"}";
}

// The number follows the text in brackets, which keeps the cause identifiable when the system's
// wording varies.
AppError app_error_from_io(const std::error_code& code) {
  return AppError::io(code.message() + " (" + std::to_string(code.value()) + ")");
}

// Takes errno as a value, so the caller must read it before another call can change it. On Linux,
// 2 gives "No such file or directory (2)".
AppError app_error_from_errno(int errno_value) {
  return app_error_from_io(std::error_code(errno_value, std::generic_category()));
}

// Copies the text, because the error may outlive the view.
AppError app_error_from_json(std::string_view reader_text) {
  return AppError::other(std::string(reader_text));
}

}  // namespace mirvak
