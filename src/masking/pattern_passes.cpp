/*
 * Lists the places the detector looks for matches and runs them one at a time. pattern_passes
 * keeps the rows of a fixed table whose kind is enabled; find_pass_matches then gets a row's raw
 * matches from whichever source that row has set. The row's add function may check a match, narrow
 * it or cut it up before a span reaches the SpanCollector with its score.
 */
#include "masking/pattern_passes.h"

#include "base/utf8.h"
#include "masking/checksums.h"
#include "masking/compiled_patterns.h"
#include "masking/detector.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

// The runs of non-stop words of at least two words inside one person match.
void add_person_spans(std::string_view text, const RegexMatch& match, SpanCollector& spans) {
  std::size_t run_start = 0;
  std::size_t run_end = 0;
  std::size_t run_words = 0;
  // A run of one word is dropped. Only the count is reset, because the first word of the next run
  // sets run_start again.
  const auto close_run = [&] {
    if (run_words >= 2) spans.add(run_start, run_end, kPersonScore, EntityKind::Kisi);
    run_words = 0;
  };
  std::size_t offset = match.start;
  while (offset < match.end) {
    // Skip white space, then take one word.
    std::size_t word_start = offset;
    // The test itself moves offset past the character, so continue makes progress; otherwise
    // offset now stands after the word's first character, where the scan for its end begins.
    if (is_white_space_code_point(next_code_point(text, offset))) continue;
    std::size_t word_end = offset;
    while (word_end < match.end) {
      std::size_t next = word_end;
      if (is_white_space_code_point(next_code_point(text, next))) break;
      word_end = next;
    }
    offset = word_end;
    // A stop word splits the match: words A B, a stop word, then C D give two spans, while A, a
    // stop word, B gives none.
    if (is_stop_word(text.substr(word_start, word_end - word_start))) {
      close_run();
      continue;
    }
    if (run_words == 0) run_start = word_start;
    run_end = word_end;
    ++run_words;
  }
  // A run that reaches the end of the match has no stop word after it to close it.
  close_run();
}

std::string_view piece(std::string_view text, const RegexMatch& match) {
  return text.substr(match.start, match.end - match.start);
}

}  // namespace

std::vector<PatternPass> pattern_passes(EntityKindSet enabled) {
  const CompiledPatterns& d = compiled_patterns();
  const std::vector<PatternPass> all = {
      {EntityKind::Tckn, &d.tckn, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         if (is_valid_tckn(piece(text, m))) spans.add(m.start, m.end, kTcknScore, EntityKind::Tckn);
       }},
      {EntityKind::Vkn, &d.iban, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         // An IBAN is added as Vkn, so it is searched for only when that kind is enabled.
         if (is_valid_iban(piece(text, m))) spans.add(m.start, m.end, kIbanScore, EntityKind::Vkn);
       }},
      {EntityKind::Vkn, &d.vkn, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         if (is_valid_vkn(piece(text, m))) spans.add(m.start, m.end, kVknScore, EntityKind::Vkn);
       }},
      {EntityKind::Tel, nullptr, nullptr, find_email_addresses,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kEmailScore, EntityKind::Tel);
       }},
      {EntityKind::Tel, &d.phone, nullptr, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kPhoneScore, EntityKind::Tel);
       }},
      {EntityKind::Esas, &d.esas, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         // Two years with a slash between them are a range of years, not a case number.
         if (!compiled_patterns().year_range.find_at(piece(text, m), 0, /*anchored=*/true,
                                                     RegexScratch::for_this_thread())) {
           spans.add(m.start, m.end, kEsasScore, EntityKind::Esas);
         }
       }},
      {EntityKind::Kurum, nullptr, try_company_starts, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kCompanyScore, EntityKind::Kurum);
       }},
      {EntityKind::Adres, nullptr, try_address_starts, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kAddressScore, EntityKind::Adres);
       }},
      {EntityKind::Kisi, &d.titled_person, nullptr, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         // Only group 1 becomes a span; whatever else the pattern matched stays outside it, and a
         // match without the group adds nothing.
         if (m.group1) {
           spans.add(m.group1->first, m.group1->second, kTitledPersonScore, EntityKind::Kisi);
         }
       }},
      {EntityKind::Kisi, &d.person, nullptr, nullptr, add_person_spans},
  };
  std::vector<PatternPass> passes;
  for (const PatternPass& pass : all) {
    // Vkn, Tel and Kisi have two rows each, so enabling one of them brings in both; the copy keeps
    // table order.
    if (enabled.contains(pass.kind)) passes.push_back(pass);
  }
  return passes;
}

std::vector<RegexMatch> find_pass_matches(const PatternPass& pass, const RegexSubject& subject) {
  RegexScratch& scratch = RegexScratch::for_this_thread();
  if (pass.pattern != nullptr) return pass.pattern->find_all(subject, scratch);
  if (pass.try_starts != nullptr) {
    return pick_tried_matches(pass.try_starts(subject.text(), 0, subject.text().size(), scratch));
  }
  // Reached when the other two sources are null, so such a row must have search set; it is called
  // unchecked.
  return pass.search(subject, scratch);
}

}  // namespace mirvak
