/*
 * Feeds server-sent chat streams to ChatStreamReader in pieces of many sizes and checks the
 * events, and the failure, that come out. The reader keeps an unfinished line between calls of
 * feed, so its chunks must arrive in order and one reader serves one stream. read_all gathers the
 * events of the whole stream, while read_reply stops where a reply ends or fails. Further tests
 * pass such events to ArtifactAccumulator, which builds documents from them, and check the JSON
 * bodies of chat requests and answers.
 */
#include "account/chat_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/artifact_accumulator.h"
#include "account/chat_request.h"
#include "base/json_depth.h"
#include "support/vault_test_support.h"

namespace mirvak {

// Lets GoogleTest print an event readably when a comparison fails. It is found by
// argument-dependent lookup, so it has to stand in the namespace of the event types; inside the
// unnamed namespace below it would not be found.
void PrintTo(const ChatStreamEvent& event, std::ostream* out) {
  std::visit(
      [out](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        // The lambda is instantiated once for each event type, and `if constexpr` drops the
        // branches of the others. With a plain `if`, e.text would have to compile for Finish as
        // well.
        if constexpr (std::is_same_v<E, TextDelta>) *out << "TextDelta{" << e.text << "}";
        if constexpr (std::is_same_v<E, ArtifactOpen>) {
          *out << "ArtifactOpen{" << e.id << ", " << e.title << "}";
        }
        if constexpr (std::is_same_v<E, ArtifactDelta>) {
          *out << "ArtifactDelta{" << e.id << ", " << e.delta << ", " << e.replace << "}";
        }
        if constexpr (std::is_same_v<E, ArtifactClose>) *out << "ArtifactClose{" << e.id << "}";
        if constexpr (std::is_same_v<E, StreamError>) *out << "StreamError{" << e.text << "}";
        if constexpr (std::is_same_v<E, Finish>) *out << "Finish";
      },
      event);
}

namespace {

using namespace std::string_literals;
using Events = std::vector<ChatStreamEvent>;

// Goes on past Finish and StreamError, unlike read_reply, so it shows what the reader itself makes
// of every line. A failure is only recorded as a test failure; reading continues.
Events read_all(const std::vector<std::string_view>& chunks) {
  ChatStreamReader reader;
  Events events;
  for (const auto chunk : chunks) {
    // One chunk can complete several lines or none, so its events are appended in order to those
    // of the earlier chunks.
    auto got = reader.feed(chunk);
    EXPECT_FALSE(got.failure.has_value());
    events.insert(events.end(), got.events.begin(), got.events.end());
  }
  return events;
}

// What the chat reply takes of a stream: the events up to the end of the reply (Finish or
// StreamError), or up to the reader's failure and that failure.
struct ReplyRead {
  Events events;
  std::optional<AppError> failure;
};

ReplyRead read_reply(const std::vector<std::string_view>& chunks,
                     std::size_t max_line_bytes = kMaxStreamLineBytes) {
  ChatStreamReader reader(max_line_bytes);
  ReplyRead read;
  for (const auto chunk : chunks) {
    auto got = reader.feed(chunk);
    // The events of a chunk are taken before its failure is looked at, because one call of feed
    // can return both: the lines before an overlong one, and the failure for that line.
    for (auto& event : got.events) {
      const bool ends =
          std::holds_alternative<Finish>(event) || std::holds_alternative<StreamError>(event);
      read.events.push_back(std::move(event));
      // Returning here also skips a failure reported with the same chunk. After "finish" a line
      // that is too long no longer matters to the reply.
      if (ends) return read;
    }
    if (got.failure) {
      read.failure = std::move(got.failure);
      return read;
    }
  }
  return read;
}

// The events of `stream` fed in pieces of `piece` bytes, as read_reply takes them, or the
// reader's failure.
Result<Events> read_in_pieces(std::string_view stream, std::size_t piece) {
  std::vector<std::string_view> chunks;
  // `piece` must not be zero, or `at` would never advance. substr shortens the last piece: 5 bytes
  // in pieces of 2 give 2, 2 and 1. The views point into `stream`, which has to outlive the
  // reading.
  for (std::size_t at = 0; at < stream.size(); at += piece)
    chunks.push_back(stream.substr(at, piece));
  ReplyRead read = read_reply(chunks);
  // A failure replaces the events read before it, so callers that need both use read_reply.
  if (read.failure) return *read.failure;
  return std::move(read.events);
}

// `levels` arrays, one within the other, around nothing.
std::string nested(std::size_t levels) {
  // nested(2) is "[[]]". Zero levels give empty text, which is not JSON.
  return std::string(levels, '[') + std::string(levels, ']');
}

// A line that carries no usable event yields an empty list, not a failure: read_all expects that
// no chunk fails, so unknown types, broken JSON and comments must be passed over quietly.
TEST(ChatStreamReader, LinesBecomeTheEventsOfTheirType) {
  struct Case {
    const char* label;
    // A std::string and not a C string, because one case has a NUL byte in the middle; its `s`
    // literal keeps the bytes after the NUL.
    std::string line;
    Events events;
  };
  // The prefix must match exactly, but blanks after it, even U+00A0, are skipped. A repeated
  // "type" spoils the event, while a repeated unknown key does not. In the nesting cases the
  // surrounding object is a level of its own: with kMaxJsonNesting - 1 arrays inside it the limit
  // is just reached, and one more array drops the event.
  const Case cases[] = {
      {"text piece", R"(data: {"type":"text-delta","delta":"Merhaba"})", {TextDelta{"Merhaba"}}},
      {"no blank after the prefix", R"(data:{"type":"text-delta","delta":"a"})", {TextDelta{"a"}}},
      {"unicode blanks after the prefix",
       "data:\u00a0\t {\"type\":\"text-delta\",\"delta\":\"a\"}",
       {TextDelta{"a"}}},
      {"blanks after the value", "data: {\"type\":\"finish\"} \t ", {Finish{}}},
      {"empty piece", R"(data: {"type":"text-delta","delta":""})", {TextDelta{""}}},
      {"piece without delta", R"(data: {"type":"text-delta"})", {}},
      {"piece with null delta", R"(data: {"type":"text-delta","delta":null})", {}},
      {"piece with numeric delta", R"(data: {"type":"text-delta","delta":5})", {}},
      {"error with text",
       R"(data: {"type":"error","error":"kota doldu"})",
       {StreamError{"kota doldu"}}},
      {"error without text",
       R"(data: {"type":"error"})",
       {StreamError{"yapay zekâ yanıtı yarıda kesildi"}}},
      {"finish with a delta", R"(data: {"type":"finish","delta":"x"})", {Finish{}}},
      {"type twice", R"(data: {"type":"finish","type":"error"})", {}},
      {"unknown key twice", R"(data: {"type":"finish","x":1,"x":2})", {Finish{}}},
      {"missing type", R"(data: {"delta":"a"})", {}},
      {"unknown type", R"(data: {"type":"start-step"})", {}},
      {"end marker", "data: [DONE]", {}},
      {"two objects", R"(data: {"type":"finish"}{"type":"finish"})", {}},
      {"prefix after a blank", R"( data: {"type":"finish"})", {}},
      {"prefix in capitals", R"(DATA: {"type":"finish"})", {}},
      {"event name line", "event: finish", {}},
      {"comment line", ": ping", {}},
      {"open with title",
       R"(data: {"type":"data-artifact-open","data":{"artifactId":"a","title":"Dilekçe"}})",
       {ArtifactOpen{"a", "Dilekçe"}}},
      {"open nested without title",
       R"(data: {"type":"data-artifact-open","data":{"data":{"artifact_id":"b"}}})",
       {ArtifactOpen{"b", "Belge"}}},
      {"open whose inner data is text",
       R"(data: {"type":"data-artifact-open","data":{"data":"x","artifactId":"c","title":""}})",
       {ArtifactOpen{"c", ""}}},
      {"numeric artifactId falls back to artifact_id",
       R"(data: {"type":"data-artifact-close","data":{"artifactId":1,"artifact_id":"d"}})",
       {ArtifactClose{"d"}}},
      {"no id as text", R"(data: {"type":"data-artifact-close","data":{"artifactId":1}})", {}},
      {"artifact without data", R"(data: {"type":"data-artifact-open","artifactId":"a"})", {}},
      {"artifact with null data", R"(data: {"type":"data-artifact-open","data":null})", {}},
      {"delta rewrites",
       R"(data: {"type":"data-artifact-delta","data":{"artifactId":"a","delta":"x","mode":"rewrite"}})",
       {ArtifactDelta{"a", "x", true}}},
      {"delta replaces",
       R"(data: {"type":"data-artifact-delta","data":{"artifactId":"a","mode":"replace"}})",
       {ArtifactDelta{"a", "", true}}},
      {"replace in capitals appends",
       R"(data: {"type":"data-artifact-delta","data":{"artifactId":"a","delta":"x","mode":"REPLACE"}})",
       {ArtifactDelta{"a", "x", false}}},
      {"top-level delta is not the artifact's",
       R"(data: {"type":"data-artifact-delta","delta":"y","data":{"artifactId":"a"}})",
       {ArtifactDelta{"a", "", false}}},
      {"other artifact type",
       R"(data: {"type":"data-artifact-move","data":{"artifactId":"a"}})",
       {}},
      {"invalid UTF-8 becomes U+FFFD",
       "data: {\"type\":\"text-delta\",\"delta\":\"a\xff\"}",
       {TextDelta{"a\uFFFD"}}},
      // The reader stopped at a NUL byte and took what came before it for the whole event.
      {"a NUL and more after the event", "data: {\"type\":\"finish\"}\0{}"s, {}},
      {"nested past the limit",
       "data: {\"type\":\"finish\",\"data\":" + nested(kMaxJsonNesting) + "}",
       {}},
      {"nested to the limit",
       "data: {\"type\":\"finish\",\"data\":" + nested(kMaxJsonNesting - 1) + "}",
       {Finish{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both line ends must give the same events, so the carriage return may not count as part of
    // the line's content.
    EXPECT_EQ(read_all({c.line + "\r\n"}), c.events);
    EXPECT_EQ(read_all({c.line + "\n"}), c.events);
  }
}

// A cut can fall between "\r" and "\n", inside the "data:" prefix or inside a letter. "ç" is two
// bytes in UTF-8, so a reader that decoded each chunk on its own would turn the halves into
// U+FFFD.
TEST(ChatStreamReader, GivesTheSameEventsWhereverTheChunksSplit) {
  // The last line has no line feed and therefore never becomes an event, however the stream is
  // cut; that is why `expected` ends with Finish.
  const std::string stream =
      ": akış başladı\r\n"
      "data: {\"type\":\"text-delta\",\"delta\":\"Müvekkiliniz [KİŞİ_1] için çözüm\"}\r\n"
      "\r\n"
      "event: ignored\n"
      "data:{\"type\":\"data-artifact-open\",\"data\":{\"artifactId\":\"d1\",\"title\":"
      "\"İhtarname\"}}\n"
      "data: {\"type\":\"data-artifact-delta\",\"data\":{\"artifactId\":\"d1\",\"delta\":\"Sayın "
      "ğüşiöç\"}}\n"
      "data: [DONE]\n"
      "data: {\"type\":\"text-delta\",\"delta\":\"ç\"}\r\n"
      "data: {\"type\":\"finish\"}\n"
      "data: {\"type\":\"text-delta\",\"delta\":\"kayıp: satır sonu yok\"}";
  const Events whole = read_all({stream});
  const Events expected = {TextDelta{"Müvekkiliniz [KİŞİ_1] için çözüm"},
                           ArtifactOpen{"d1", "İhtarname"},
                           ArtifactDelta{"d1", "Sayın ğüşiöç", false}, TextDelta{"ç"}, Finish{}};
  ASSERT_EQ(whole, expected);
  const std::string_view view(stream);
  // The cuts at 0 and at stream.size() make one chunk empty, which must change nothing.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_EQ(read_all({view.substr(0, cut), view.substr(cut)}), expected);
  }
  std::vector<std::string_view> bytes;
  // One byte per chunk means that the reader has to carry a line over many calls, not only over
  // two.
  for (std::size_t i = 0; i < stream.size(); ++i) bytes.push_back(view.substr(i, 1));
  EXPECT_EQ(read_all(bytes), expected);
}

TEST(ChatStreamReader, BoundsEveryWholeLineWhereverTheChunksSplit) {
  // Only the unfinished part of a line was measured: a 5 MB line passed in 3.2 MB pieces and
  // failed in 16 KiB pieces.
  const std::string head = R"(data: {"type":"text-delta","delta":")";
  const std::string tail = R"("})";
  // `line_bytes` must be at least head.size() + tail.size(), 36 + 2 = 38 bytes, or the unsigned
  // subtraction wraps round. For a line of 100 bytes it gives 62 times 'x'.
  const auto delta = [&](std::size_t line_bytes) {
    return std::string(line_bytes - head.size() - tail.size(), 'x');
  };
  // A line of `bytes` bytes before its line feed.
  const auto text_line = [&](std::size_t bytes) { return head + delta(bytes) + tail; };
  const std::string finish = R"(data: {"type":"finish"})";
  const AppError too_long = AppError::network("yanıt akışında satır çok uzun");
  struct Case {
    const char* label;
    std::string stream;
    std::optional<Events> events;  // none: too_long
  };
  // The bound is inclusive and leaves out the line feed: a line of exactly kMaxStreamLineBytes is
  // read and one byte more fails. A line without a line feed fails as well once it is past the
  // bound, so the reader need not hold an endless one.
  const Case cases[] = {
      {"a line of 5 MB", text_line(5'000'000) + "\n", std::nullopt},
      {"a line one byte past the bound", text_line(kMaxStreamLineBytes + 1) + "\n", std::nullopt},
      {"an unfinished line past the bound", std::string(kMaxStreamLineBytes + 1, 'a'),
       std::nullopt},
      {"a line at the bound", text_line(kMaxStreamLineBytes) + "\n" + finish + "\n",
       Events{TextDelta{delta(kMaxStreamLineBytes)}, Finish{}}},
      {"a line of 5 MB after the end of the reply", finish + "\n" + text_line(5'000'000) + "\n",
       Events{Finish{}}},
  };
  for (const auto& c : cases) {
    // The whole stream at once, pieces that split a 5 MB line into two, and small pieces that
    // split it into hundreds. The outcome has to be the same for all three.
    for (const std::size_t piece :
         {c.stream.size(), std::size_t{3'200'000}, std::size_t{16 * 1024}}) {
      SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
      auto got = read_in_pieces(c.stream, piece);
      if (c.events) {
        ASSERT_TRUE(got.has_value());
        // The count is compared apart from the content, so that a difference in it is still
        // reported in a few words.
        EXPECT_EQ(got->size(), c.events->size());
        EXPECT_TRUE(*got == *c.events);  // not printed: megabytes
      } else {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), too_long);
      }
    }
  }
}

TEST(ChatStreamReader, DeliversTheEventsBeforeALongLineWhereverTheChunksSplit) {
  // The events read in the same chunk as a line over the bound were dropped with the failure:
  // what the user saw of the reply depended on where the network cut the stream.
  constexpr std::size_t kBound = 64;
  const std::string text = R"(data: {"type":"text-delta","delta":"Sayın"})";
  const std::string open = R"(data: {"type":"data-artifact-open","data":{"artifactId":"d"}})";
  // The text around the filler takes 38 bytes, so 26 times 'a' bring the line to 64, exactly the
  // bound.
  const std::string at_bound =
      R"(data: {"type":"text-delta","delta":")" + std::string(kBound - 38, 'a') + R"("})";
  // The prefix with its blank is 6 bytes and the filler 59: 65 in all, one past the bound.
  const std::string too_long = "data: " + std::string(kBound - 5, 'x');
  const std::string finish = R"(data: {"type":"finish"})";
  const std::string error = R"(data: {"type":"error","error":"kota doldu"})";
  // These two hold the counts above to the actual text. If a changed line no longer fitted, the
  // cases below would test something other than their labels say.
  ASSERT_EQ(at_bound.size(), kBound);
  ASSERT_LT(open.size(), kBound);
  const AppError failure = AppError::network("yanıt akışında satır çok uzun");
  struct Case {
    const char* label;
    std::string stream;
    Events events;
    bool fails;
  };
  // A failing case keeps the events before the long line and gets none after it: the "finish" that
  // follows in the first case is not expected. Where Finish or StreamError comes first, the reply
  // is complete and the long line is no failure.
  const Case cases[] = {
      {"events, then a long line",
       text + "\r\n" + open + "\n: yorum\n\n" + too_long + "\n" + finish + "\n",
       {TextDelta{"Sayın"}, ArtifactOpen{"d", "Belge"}},
       true},
      {"events, then a long line that never ends",
       text + "\n" + open + "\n" + too_long,
       {TextDelta{"Sayın"}, ArtifactOpen{"d", "Belge"}},
       true},
      {"a long line first", too_long + "\n" + text + "\n" + finish + "\n", {}, true},
      {"a line at the bound",
       text + "\n" + at_bound + "\n" + finish + "\n",
       {TextDelta{"Sayın"}, TextDelta{std::string(kBound - 38, 'a')}, Finish{}},
       false},
      {"the reply ends before the long line",
       text + "\n" + finish + "\n" + too_long + "\n",
       {TextDelta{"Sayın"}, Finish{}},
       false},
      {"an error ends it before the long line",
       text + "\n" + error + "\n" + too_long,
       {TextDelta{"Sayın"}, StreamError{"kota doldu"}},
       false},
  };
  for (const auto& c : cases) {
    const std::string_view stream(c.stream);
    // Events and failure are checked together, since each alone could be right while the other
    // depended on the cut.
    const auto check = [&](const ReplyRead& read) {
      EXPECT_EQ(read.events, c.events);
      EXPECT_EQ(read.failure.has_value(), c.fails);
      if (read.failure) {
        EXPECT_EQ(*read.failure, failure);
      }
    };
    // Every cut is tried, so the long line arrives sometimes with the events before it in one
    // chunk and sometimes in a chunk of its own.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
      SCOPED_TRACE(std::string(c.label) + ", cut at " + std::to_string(cut));
      check(read_reply({stream.substr(0, cut), stream.substr(cut)}, kBound));
    }
    SCOPED_TRACE(std::string(c.label) + ", byte by byte");
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < stream.size(); ++i) bytes.push_back(stream.substr(i, 1));
    check(read_reply(bytes, kBound));
  }
}

// B comes first because its delta does, although A is opened earlier; opening B later only sets
// its title. A holds "eski", is replaced by "yeni" and then extended to "yeni ek". C, never opened
// and of blank text only, is left out, while D stays with its empty title. The blanks around B's
// text are kept.
TEST(ArtifactAccumulator, GathersDocumentsInFirstAppearanceOrder) {
  ArtifactAccumulator artifacts;
  const Events events = {
      ArtifactDelta{"B", "  İçerik B  ", false},
      ArtifactOpen{"A", "Başlık A"},
      ArtifactDelta{"A", "eski", false},
      ArtifactDelta{"A", "yeni", true},
      ArtifactClose{"A"},
      ArtifactDelta{"A", " ek", false},  // still appended after the close
      ArtifactOpen{"B", "Başlık B"},     // a newer title, content kept
      ArtifactDelta{"C", " \n\t ", false},
      TextDelta{"yok sayılır"},
      ArtifactOpen{"D", ""},
      ArtifactDelta{"D", "x", false},
  };
  for (const auto& event : events) artifacts.apply(event);
  const std::vector<Artifact> expected = {
      {"B", "Başlık B", "  İçerik B  "}, {"A", "Başlık A", "yeni ek"}, {"D", "", "x"}};
  EXPECT_EQ(artifacts.finish(), expected);
  // finish() hands the documents over and leaves the accumulator empty, so a second call has
  // nothing to give.
  EXPECT_TRUE(artifacts.finish().empty());
}

TEST(ChatRecords, RequestAndAnswerBodies) {
  const std::vector<ChatHistoryItem> history = {{"user", "[KİŞİ_1] kim?"}};
  // The bodies are compared as text, which fixes the key order too. "files" is written only when
  // there are any; "history" is there even when empty.
  EXPECT_EQ(chat_request_json(history, "Özetle", {}),
            R"({"history":[{"role":"user","content":"[KİŞİ_1] kim?"}],"message":"Özetle"})");
  const std::vector<ChatFileText> files = {{"[KİŞİ_1].txt", "metin"}};
  EXPECT_EQ(chat_request_json({}, "m", files),
            R"({"history":[],"message":"m","files":[{"filename":"[KİŞİ_1].txt","text":"metin"}]})");

  // Two levels of answer: a failed result means that the body could not be read as an error
  // record, and an empty optional that it could but names no message. A missing or null "message"
  // is the second kind; a number in its place is the first.
  EXPECT_EQ(chat_error_message(R"({"message":"yasak","x":1})").value(), "yasak");
  EXPECT_EQ(chat_error_message(R"({"message":null})").value(), std::nullopt);
  EXPECT_EQ(chat_error_message("{}").value(), std::nullopt);
  EXPECT_FALSE(chat_error_message("<html></html>").has_value());
  EXPECT_FALSE(chat_error_message("{\"message\":\"yasak\"}\0 x"s).has_value());
  EXPECT_FALSE(chat_error_message(R"({"message":3})").has_value());

  // "available" has to be a JSON boolean. A missing key or the text "true" is an unreadable answer
  // and not a no.
  EXPECT_EQ(chat_available(R"({"available":true,"plan":"pro"})").value(), true);
  EXPECT_EQ(chat_available(R"({"available":false})").value(), false);
  EXPECT_FALSE(chat_available("{}").has_value());
  EXPECT_FALSE(chat_available(R"({"available":"true"})").has_value());
}

}  // namespace
}  // namespace mirvak
