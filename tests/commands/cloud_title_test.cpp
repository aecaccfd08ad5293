#include "commands/cloud_title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "masking/masking_settings.h"

namespace mirvak {
namespace {

MaskingContext context_with(std::vector<DictionaryEntry> dictionary, bool enabled = true) {
  return MaskingContext{.enabled = enabled,
                        .dictionary = std::move(dictionary),
                        .enabled_kinds = enabled_kinds_from_rules(default_masking_rules()),
                        .compiled_dictionary = nullptr};
}

MessageRecord user_message(std::string content) {
  return MessageRecord{.id = "m",
                       .role = "user",
                       .content = std::move(content),
                       .sent_content = std::nullopt,
                       .created_at = "2025-01-01T10:00:00Z"};
}

// The page's title of a first line: the line when it has at most 60 UTF-16 units, else its first
// 59 units (58 when the 59th would halve a character) and "…".
std::string page_title(std::string_view line) {
  if (utf16_length(line) <= kTitleUnits) return std::string(line);
  std::size_t cut = 0;
  std::size_t units = 0;
  for (std::size_t offset = 0; offset < line.size();) {
    units += next_code_point(line, offset) >= 0x10000 ? 2 : 1;
    if (units > kTitleKeptUnits) break;
    cut = offset;
  }
  return std::string(line.substr(0, cut)) + "…";
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(CloudTitle, AMaskedLineIsCutAsThePageCutsATitleButNeverInsideAPlaceholder) {
  struct Case {
    const char* label;
    std::string line;
    std::string title;
  };
  const std::string a59 = repeated("a", 59);
  const Case cases[] = {
      {"60 units stay whole", repeated("a", 60), repeated("a", 60)},
      {"61 units keep 59 and the ellipsis", repeated("a", 61), a59 + "…"},
      {"Turkish letters count one unit each", repeated("ğ", 61), repeated("ğ", 59) + "…"},
      {"a character of two units is not halved", repeated("a", 58) + "𝄞" + "bb",
       repeated("a", 58) + "…"},
      {"a placeholder across the cut goes whole", repeated("a", 55) + "[TCKN_1] sonra",
       repeated("a", 55) + "…"},
      {"a placeholder that ends at the cut stays", repeated("a", 51) + "[TCKN_1]" + " sonra",
       repeated("a", 51) + "[TCKN_1]…"},
      {"text shaped like no placeholder is cut as text", repeated("a", 55) + "[kişi_1] sonra",
       repeated("a", 55) + "[kiş…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(cut_masked_title(c.line), c.title);
    EXPECT_LE(utf16_length(c.title), kTitleUnits);
  }
}

TEST(CloudTitle, OnlyAnEllipsisAfter58Or59UnitsReadsAsACut) {
  const std::pair<std::string, bool> cases[] = {
      {repeated("a", 59) + "…", true},
      {repeated("a", 56) + "𝄞" + "…", true},
      {repeated("a", 58) + "…", true},
      {repeated("a", 57) + "…", false},
      {repeated("a", 60) + "…", false},
      {repeated("a", 60), false},
      {"…", false},
  };
  for (const auto& [title, cut] : cases) EXPECT_EQ(is_cut_title(title), cut) << title;
}

TEST(CloudTitle, ACutTitleIsMaskedFromTheWholeLineItWasCutFrom) {
  const MaskingContext context = context_with({{"Nehir Tunalı", EntityKind::Kisi}});
  const std::string tckn_line =
      "Kira davasında davacı tarafın kimlik numarası şudur 10000000146 ve vekili Nehir Tunalı";
  const std::string iban_line =
      "Kira ödemesi için müvekkilin hesabı IBAN TR18 0006 2001 1900 0006 6723 15 olarak bildirildi";
  struct Case {
    const char* label;
    std::string title;
    std::vector<MessageRecord> messages;
    std::string cloud_title;
  };
  const Case cases[] = {
      {"seven digits of an identity number",
       page_title(tckn_line),
       {user_message(tckn_line + "\nikinci satır")},
       "Kira davasında davacı tarafın kimlik numarası şudur …"},
      {"the start of an IBAN",
       page_title(iban_line),
       {user_message("  " + iban_line)},
       "Kira ödemesi için müvekkilin hesabı IBAN [VKN_1] olarak bil…"},
      {"the line in a later message, the first having failed to be stored",
       page_title(iban_line),
       {user_message("Başka bir soru"), user_message(iban_line)},
       "Kira ödemesi için müvekkilin hesabı IBAN [VKN_1] olarak bil…"},
      {"the line stored nowhere: the first user line stands for it",
       page_title(tckn_line),
       {MessageRecord{.id = "a",
                      .role = "assistant",
                      .content = tckn_line,
                      .sent_content = std::nullopt,
                      .created_at = ""},
        user_message("\n  Nehir Tunalı tahliye taahhüdü  \nverdi")},
       "[KİŞİ_1] tahliye taahhüdü"},
      {"nothing to rebuild it from", page_title(tckn_line), {}, "…"},
      {"a title not cut is masked as it stands",
       "Nehir Tunalı kira davası",
       {user_message("Nehir Tunalı kira davası hakkında uzun bir soru")},
       "[KİŞİ_1] kira davası"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MaskSession session;
    const MaskOutcome outcome = mask_cloud_title(context, c.title, c.messages, session);
    EXPECT_EQ(outcome.masked, c.cloud_title);
    EXPECT_EQ(outcome.new_entries.size(), session.entries().size());
  }

  // With masking switched off the title goes as it is.
  MaskSession session;
  const std::string cut = page_title(tckn_line);
  EXPECT_EQ(
      mask_cloud_title(context_with({}, false), cut, {{user_message(tckn_line)}}, session).masked,
      cut);
  EXPECT_TRUE(session.entries().empty());
}

// What is left of a title without its placeholders holds a piece of a value: the lines around
// the values are lower case and free of digits.
bool holds_a_piece(std::string_view title) {
  std::string left;
  bool inside = false;
  for (const char c : title) {
    if (c == '[') inside = true;
    if (!inside) left += c;
    if (c == ']') inside = false;
  }
  return std::any_of(left.begin(), left.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Every value at every place around the cut, the old masking of the cut title beside the new one:
// the new title holds no piece of a value the cut splits.
TEST(CloudTitle, NoPieceOfAValueSplitByTheCutIsLeftInTheTitle) {
  const MaskingContext context = context_with({{"Nehir Tunalı", EntityKind::Kisi}});
  const std::string values[] = {
      "10000000146",
      "TR180006200119000006672315",
      "TR18 0006 2001 1900 0006 6723 15",
      "0212 000 00 00",
      "Nehir Tunalı",
      "NEHİR TUNALI",
  };
  std::size_t split = 0;
  std::size_t old_leaks = 0;
  for (const std::string& value : values) {
    const std::size_t length = utf16_length(value);
    // Words of three and four units ("ve ", "ile ") put the value at every start from 40 on.
    for (std::size_t start = 40; start < kTitleKeptUnits; ++start) {
      if (start + length <= kTitleKeptUnits) continue;  // the value fits whole
      std::size_t fours = 0;
      while ((start - 4 * fours) % 3 != 0) ++fours;
      const std::string line = repeated("ile ", fours) + repeated("ve ", (start - 4 * fours) / 3) +
                               value + " olarak yazıldı";
      ++split;
      SCOPED_TRACE(line);
      const std::string title = page_title(line);
      ASSERT_TRUE(holds_a_piece(title));
      MaskSession old_session;
      if (holds_a_piece(mask_text(context, title, old_session).masked)) ++old_leaks;
      MaskSession session;
      const std::string cloud_title =
          mask_cloud_title(context, title, {{user_message(line)}}, session).masked;
      EXPECT_FALSE(holds_a_piece(cloud_title)) << cloud_title;
      EXPECT_LE(utf16_length(cloud_title), kTitleUnits);
    }
  }
  EXPECT_EQ(split, 83u) << "lines whose value the cut splits";
  // Masking the cut title as it stood let a piece through in most of them (75 of the 83 when
  // this was written; the others were a name whose first word and cut second word still read
  // as a name, masked as a value of their own).
  EXPECT_GT(old_leaks, 0u);
}

}  // namespace
}  // namespace mirvak
