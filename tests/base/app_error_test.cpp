/*
 * Pins what an AppError turns into: the message for the user, that message as a JSON string, the
 * kind's name, and the object sent to the page. The first test goes through the kinds one by one
 * and holds all four forms against the same row. The other two look closer at single steps: how
 * the text of a network error is turned into a message, and how the JSON string is escaped. The
 * expected texts are written out in full, so a changed wording has to be changed here as well.
 */
#include "base/app_error.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace mirvak {
namespace {

// Where a kind takes a detail, the row shows how it is joined to the fixed text:
// `unknown_rule("iban")` ends in ": iban", while `other` and `cancelled` show the detail alone.
TEST(AppError, EveryKindHasItsMessage) {
  struct Case {
    AppError error;
    std::string message;
    const char* kind;  // as the page knows it
  };
  // The rows stand in the order of the kinds, because the loop compares each position with the
  // numeric value of the kind. The empty `io` detail leaves its prefix with the colon and blank.
  const Case cases[] = {
      {AppError::vault_missing(), "Kasa bulunamadı. Önce kasa kurulumunu tamamlayın.",
       "vaultMissing"},
      {AppError::vault_locked(), "Kasa kilitli. Önce kasayı açın.", "vaultLocked"},
      {AppError::vault_already_exists(), "Bu cihazda zaten bir kasa var.", "vaultAlreadyExists"},
      {AppError::wrong_key(), "Kasa açılamadı — anahtar veya parola hatalı.", "wrongKey"},
      {AppError::invalid_recovery_phrase("12 kelime olmalı"),
       "Kurtarma ifadesi geçersiz: 12 kelime olmalı", "invalidRecoveryPhrase"},
      {AppError::keychain("erişim reddedildi"), "Anahtar zinciri hatası: erişim reddedildi",
       "keychain"},
      {AppError::unknown_rule("iban"), "Geçersiz kural kimliği: iban", "unknownRule"},
      {AppError::database("disk I/O error"), "Veritabanı hatası: disk I/O error", "database"},
      {AppError::io(""), "Dosya hatası: ", "io"},
      {AppError::network("zaman aşımı"), "Bulut işlemi tamamlanamadı: zaman aşımı", "network"},
      {AppError::sign_in("giriş iptal edildi"), "Giriş tamamlanamadı: giriş iptal edildi",
       "signIn"},
      {AppError::session_expired(), "Oturumun süresi doldu. Yeniden giriş yapın.",
       "sessionExpired"},
      {AppError::chat_unavailable(),
       "Yapay zekâ bağlantısı henüz açılmadı. Sohbetleriniz kasada kaydediliyor; bağlantı "
       "açılınca yanıt alabileceksiniz.",
       "chatUnavailable"},
      {AppError::other("sohbet bulunamadı"), "sohbet bulunamadı", "other"},
      {AppError::cancelled("yanıt iptal edildi"), "yanıt iptal edildi", "cancelled"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Counts from 0, so `vault_missing` must be 0 and `cancelled`, the fifteenth row, 14. A kind
    // inserted in the middle shifts the later ones and fails here until its row is added in the
    // same place.
    EXPECT_EQ(static_cast<int>(c.error.kind()), index++) << "variants keep their order";
    EXPECT_EQ(app_error_message(c.error), c.message);
    // Parsed before comparing, so this checks the content and not the spelling of the escapes.
    EXPECT_EQ(Json::parse(app_error_to_json(c.error)).get<std::string>(), c.message);
    EXPECT_EQ(app_error_kind_name(c.error), c.kind);
    // Compares whole objects: a further member would fail, while the order of the members does not
    // matter.
    EXPECT_EQ(Json::parse(app_error_to_page_json(c.error)),
              (Json{{"message", c.message}, {"kind", c.kind}}));
  }
}

// Texts in the form of an HTTP client error become fixed sentences without the address; other text
// is kept behind the general prefix.
TEST(AppError, NetworkMessageSaysWhetherTheServerWasReachedAndNeverNamesTheUrl) {
  // A quota answer and a too-large answer read "Sunucuya ulaşılamadı:", and a too-large body
  // showed the client's English text with the URL.
  const std::string url = "https://api.example/api/AI/court-decisions/search?query=Ay%C5%9Fe";
  struct Case {
    std::string text;
    std::string message;
  };
  // Several forms occur with and without the "for url" ending and must give the same sentence.
  // Status errors keep the code and reason, so 429 stays readable, but lose the address. The last
  // row shares its beginning with the first, "error sending request", and goes on with an "s", so
  // comparing beginnings alone would not be enough. Empty text gives the general sentence closed
  // with a full stop, with no colon left hanging.
  const Case cases[] = {
      {"error sending request for url (" + url + ")",
       "Sunucuya ulaşılamadı. İnternet bağlantınızı denetleyip yeniden deneyin."},
      {"builder error",
       "İstek hazırlanamadığı için sunucuya gönderilmedi. Uygulamayı yeniden başlatıp yeniden "
       "deneyin."},
      {"builder error for url (" + url + ")",
       "İstek hazırlanamadığı için sunucuya gönderilmedi. Uygulamayı yeniden başlatıp yeniden "
       "deneyin."},
      {"error following redirect for url (" + url + ")",
       "Sunucu isteğe bir yönlendirmeyle yanıt verdi; güvenlik için izlenmedi ve işlemin sonucu "
       "alınamadı. Bir süre sonra yeniden deneyin."},
      {"request or response body error for url (" + url + ")",
       "Sunucunun yanıtı yarıda kesildi. İnternet bağlantınızı denetleyip yeniden deneyin."},
      {"error decoding response body",
       "Sunucunun yanıtı okunamadı. Bir süre sonra yeniden deneyin."},
      {"error decoding response body for url (" + url + ")",
       "Sunucunun yanıtı okunamadı. Bir süre sonra yeniden deneyin."},
      {"sunucunun yanıtı işlenemeyecek kadar büyük",
       "Sunucunun yanıtı işlenemeyecek kadar büyük olduğu için alınmadı. Bir süre sonra yeniden "
       "deneyin."},
      {"HTTP status client error (429 Too Many Requests) for url (" + url + ")",
       "Sunucu isteği geri çevirdi (429 Too Many Requests). Bir süre sonra yeniden deneyin."},
      {"HTTP status server error (503 Service Unavailable) for url (" + url + ")",
       "Sunucuda bir hata oluştu (503 Service Unavailable). Bir süre sonra yeniden deneyin."},
      {"Aylık soru hakkınız doldu", "Bulut işlemi tamamlanamadı: Aylık soru hakkınız doldu"},
      {"sunucu 429 Too Many Requests döndürdü",
       "Bulut işlemi tamamlanamadı: sunucu 429 Too Many Requests döndürdü"},
      {"", "Bulut işlemi tamamlanamadı."},
      // A server's word that merely starts like a client's kind is shown as it is.
      {"error sending requests is disabled",
       "Bulut işlemi tamamlanamadı: error sending requests is disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app_error_message(AppError::network(c.text)), c.message);
  }
}

TEST(AppError, JsonFormEscapesQuotesAndControlCharactersOnly) {
  // Holds one of each case: a quote, a backslash, control characters with a short escape (line
  // feed, tab), one without (0x01), and Turkish letters.
  const AppError error = AppError::database("near \"x\": line\nbreak\t\\ \x01 ğüşİ");
  const std::string json = app_error_to_json(error);
  EXPECT_EQ(json, "\"Veritabanı hatası: near \\\"x\\\": line\\nbreak\\t\\\\ \\u0001 ğüşİ\"");
  // Reading the string back must give the plain message, so the escaping loses nothing.
  EXPECT_EQ(Json::parse(json).get<std::string>(), app_error_message(error));
}

}  // namespace
}  // namespace mirvak
