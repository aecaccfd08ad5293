/*
 * Feeds a reply to a ReplyUnmasker piece by piece and compares its answer with unmask_text run
 * over everything received so far. One test cuts a fixed reply in many ways under one table, the
 * other grows the table between two pieces. Cuts fall on bytes, so they can split a token or a
 * UTF-8 character.
 */
#include "masking/reply_unmasker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Every entry gets the kind Kisi, even the one for [TCKN_1].
MaskSession table_of(std::vector<std::pair<std::string, std::string>> rows) {
  std::vector<MaskEntry> entries;
  for (auto& [token, real] : rows) {
    entries.push_back(make_mask_entry(token, real, EntityKind::Kisi));
  }
  return MaskSession::from_entries(std::move(entries));
}

TEST(ReplyUnmasker, MatchesUnmaskingTheWholeTextAtEveryPieceWhereverItSplits) {
  const MaskSession table = table_of(
      {{"[KİŞİ_1]", "Nehir Tunalı"}, {"[KİŞİ_12]", "Can Demir"}, {"[TCKN_1]", "12345678950"}});
  // Holds a token that begins like another (1 and 12), one the table lacks, unclosed, adjacent and
  // doubled brackets, and an unfinished token at the end.
  const std::string reply =
      "[KİŞİ_1] ile [KİŞİ_12] görüştü; [KİŞİ_3] bilinmiyor, [TCKN_1]. [ yarım [KİŞİ [Ab_1] "
      "[KİŞİ_1][KİŞİ_12]] [[TCKN_1]] son [KİŞİ_1";
  // Every split into pieces of a fixed size, and every two-piece split.
  for (std::size_t size = 1; size <= 9; ++size) {
    SCOPED_TRACE(size);
    ReplyUnmasker unmasker;
    for (std::size_t at = 0; at < reply.size(); at += size) {
      unmasker.append(std::string_view(reply).substr(at, size));
      ASSERT_EQ(unmasker.unmasked(table), unmask_text(unmasker.raw(), table)) << at;
    }
  }
  // Cuts at 0 and at reply.size() make one piece empty.
  for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
    ReplyUnmasker unmasker;
    unmasker.append(std::string_view(reply).substr(0, cut));
    ASSERT_EQ(unmasker.unmasked(table), unmask_text(unmasker.raw(), table)) << cut;
    unmasker.append(std::string_view(reply).substr(cut));
    ASSERT_EQ(unmasker.unmasked(table), unmask_text(reply, table)) << cut;
  }
}

TEST(ReplyUnmasker, AGrownTableAlsoUnmasksWhatCameBefore) {
  ReplyUnmasker unmasker;
  unmasker.append("[KİŞİ_2] dedi ki ");
  EXPECT_EQ(unmasker.unmasked(table_of({{"[KİŞİ_1]", "Ayşe"}})), "[KİŞİ_2] dedi ki ");
  unmasker.append("[KİŞİ_1] haklı.");
  // The token returned unchanged by the first call must now be replaced, so a result may not
  // outlive its table.
  EXPECT_EQ(unmasker.unmasked(table_of({{"[KİŞİ_1]", "Ayşe"}, {"[KİŞİ_2]", "Can"}})),
            "Can dedi ki Ayşe haklı.");
}

}  // namespace
}  // namespace mirvak
