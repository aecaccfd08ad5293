// The time the page takes to draw each piece of a streamed reply in a long conversation: the
// real application (signed in against the fake cloud on 127.0.0.1) shows a conversation of 500
// stored messages while a 50 KB reply streams in 500 pieces, 20 ms apart. For each "chat-stream"
// event the page notes the time from its arrival to the end of the next drawn frame; the program
// prints the median, the 95th percentile and the largest of those times.
//
//   scripts/with-xvfb build-test/bench/chat_draw_page_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "account/session_token.h"
#include "base/json.h"
#include "platform/credential_store.h"
#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"

namespace mirvak {
namespace {

constexpr std::size_t kReplyBytes = 50 * 1024;
constexpr int kPieces = 500;

// A paragraph of a lawyer's text, about 300 characters.
const std::string kParagraph =
    "Davacı vekili dava dilekçesinde, taraflar arasındaki kira sözleşmesinin 01.03.2019 tarihinde "
    "başladığını, kira bedelinin piyasa koşullarının altında kaldığını ileri sürerek kira "
    "bedelinin tespitine karar verilmesini talep etmiştir. Davalı vekili davanın reddini "
    "savunmuştur.\n";

int fail(const std::string& what) {
  std::fprintf(stderr, "chat_draw_page_bench: %s\n", what.c_str());
  return 1;
}

int run(int stored_messages) {
  testing::AppWorld world;
  testing::FakeCloud cloud;
  world.set_cloud(cloud);
  cloud.answer("GET", "/api/User", testing::CloudAnswer::json(200, {{"firstName", "Deniz"}}));
  cloud.answer("GET", "/api/DesktopChat/status",
               testing::CloudAnswer::json(200, {{"available", true}}));
  testing::CloudStream reply;
  const std::string piece = [] {
    std::string text;
    while (text.size() < kReplyBytes / kPieces) text += "kira bedeli tespit ";
    return text.substr(0, kReplyBytes / kPieces);
  }();
  for (int at = 0; at < kPieces; ++at) {
    reply.text_delta(at % 10 == 9 ? piece + "\n" : piece).pause(std::chrono::milliseconds(20));
  }
  cloud.stream("POST", "/api/DesktopChat/send", reply.finish());

  testing::create_keychain_vault(world);
  // The session token, stored on the world's bus as a sign-in leaves it.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", world.bus_address().c_str(), 1);
  SessionTokenLock token_lock;  // the only writer of this process
  if (!store_session_token(platform_credential_store(), token_lock, Secret::copy_of("t-bench"))
           .has_value()) {
    return fail("the session token could not be stored");
  }

  {
    auto app = world.start();
    if (!app->wait_for_text("KASA AÇIK")) return fail("the vault did not open");
    const Json id = app->invoke("conversation_create", {{"title", "Uzun kira davası"}});
    if (!id.contains("value")) return fail(id.dump());
    for (int at = 0; at < stored_messages; ++at) {
      const bool user = at % 2 == 0;
      const std::string text = (user ? "Soru " : "Yanıt ") + std::to_string(at) + ": " +
                               (user ? kParagraph : kParagraph + kParagraph + kParagraph);
      const Json added = app->invoke("message_append", {{"conversationId", id.at("value")},
                                                        {"role", user ? "user" : "assistant"},
                                                        {"content", text},
                                                        {"sentContent", text}});
      if (!added.contains("value")) return fail(added.dump());
    }
    app->finish();
  }

  auto app = world.start();
  if (!app->wait_for_text(stored_messages > 0 ? "Soru 0" : "Bu sohbet boş"))
    return fail("the long conversation was not shown");
  // The same measure with nothing to draw: the floor of the figure on this display.
  const Json idle = app->evaluate(
      "const times = []; for (let i = 0; i < 50; i++) { const start = performance.now();"
      "  await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));"
      "  times.push(performance.now() - start); }"
      "times.sort((a, b) => a - b); return times[25];");
  app->evaluate(
      "window.benchDraws = []; window.mirvak.listen('chat-stream', () => {"
      "  const start = performance.now();"
      "  requestAnimationFrame(() => setTimeout(() =>"
      "    window.benchDraws.push(performance.now() - start), 0));"
      "}); return true;");
  if (!app->type("textarea[aria-label='Mesaj']", "Kira artışını özetle")) return fail("type");
  if (!app->click("Gönder") || !app->click("Onayla ve gönder")) return fail("send");
  if (!app->wait_for_text("Durdur") || !app->wait_for_text_gone("Durdur")) {
    return fail("the reply did not end");
  }
  const Json draws = app->evaluate("return window.benchDraws").value("value", Json::array());
  std::vector<double> times = draws.get<std::vector<double>>();
  if (times.empty()) return fail("no piece was drawn");
  std::sort(times.begin(), times.end());
  const auto at = [&](double share) {
    return times[std::size_t(share * double(times.size() - 1))];
  };
  std::printf("pieces drawn: %zu of %d (%d stored messages, %zu KB reply)\n", times.size(), kPieces,
              stored_messages, kReplyBytes / 1024);
  std::printf("time to draw a piece: median %.1f ms, p95 %.1f ms, largest %.1f ms\n", at(0.5),
              at(0.95), times.back());
  std::printf("an idle frame by the same measure: median %.1f ms\n", idle.value("value", 0.0));
  app->screenshot("chat-long-conversation");
  app->finish();
  return 0;
}

}  // namespace
}  // namespace mirvak

// The number of stored messages may be given (500 by default).
int main(int argc, char** argv) { return mirvak::run(argc > 1 ? std::atoi(argv[1]) : 500); }
