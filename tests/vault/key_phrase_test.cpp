/*
 * Checks recovery phrases in both directions: entropy bytes to phrase text, and typed text back
 * through the parser. The word list is pinned by a hash and sample lookups, then one table of
 * entropy and phrase pairs drives generator and parser alike. Refusals are compared as whole error
 * values, and small helpers build the Turkish messages, so a table row names only the count or
 * position it expects. The tests share nothing but constants and can run in any order.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/hex.h"
#include "vault/key/bip39_english.h"
#include "vault/key/recovery_phrase.h"

namespace mirvak {
namespace {

// The result has `times` + 1 words and no trailing blank: repeat("abandon", 11, "about") is a
// 12-word phrase. `last` may itself be a phrase, which is how calls are nested below.
std::string repeat(std::string_view word, int times, std::string_view last) {
  std::string text;
  for (int i = 0; i < times; ++i) (text += word) += ' ';
  return text += last;
}

TEST(Bip39WordList, IsTheStandardEnglishList) {
  const auto words = bip39_english_words();
  // The standard's english.txt is the words one per line, each line ending in "\n"; its
  // published SHA-256 is 2f5eed53...3b24dbda.
  std::string file;
  // The last word gets its line end too. The hash covers the exact bytes of the file, so leaving
  // out the final "\n" would change the digest.
  for (const auto word : words) (file += word) += '\n';
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(file.data()), file.size(), digest);
  EXPECT_EQ(hex_encode(digest), "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
  // string_view compares byte by byte, so this is the order a binary search over the list would
  // need.
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));

  // Positions as line numbers of english.txt minus one.

  struct Case {
    std::string_view word;
    // nullopt stands for a word that is not in the list.
    std::optional<std::uint16_t> index;
  };
  // 0 and 2047 are the two ends of the 2048 words that 11 bits can number. The misses differ from
  // a listed word by case, by a missing end or by an extra letter.
  const Case cases[] = {
      {"abandon", 0},         {"zoo", 2047},
      {"letter", 1028},       {"Abandon", std::nullopt},
      {"aban", std::nullopt}, {"abandonx", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The optionals are compared whole, so index 0 of "abandon" counts as a hit and is not
    // confused with a miss.
    EXPECT_EQ(bip39_word_index(c.word), c.index);
  }
}

// Entropy and phrase pairs: the English test vectors published with the standard (16, 24 and
// 32 bytes), and for 20 and 28 bytes phrases made by an independent implementation (Debian's
// python3-mnemonic 0.19).
struct Vector {
  // Two hex digits for each byte, so 32 digits are 16 bytes.
  const char* entropy;
  std::string phrase;
};
// Each word carries 11 bits, and the checksum adds one bit for every 32 bits of entropy: 16 bytes
// give 128 + 4 = 132 bits or 12 words, 20 bytes give 165 bits or 15 words, and 32 bytes give 264
// bits or 24 words. In a 12-word phrase the last word mixes 7 entropy bits with the 4 checksum
// bits, which is why the run of "zoo" ends in another word.
const Vector kVectors[] = {
    {"00000000000000000000000000000000", repeat("abandon", 11, "about")},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank yellow"},
    {"80808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage above"},
    {"ffffffffffffffffffffffffffffffff", repeat("zoo", 11, "wrong")},
    {"9e885d952ad362caeb4efe34a8e91bd2",
     "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"},
    {"000102030405060708090a0b0c0d0e0f10111213",
     "abandon amount liar amount expire adjust cage candy arch gather drum bullet absurd math "
     "exhibit"},
    {"000000000000000000000000000000000000000000000000", repeat("abandon", 17, "agent")},
    {"f0e1d2c3b4a5968778695a4b3c2d1e0ff0e1d2c3b4a59687",
     "valley attend rail harsh floor dry ticket clip enroll thumb elegant cable asthma truly "
     "attract net notable desert"},
    {"00000000000000000000000000000000000000000000000000000000", repeat("abandon", 20, "admit")},
    {"68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c",
     "hamster diagram private dutch cause delay private meat slide toddler razor book happy fancy "
     "gospel tennis maple dilemma loan word shrug inflict delay length"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", repeat("zoo", 23, "vote")},
};

TEST(Mnemonic, GeneratorAndParserMatchPublishedVectors) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.entropy);
    // The decoded value is dereferenced unchecked, so a new row must hold valid hex.
    auto made = mnemonic_from_entropy(*hex_decode(v.entropy));
    ASSERT_TRUE(made.has_value()) << made.error().text();
    EXPECT_EQ(made->text().expose_text(), v.phrase);
    // The parser gets the phrase of the table and not the generator's output. Otherwise a mistake
    // shared by both directions could cancel itself out.
    auto parsed = parse_mnemonic(v.phrase);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
    EXPECT_EQ(parsed->text().expose_text(), v.phrase);
  }
}

TEST(Mnemonic, GeneratorRefusesEntropyOfOtherSizes) {
  // 12 and 36 bytes are whole multiples of 32 bits but lie outside the range; 15 and 17 are the
  // direct neighbours of the smallest valid size.
  for (const std::size_t bytes : {0u, 4u, 12u, 15u, 17u, 36u}) {
    SCOPED_TRACE(bytes);
    // Parentheses ask for `bytes` copies of 0x5a. Braces would be read as a list of two elements.
    const std::vector<std::uint8_t> entropy(bytes, 0x5a);
    auto made = mnemonic_from_entropy(entropy);
    ASSERT_FALSE(made.has_value());
    // The message gives the size in bits: 12 bytes are reported as "96 bits".
    EXPECT_EQ(made.error(),
              AppError::other("entropy was not between 128-256 bits or not a multiple of 32 "
                              "bits: " +
                              std::to_string(bytes * 8) + " bits"));
  }
}

std::string word_count_fault(int count) {
  // Zero has a wording of its own, used for an empty text and for one made of white space only.
  if (count == 0) {
    return "hiç kelime yazılmadı. 12 kelimelik kurtarma ifadenizi, kelimelerin arasında boşluk "
           "bırakarak yazın.";
  }
  return std::to_string(count) +
         " kelime yazıldı, kurtarma ifadesi ise 12 kelimedir (15, 18, 21 ya da 24 kelimelik "
         "ifadeler de olur). Kelimelerin hepsini, aralarında boşluk bırakarak yazın.";
}
// `number` as people count: the first word is 1.
std::string word_fault(int number) {
  return std::to_string(number) +
         ". kelime, kurtarma ifadesi kelimelerinin listesinde yok. Bu kelimeyi kaydettiğiniz "
         "haliyle, küçük harflerle yazın.";
}
// Names no position, because the checksum covers the phrase as a whole and cannot tell which word
// is wrong.
constexpr const char* kChecksumFault =
    "kelimelerin hepsi listede var ama birbirini tutmuyor: bir kelime yanlış ya da sırası "
    "değişmiş olabilir. İfadeyi kaydettiğiniz haliyle karşılaştırın.";

TEST(Mnemonic, ParserAnswersTheFirstFailingCheck) {
  const std::string valid =
      "legal winner thank year wave sausage worth useful legal winner thank "
      "yellow";
  struct Case {
    const char* label;
    std::string typed;
    std::string message;
  };
  // Positions count from one over the whole text, so "wavy" after four good words is word 5.
  // Nothing is folded or completed for the user: "Legal" and "lega" are refused although a listed
  // word is close. Replacing "yellow" by "zoo" leaves twelve listed words, so only the checksum
  // can object.
  const Case cases[] = {
      {"empty text", "", word_count_fault(0)},
      {"white space only", " \t\r\n\xC2\xA0\xE3\x80\x80", word_count_fault(0)},
      {"one word", "abandon", word_count_fault(1)},
      {"11 words of the list", repeat("abandon", 10, "about"), word_count_fault(11)},
      {"11 words, the first unknown", repeat("kasa", 1, repeat("abandon", 9, "about")),
       word_fault(1)},
      {"13 words", repeat("abandon", 12, "about"), word_count_fault(13)},
      {"25 words", repeat("abandon", 24, "art"), word_count_fault(25)},
      {"fifth word unknown",
       "legal winner thank year wavy sausage worth useful legal winner "
       "thank yellow",
       word_fault(5)},
      {"unknown word and wrong count: the count wins", "legal winner thank wavy",
       word_count_fault(4)},
      {"capitalised first word",
       "Legal winner thank year wave sausage worth useful legal winner "
       "thank yellow",
       word_fault(1)},
      {"capitalised last word",
       "legal winner thank year wave sausage worth useful legal winner "
       "thank Yellow",
       word_fault(12)},
      {"dotted capital I is no letter of the list",
       "legal winner thank year wave sausage worth "
       "useful legal wİnner thank yellow",
       word_fault(10)},
      {"full-width letter",
       "legal winner \xEF\xBD\x94hank year wave sausage worth useful legal "
       "winner thank yellow",
       word_fault(3)},
      {"four-letter prefix is not a word",
       "lega winner thank year wave sausage worth useful "
       "legal winner thank yellow",
       word_fault(1)},
      {"zero-width space is not white space",
       "legal winner\xE2\x80\x8B thank year wave sausage "
       "worth useful legal winner thank yellow",
       word_fault(2)},
      {"one word replaced by another word of the list",
       "legal winner thank year wave sausage "
       "worth useful legal winner thank zoo",
       kChecksumFault},
      {"twelve times the first word", repeat("abandon", 11, "abandon"), kChecksumFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = parse_mnemonic(c.typed);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), AppError::invalid_recovery_phrase(c.message));
  }
  // The unaltered phrase passes, which shows that the rows derived from it fail because of their
  // one change.
  EXPECT_TRUE(parse_mnemonic(valid).has_value());
}

TEST(Mnemonic, WhiteSpaceOfEveryKindSeparatesWords) {
  // Every separator below has the Unicode White_Space property.
  const char* separators[] = {
      " ",
      "\t",
      "\n",
      "\r\n",
      "\v",
      "\f",
      "   ",
      "\xC2\x85",
      "\xC2\xA0",
      "\xE1\x9A\x80",
      "\xE2\x80\x80",
      "\xE2\x80\x83",
      "\xE2\x80\x8A",
      "\xE2\x80\xA8",
      "\xE2\x80\xA9",
      "\xE2\x80\xAF",
      "\xE2\x81\x9F",
      "\xE3\x80\x80",
  };
  const std::string words[] = {"letter",   "advice", "cage",   "absurd", "amount", "doctor",
                               "acoustic", "avoid",  "letter", "advice", "cage",   "above"};
  const std::string expected =
      "letter advice cage absurd amount doctor acoustic avoid letter advice cage above";
  for (const char* separator : separators) {
    // Traced as hex because most of these separators cannot be seen in the test output.
    SCOPED_TRACE(hex_encode(
        std::span(reinterpret_cast<const std::uint8_t*>(separator), std::strlen(separator))));
    // Starts with the separator, so white space before the first word is covered as well.
    std::string typed = separator;
    // The added tab and blank keep the words apart in any case. A separator the parser did not
    // know would therefore stick to its word and make that word unknown, instead of joining two
    // words.
    for (const auto& word : words) typed += word + separator + "\t ";
    auto parsed = parse_mnemonic(typed);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
    // Whatever was typed between the words, the parsed phrase holds one blank there and none at
    // its ends.
    EXPECT_EQ(parsed->text().expose_text(), expected);
  }
}

}  // namespace
}  // namespace mirvak
