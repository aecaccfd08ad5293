// The cost of one text piece of a streamed chat reply: a 50 KB reply with 200 placeholders
// arriving in 2,000 pieces goes through the stream reader, the unmasking against the
// conversation's table read from a real vault (under the vault lock, as the reply does) and the
// "chat-stream" event's JSON. The counters give the mean time per piece over the first and the
// last 100 pieces:
//  - BM_ChatReplyPieces/incremental: what chat_reply does (each piece unmasked once, after the
//    part already unmasked);
//  - BM_ChatReplyPieces/whole: the whole reply so far unmasked again for every piece.
// The machine is shared: compare medians of repetitions (--benchmark_repetitions=5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "account/chat_stream.h"
#include "base/json.h"
#include "base/utf8.h"
#include "commands/app_state.h"
#include "commands/cloud_steps.h"
#include "commands/with_open_vault.h"
#include "masking/reply_unmasker.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/mask_entries_store.h"

namespace mirvak {
namespace {

constexpr std::size_t kReplyBytes = 50 * 1024;
constexpr int kPlaceholders = 200;
constexpr int kPieces = 2000;
constexpr int kEdge = 100;

// A reply of about 50 KB of Turkish legal prose with the placeholders spread through it.
std::string make_reply() {
  const std::string filler =
      "Davacı vekili dilekçesinde müvekkilinin kira sözleşmesinden doğan alacağını talep etmiş, "
      "mahkemece yapılan yargılama sonunda ";
  std::string reply;
  for (int i = 0; reply.size() < kReplyBytes; ++i) {
    std::size_t cut = 40 + i % 60;
    while (is_utf8_continuation(filler[cut])) --cut;
    reply += filler.substr(0, cut);
    reply += i % 2 == 0 ? "[KİŞİ_" : "[TCKN_";
    reply += std::to_string(i % kPlaceholders / 2 + 1) + "] ";
  }
  return reply;
}

// The reply cut into pieces at character boundaries, so a placeholder is often cut in two.
std::vector<std::string> make_pieces(const std::string& reply) {
  std::vector<std::string> pieces;
  const std::size_t step = reply.size() / kPieces;
  std::size_t at = 0;
  for (int i = 0; i < kPieces; ++i) {
    std::size_t end = i + 1 == kPieces ? reply.size() : at + step;
    while (end < reply.size() && is_utf8_continuation(reply[end])) ++end;
    pieces.push_back(reply.substr(at, end - at));
    at = end;
  }
  return pieces;
}

std::string sse_chunk(const std::string& piece) {
  Json event = {{"type", "text-delta"}, {"delta", piece}};
  return "data: " + event.dump() + "\n\n";
}

struct BenchVault {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "mirvak-chat-bench";
  AppState state;
  std::string conversation;

  BenchVault() : state(folder, system_clock(), platform_credential_store()) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Secret key(kVaultKeyBytes);
    for (std::size_t i = 0; i < key.size(); ++i) key.expose()[i] = static_cast<std::uint8_t>(i);
    auto vault = Vault::create(folder / "vault.db", key);
    if (!vault) throw std::runtime_error(app_error_message(vault.error()));
    conversation = *create_conversation(*vault, system_clock(), "Bench");
    std::vector<MaskEntry> entries;
    for (int i = 1; i <= kPlaceholders / 2; ++i) {
      entries.push_back(make_mask_entry("[KİŞİ_" + std::to_string(i) + "]",
                                        "Kişi Soyadı" + std::to_string(i), EntityKind::Kisi));
      entries.push_back(make_mask_entry("[TCKN_" + std::to_string(i) + "]",
                                        std::to_string(10000000000 + i), EntityKind::Tckn));
    }
    if (!add_mask_entries(*vault, system_clock(), conversation, entries)) {
      throw std::runtime_error("entries");
    }
    **state.current_vault.lock() = std::move(*vault);
  }
  ~BenchVault() {
    (**state.current_vault.lock()).reset();
    std::filesystem::remove_all(folder);
  }
};

void BM_ChatReplyPieces(benchmark::State& bench, bool incremental) {
  BenchVault vault;
  const std::string reply = make_reply();
  std::vector<std::string> chunks;
  for (const auto& piece : make_pieces(reply)) chunks.push_back(sse_chunk(piece));
  using Clock = std::chrono::steady_clock;
  double first_ns = 0;
  double last_ns = 0;
  std::size_t payload_bytes = 0;
  for (auto _ : bench) {
    ChatStreamReader reader;
    ReplyUnmasker unmasker;
    for (int i = 0; i < kPieces; ++i) {
      const auto start = Clock::now();
      const ChatStreamRead read = reader.feed(chunks[i]);
      for (const auto& event : read.events) {
        unmasker.append(std::get<TextDelta>(event).text);
        Result<std::string> shown =
            incremental
                ? with_open_vault_unmask_reply(vault.state, vault.conversation, unmasker)
                : with_open_vault_unmask_text(vault.state, vault.conversation, unmasker.raw());
        Json payload = Json::object();
        payload["conversationId"] = vault.conversation;
        payload["text"] = shown ? std::move(*shown) : std::string();
        const std::string sent = payload.dump();
        payload_bytes = sent.size();
        benchmark::DoNotOptimize(sent.data());
      }
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      if (i < kEdge) first_ns += ns;
      if (i >= kPieces - kEdge) last_ns += ns;
    }
  }
  const double runs = static_cast<double>(bench.iterations()) * kEdge;
  bench.counters["first_100_us_per_piece"] = first_ns / runs / 1000.0;
  bench.counters["last_100_us_per_piece"] = last_ns / runs / 1000.0;
  bench.counters["last_event_bytes"] = static_cast<double>(payload_bytes);
}

BENCHMARK_CAPTURE(BM_ChatReplyPieces, incremental, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChatReplyPieces, whole, false)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirvak

BENCHMARK_MAIN();
