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
  const auto close_run = [&] {
    if (run_words >= 2) spans.add(run_start, run_end, kPersonScore, EntityKind::Kisi);
    run_words = 0;
  };
  std::size_t offset = match.start;
  while (offset < match.end) {
    // Skip white space, then take one word.
    std::size_t word_start = offset;
    if (is_white_space_code_point(next_code_point(text, offset))) continue;
    std::size_t word_end = offset;
    while (word_end < match.end) {
      std::size_t next = word_end;
      if (is_white_space_code_point(next_code_point(text, next))) break;
      word_end = next;
    }
    offset = word_end;
    if (is_stop_word(text.substr(word_start, word_end - word_start))) {
      close_run();
      continue;
    }
    if (run_words == 0) run_start = word_start;
    run_end = word_end;
    ++run_words;
  }
  close_run();
}

// A capital the name patterns take at the start of a word: [A-ZÇĞİÖŞÜ].
bool is_name_capital(std::int32_t code_point) {
  return (code_point >= 'A' && code_point <= 'Z') || code_point == U'Ç' || code_point == U'Ğ' ||
         code_point == U'İ' || code_point == U'Ö' || code_point == U'Ş' || code_point == U'Ü';
}

// Where a title of the titled pattern could begin: a word that ends with one. Inside a longer
// word the pattern may start a chain too, since it asks for no boundary before a title.
bool ends_with_title(std::string_view word) {
  for (std::string_view title : {"Sayın", "Avukat", "Av", "Dr", "Prof", "Doç"}) {
    if (word.ends_with(title)) return true;
  }
  return false;
}

// The titled pattern takes at most three name words. The words after them were left to the
// person rule, whose matches run three words from wherever the previous one ended: one that
// takes the last words of the titled name and the next ones overlaps it and loses, and the next
// words were not masked ("Av Ayşe Kaya Mehmet Demir"). So the titled name goes on over the name
// words that follow (as its pattern writes them) up to a stop word or a title. After a shorter
// name the pattern has already refused the next word. No titled match can begin inside the
// words walked, so each is walked once: the time stays linear.
std::size_t name_end_with_more_words(std::string_view text, std::size_t end) {
  for (;;) {
    std::size_t offset = end;
    std::size_t white = 0;
    for (std::size_t next = offset;
         next < text.size() && is_white_space_code_point(next_code_point(text, next));
         offset = next) {
      ++white;
    }
    if (white == 0 || offset >= text.size()) return end;
    const std::size_t word_start = offset;
    if (!is_name_capital(next_code_point(text, offset))) return end;
    std::size_t word_end = offset;
    for (std::size_t next = word_end;
         next < text.size() && is_cased_letter_code_point(next_code_point(text, next));
         word_end = next) {
    }
    if (word_end == offset) return end;  // one letter is no name word
    const std::string_view word = text.substr(word_start, word_end - word_start);
    if (is_stop_word(word) || ends_with_title(word)) return end;
    end = word_end;
  }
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
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         if (!m.group1) return;
         spans.add(m.group1->first, name_end_with_more_words(text, m.group1->second),
                   kTitledPersonScore, EntityKind::Kisi);
       }},
      {EntityKind::Kisi, &d.person, nullptr, nullptr, add_person_spans},
  };
  std::vector<PatternPass> passes;
  for (const PatternPass& pass : all) {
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
  return pass.search(subject, scratch);
}

}  // namespace mirvak
