// The time the page takes to draw each piece of a streamed reply in a long conversation: the
// real application (signed in against the fake cloud on 127.0.0.1) shows a conversation of 500
// stored messages while a 50 KB reply streams in 500 pieces, 20 ms apart. For each "chat-stream"
// event the page notes the time from its arrival to the end of the next drawn frame; the program
// prints the median, the 95th percentile and the largest of those times.
//
// With "flood", a reply of about 165 KB in 3,000 pieces sent without pause to an empty
// conversation: the time from the cloud taking the request (it then sends every piece at once)
// to the whole reply on the page, and the resident memory of the program and of WebKit's web
// process, at their peak and 3 s after the reply.
//
//   scripts/with-xvfb build-test/bench/chat_draw_page_bench [stored messages | flood]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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

// The session token, stored on the world's bus as a sign-in leaves it.
bool store_bench_token(const testing::AppWorld& world) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", world.bus_address().c_str(), 1);
  SessionTokenLock token_lock;  // the only writer of this process
  return store_session_token(platform_credential_store(), token_lock, Secret::copy_of("t-bench"))
      .has_value();
}

void answer_chat_account(testing::FakeCloud& cloud) {
  cloud.answer("GET", "/api/User", testing::CloudAnswer::json(200, {{"firstName", "Deniz"}}));
  cloud.answer("GET", "/api/DesktopChat/status",
               testing::CloudAnswer::json(200, {{"available", true}}));
}

// Resident memory of a process in MiB: {peak, now}, from /proc.
struct Resident {
  double peak = 0;
  double now = 0;
};

Resident resident_of(pid_t pid) {
  Resident memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    const auto kib = [&] { return std::strtod(line.c_str() + line.find(':') + 1, nullptr); };
    if (line.starts_with("VmHWM:")) memory.peak = kib() / 1024;
    if (line.starts_with("VmRSS:")) memory.now = kib() / 1024;
  }
  return memory;
}

// The web process WebKit started for the program `root` (inside its sandbox), or -1.
pid_t web_process_of(pid_t root) {
  const std::filesystem::path process = "/proc/" + std::to_string(root);
  std::string name;
  std::getline(std::ifstream(process / "comm"), name);
  if (name.starts_with("WebKitWebProces")) return root;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) {
      if (const pid_t web = web_process_of(child); web >= 0) return web;
    }
  }
  return -1;
}

int run_flood() {
  constexpr int kFloodPieces = 3000;
  constexpr std::size_t kPieceBytes = 55;
  const std::string end_mark = "Yanıtın sonu.";
  testing::AppWorld world;
  testing::FakeCloud cloud;
  world.set_cloud(cloud);
  answer_chat_account(cloud);
  testing::CloudStream reply;
  std::string piece;
  while (piece.size() < kPieceBytes) piece += "kira bedeli tespit ";
  piece.resize(kPieceBytes);
  for (int at = 0; at + 1 < kFloodPieces; ++at)
    reply.text_delta(at % 10 == 9 ? piece + "\n" : piece);
  reply.text_delta(end_mark).finish();
  const auto asked_at = std::make_shared<std::atomic<std::int64_t>>(0);
  cloud.handle("POST", "/api/DesktopChat/send",
               [asked_at, reply](const testing::CloudRequest&) -> testing::CloudReply {
                 asked_at->store(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
                 return reply;
               });

  testing::create_keychain_vault(world);
  if (!store_bench_token(world)) return fail("the session token could not be stored");
  auto app = world.start();
  if (!app->wait_for_text("Bu sohbet boş")) return fail("the empty conversation was not shown");
  const pid_t web = web_process_of(app->process().pid());
  if (web < 0) return fail("no web process found");
  // Notes the wall-clock time at which the page first shows the reply's end, once drawn.
  app->evaluate(
      "window.benchShown = 0; window.benchTaken = 0;"
      "window.mirvak.listen('chat-stream', () => { window.benchTaken += 1; });"
      "const mark = " +
      Json(end_mark).dump() +
      ";"
      "const look = () => { const texts = document.querySelectorAll('.assistant-text');"
      "  const last = texts[texts.length - 1]?.lastChild;"
      "  if (last && last.textContent.endsWith(mark)) {"
      "    requestAnimationFrame(() => setTimeout(() => { window.benchShown = Date.now(); }, 0));"
      "  } else setTimeout(look, 5); };"
      "look(); return true;");
  if (!app->type("textarea[aria-label='Mesaj']", "Kira artışını özetle")) return fail("type");
  if (!app->click("Gönder") || !app->click("Onayla ve gönder")) return fail("send");
  double shown = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (shown == 0) {
    if (std::chrono::steady_clock::now() > limit) return fail("the whole reply was not shown");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = app->evaluate("return window.benchShown").value("value", 0.0);
  }
  if (!app->wait_for_text_gone("Durdur")) return fail("the reply did not end");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const Resident program = resident_of(app->process().pid());
  const Resident page = resident_of(web);
  std::printf("flood: %d pieces, %zu KB, sent without pause\n", kFloodPieces,
              (kPieceBytes * kFloodPieces) / 1000);
  std::printf("chat-stream events the page took: %d\n",
              app->evaluate("return window.benchTaken").value("value", 0));
  std::printf("whole reply shown %.2f s after the cloud took the request\n",
              (shown - double(asked_at->load())) / 1000);
  std::printf("program: peak %.0f MiB, 3 s after the reply %.0f MiB\n", program.peak, program.now);
  std::printf("web process: peak %.0f MiB, 3 s after the reply %.0f MiB\n", page.peak, page.now);
  app->screenshot("chat-flood");
  app->finish();
  return 0;
}

int run(int stored_messages) {
  testing::AppWorld world;
  testing::FakeCloud cloud;
  world.set_cloud(cloud);
  answer_chat_account(cloud);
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
  if (!store_bench_token(world)) return fail("the session token could not be stored");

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

// The number of stored messages may be given (500 by default), or "flood".
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "flood") return mirvak::run_flood();
  return mirvak::run(argc > 1 ? std::atoi(argv[1]) : 500);
}
