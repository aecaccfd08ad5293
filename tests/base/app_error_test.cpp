#include "base/app_error.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace mirvak {
namespace {

TEST(AppError, EveryKindHasItsMessage) {
  struct Case {
    AppError error;
    std::string message;
  };
  const Case cases[] = {
      {AppError::vault_missing(), "Kasa bulunamadı. Önce kasa kurulumunu tamamlayın."},
      {AppError::vault_locked(), "Kasa kilitli. Önce kasayı açın."},
      {AppError::vault_already_exists(), "Bu cihazda zaten bir kasa var."},
      {AppError::wrong_key(), "Kasa açılamadı — anahtar veya parola hatalı."},
      {AppError::invalid_recovery_phrase("12 kelime olmalı"),
       "Kurtarma ifadesi geçersiz: 12 kelime olmalı"},
      {AppError::keychain("erişim reddedildi"), "Anahtar zinciri hatası: erişim reddedildi"},
      {AppError::unknown_rule("iban"), "Geçersiz kural kimliği: iban"},
      {AppError::database("disk I/O error"), "Veritabanı hatası: disk I/O error"},
      {AppError::io(""), "Dosya hatası: "},
      {AppError::network("zaman aşımı"), "Sunucuya ulaşılamadı: zaman aşımı"},
      {AppError::sign_in("giriş iptal edildi"), "Giriş tamamlanamadı: giriş iptal edildi"},
      {AppError::session_expired(), "Oturumun süresi doldu. Yeniden giriş yapın."},
      {AppError::chat_unavailable(),
       "Yapay zekâ bağlantısı henüz açılmadı. Sohbetleriniz kasada kaydediliyor; bağlantı "
       "açılınca yanıt alabileceksiniz."},
      {AppError::other("sohbet bulunamadı"), "sohbet bulunamadı"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(static_cast<int>(c.error.kind()), index++) << "variants keep their order";
    EXPECT_EQ(app_error_message(c.error), c.message);
    EXPECT_EQ(Json::parse(app_error_to_json(c.error)).get<std::string>(), c.message);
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
