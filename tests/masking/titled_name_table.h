#pragma once

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace mirvak::titled_names {

// Texts of a chain of titles before a name, in the ways lawyers write them: one to seven titles,
// with and without their dots, as written, in lower and in upper case; one space, two, a line
// break or a no-break space between the words; names of one to four words, inflected with an
// apostrophe, in upper case.

struct Title {
  std::array<const char*, 3> cases;  // as written, lower case, upper case
  bool has_dot;                      // also written with a dot ("Av.")
};

inline constexpr std::array<Title, 6> kTitles = {{
    {{"Sayın", "sayın", "SAYIN"}, false},
    {{"Av", "av", "AV"}, true},
    {{"Avukat", "avukat", "AVUKAT"}, false},
    {{"Dr", "dr", "DR"}, true},
    {{"Prof", "prof", "PROF"}, true},
    {{"Doç", "doç", "DOÇ"}, true},
}};

struct NameWord {
  const char* plain;
  const char* inflected;
  const char* upper;
  const char* upper_inflected;
};

inline constexpr std::array<NameWord, 14> kNameWords = {{
    {"Ayşe", "Ayşe'nin", "AYŞE", "AYŞE'NİN"},
    {"Kaya", "Kaya'nın", "KAYA", "KAYA'NIN"},
    {"Mehmet", "Mehmet'in", "MEHMET", "MEHMET'İN"},
    {"Demir", "Demir'e", "DEMİR", "DEMİR'E"},
    {"İlker", "İlker'den", "İLKER", "İLKER'DEN"},
    {"Şahin", "Şahin'in", "ŞAHİN", "ŞAHİN'İN"},
    {"Çınar", "Çınar'a", "ÇINAR", "ÇINAR'A"},
    {"Öztürk", "Öztürk'ün", "ÖZTÜRK", "ÖZTÜRK'ÜN"},
    {"Şule", "Şule'ye", "ŞULE", "ŞULE'YE"},
    {"Işık", "Işık'ın", "IŞIK", "IŞIK'IN"},
    {"Ümit", "Ümit'e", "ÜMİT", "ÜMİT'E"},
    {"Yıldız", "Yıldız'dan", "YILDIZ", "YILDIZ'DAN"},
    {"Ömer", "Ömer'in", "ÖMER", "ÖMER'İN"},
    {"Güneş", "Güneş'e", "GÜNEŞ", "GÜNEŞ'E"},
}};

inline constexpr std::array<const char*, 4> kSeparators = {" ", "  ", "\n", "\u00A0"};
inline constexpr std::array<const char*, 3> kBefore = {"", "Dilekçeyi ", "Vekil "};
inline constexpr std::array<const char*, 4> kAfter = {" imzaladı.", " geldi", ",", ""};

enum class NameForm { Plain, Inflected, Upper, UpperInflected };

inline std::string title_text(const Title& title, std::size_t letter_case, bool dotted) {
  std::string text = title.cases[letter_case];
  if (dotted && title.has_dot) text += '.';
  return text;
}

inline std::string name_word(const NameWord& word, NameForm form, bool last) {
  const bool upper = form == NameForm::Upper || form == NameForm::UpperInflected;
  const bool inflected = last && (form == NameForm::Inflected || form == NameForm::UpperInflected);
  if (upper) return inflected ? word.upper_inflected : word.upper;
  return inflected ? word.inflected : word.plain;
}

// Every combination of chain length, first title (the chain goes on through the titles in
// order), dots (all, none, every other), letter case (as written, lower, upper, each of the
// three by turns), separator and name length, with the name's form (plain, inflected, upper
// case, both) and the text around them by turns; then `random_count` chains whose titles, dots,
// cases and separators are drawn one by one.
inline std::vector<std::string> titled_name_texts(std::size_t random_count) {
  std::vector<std::string> texts;
  std::size_t serial = 0;
  const auto add = [&](std::string chain_and_name) {
    texts.push_back(kBefore[serial % kBefore.size()] + chain_and_name +
                    kAfter[(serial / kBefore.size()) % kAfter.size()]);
    ++serial;
  };
  const auto name = [](std::size_t first_word, std::size_t words, NameForm form, auto&& separator) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) text += separator(i);
      text += name_word(kNameWords[(first_word + i) % kNameWords.size()], form, i + 1 == words);
    }
    return text;
  };
  for (std::size_t length = 1; length <= 7; ++length) {
    for (std::size_t first = 0; first < kTitles.size(); ++first) {
      for (std::size_t dots = 0; dots < 3; ++dots) {
        for (std::size_t letter_case = 0; letter_case < 4; ++letter_case) {
          for (const char* separator : kSeparators) {
            std::string chain;
            for (std::size_t i = 0; i < length; ++i) {
              const bool dotted = dots == 0 || (dots == 2 && i % 2 == 0);
              const std::size_t title_case = letter_case < 3 ? letter_case : i % 3;
              chain += title_text(kTitles[(first + i) % kTitles.size()], title_case, dotted);
              chain += separator;
            }
            for (std::size_t words = 1; words <= 4; ++words) {
              const auto form = static_cast<NameForm>((serial / 4 + words) % 4);
              add(chain + name(serial, words, form, [&](std::size_t) { return separator; }));
            }
          }
        }
      }
    }
  }
  std::mt19937 random(38);
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  for (std::size_t n = 0; n < random_count; ++n) {
    std::string chain;
    const std::size_t length = 1 + below(7);
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly as written, so that long chains still hold names the rules take.
      const std::size_t roll = below(10);
      const std::size_t title_case = roll < 7 ? 0 : roll < 9 ? 1 : 2;
      chain += title_text(kTitles[below(kTitles.size())], title_case, below(2) == 0);
      chain += kSeparators[below(kSeparators.size())];
    }
    const std::size_t words = 1 + below(4);
    const auto form = static_cast<NameForm>(below(4));
    add(chain + name(below(kNameWords.size()), words, form,
                     [&](std::size_t) { return kSeparators[below(kSeparators.size())]; }));
  }
  return texts;
}

}  // namespace mirvak::titled_names
