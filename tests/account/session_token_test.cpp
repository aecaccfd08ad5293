#include "account/session_token.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_table.h"
#include "support/fake_shell.h"
#include "support/test_token_store.h"

namespace mirvak {
namespace {

using testing::FaultyCredentialStore;
using testing::TestTokenStore;

TEST(SessionToken, LivesUnderItsOwnEntryOfTheApplicationService) {
  TestTokenStore tokens;
  EXPECT_EQ(tokens.stored(), "<none>");
  tokens.put("ilk");
  tokens.put("ikinci");
  EXPECT_EQ(tokens.stored(), "ikinci");
  // The store reports the service and user of the entries it was asked to open. The check for an
  // empty list matters because the loop below would pass without checking anything.
  const auto opened = tokens.store.opened();
  ASSERT_FALSE(opened.empty());
  for (const auto& [service, user] : opened) {
    EXPECT_EQ(service, kCredentialService);
    EXPECT_EQ(user, "session-token");
  }
  ASSERT_TRUE(delete_session_token(tokens.store, tokens.lock).has_value());
  EXPECT_EQ(tokens.stored(), "<none>");
  EXPECT_TRUE(delete_session_token(tokens.store, tokens.lock).has_value())
      << "nothing stored is no failure";
}

TEST(SessionToken, RefusesATokenBeyondTheSecretLimitBeforeWriting) {
  // The limit is 2,560 bytes of UTF-16: 1,280 ASCII characters, 640 characters beyond U+FFFF.
  struct Case {
    const char* label;
    std::string token;
    bool stored;
  };
  std::string astral;
  // Each character is four bytes in UTF-8 and also four in UTF-16, so 640 of them make exactly
  // 2,560 bytes and one more makes 2,564.
  for (int i = 0; i < 640; ++i) astral += "\xF0\x9F\x93\x9C";  // U+1F4DC, two UTF-16 units
  const Case cases[] = {
      {"1280 ASCII", std::string(1280, 'a'), true},
      {"1281 ASCII", std::string(1281, 'a'), false},
      {"1280 two-byte letters",
       [] {
         // "ç" is two bytes in UTF-8 but a single UTF-16 unit, so this text fits exactly; a limit
         // of 1,280 on the UTF-8 length would refuse it.
         std::string text;
         for (int i = 0; i < 1280; ++i) text += "ç";
         return text;
       }(),
       true},
      {"640 astral characters", astral, true},
      {"one more astral character", astral + "\xF0\x9F\x93\x9C", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestTokenStore tokens;
    // With an earlier token in place, a refusal that left the entry alone can be told from one
    // that overwrote or erased it.
    tokens.put("önceki");
    auto stored = store_session_token(tokens.store, tokens.lock, Secret::copy_of(c.token));
    EXPECT_EQ(stored.has_value(), c.stored);
    if (c.stored) {
      EXPECT_EQ(tokens.stored(), c.token);
    } else {
      EXPECT_EQ(stored.error().kind(), AppError::Kind::Keychain);
      EXPECT_EQ(tokens.stored(), "önceki") << "nothing written";
    }
  }
}

TEST(SessionToken, AccountLogoutRemovesTheTokenAndAnswersTheStoreFailure) {
  const CommandTable table = build_command_table();
  const Command* logout = table.find("account_logout");
  ASSERT_NE(logout, nullptr);
  EXPECT_EQ(logout->runs, Runs::EventLoop);

  TestTokenStore tokens;
  // The state works on the store inside tokens, which is how tokens.stored() sees what the command
  // did.
  AppState state("/nonexistent-data-folder", system_clock(), tokens.store);
  testing::FakeShell shell;
  AppHandle handle = shell.handle();
  CommandContext context{handle, state};

  tokens.put("jeton");
  auto answer = logout->run(context, Json::object());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, Json(nullptr));
  EXPECT_EQ(tokens.stored(), "<none>");

  answer = logout->run(context, Json::object());
  ASSERT_TRUE(answer.has_value()) << "logging out twice is no failure";

  // The logouts above emptied the store, so a token goes in again before Delete is made to fail.
  tokens.put("jeton");
  tokens.store.fail(FaultyCredentialStore::Call::Delete,
                    credential_store_errors::platform_failure("reddedildi"));
  answer = logout->run(context, Json::object());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(app_error_message(answer.error()),
            "Anahtar zinciri hatası: Platform secure storage failure: reddedildi");
}

}  // namespace
}  // namespace mirvak
