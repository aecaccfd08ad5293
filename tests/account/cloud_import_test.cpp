/*
 * Pins the exact JSON text sent to import a chat, then how the thread id is read back from the
 * parsed answer.
 */
#include "account/cloud_import.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirvak {
namespace {

TEST(CloudImportBody, HoldsTheTitleThenTheMessagesInOrder) {
  const std::vector<ChatHistoryItem> messages = {{"user", "[KISI_1] aleyhine dava"},
                                                 {"assistant", "Dilekçe hazır."}};
  // The comparison is on text, so key order counts: a map sorted by key would put messages before
  // title.
  EXPECT_EQ(
      cloud_import_body("[KISI_1] davası", messages).dump(),
      R"({"title":"[KISI_1] davası","messages":[{"role":"user","content":"[KISI_1] aleyhine dava"},)"
      R"({"role":"assistant","content":"Dilekçe hazır."}]})");
  EXPECT_EQ(cloud_import_body("", {}).dump(), R"({"title":"","messages":[]})");
}

TEST(CloudImportThreadId, IsTheTextUnderThreadIdOrEmpty) {
  struct Case {
    const char* answer;
    const char* thread_id;
  };
  // Only a text is taken as the id: the number 42 gives an empty one, and so does an array or null
  // root.
  const Case cases[] = {
      {R"({"threadId":"t-42","other":1})", "t-42"},
      {R"({"threadId":""})", ""},
      {R"({"threadId":42})", ""},
      {R"({"id":"t-42"})", ""},
      {R"(["t-42"])", ""},
      {"null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(cloud_import_thread_id(Json::parse(c.answer)), c.thread_id);
  }
}

}  // namespace
}  // namespace mirvak
