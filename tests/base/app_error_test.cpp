#include "base/app_error.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace mirvak {
namespace {

TEST(AppError, EveryKindHasItsMessage) {
  struct Case {
    AppError error;
    std::string message;
    const char* kind;  // as the page knows it
  };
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
      {AppError::network("zaman aşımı"), "Sunucuya ulaşılamadı: zaman aşımı", "network"},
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
    EXPECT_EQ(static_cast<int>(c.error.kind()), index++) << "variants keep their order";
    EXPECT_EQ(app_error_message(c.error), c.message);
    EXPECT_EQ(Json::parse(app_error_to_json(c.error)).get<std::string>(), c.message);
    EXPECT_EQ(app_error_kind_name(c.error), c.kind);
    EXPECT_EQ(Json::parse(app_error_to_page_json(c.error)),
              (Json{{"message", c.message}, {"kind", c.kind}}));
  }
}

TEST(AppError, JsonFormEscapesQuotesAndControlCharactersOnly) {
  const AppError error = AppError::database("near \"x\": line\nbreak\t\\ \x01 ğüşİ");
  const std::string json = app_error_to_json(error);
  EXPECT_EQ(json, "\"Veritabanı hatası: near \\\"x\\\": line\\nbreak\\t\\\\ \\u0001 ğüşİ\"");
  EXPECT_EQ(Json::parse(json).get<std::string>(), app_error_message(error));
}

}  // namespace
}  // namespace mirvak
