#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"

namespace mirvak::testing {

inline constexpr char kChatSend[] = "/api/DesktopChat/send";
inline const std::string kChatTckn = "10000000146";
inline const std::string kChatParty = "Nehir Tunalı";
inline const std::string kComposer = "textarea[aria-label='Mesaj']";

// The chat tests' start: signed in against the fake cloud, the chat available and open, the
// party name in the dictionary. The application must end cleanly; when a test failed, what it
// wrote is shown.
class SignedInChat : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_.answer("GET", "/api/DesktopChat/status", CloudAnswer::json(200, {{"available", true}}));
    app_ = start_signed_in(world_, cloud_);
    ASSERT_TRUE(app_);
    const Json added = app_->invoke("dictionary_add", {{"value", kChatParty}, {"kind", "kisi"}});
    ASSERT_TRUE(added.contains("value")) << added.dump();
    ASSERT_TRUE(app_->wait_for_text("Bu sohbet boş"));
  }
  // Runs the checks of a derived fixture on the running application, then ends it.
  void finish_app() {
    EXPECT_EQ(app_->finish(), 0);
    if (HasFailure()) std::cerr << "the application wrote:\n" << app_->stderr_text() << "\n";
  }

  AppWorld world_;
  FakeCloud cloud_;
  std::unique_ptr<RunningApp> app_;
};

}  // namespace mirvak::testing
