#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// A text prepared for many searches: checked once for well-formed UTF-8, so that the searches
// skip the engine's own check. In a text that is not well-formed every byte of an ill-formed
// sequence is replaced by U+001A (a control character: no word character, no white space), which
// keeps every offset that of the original.
class RegexSubject {
 public:
  // `text` must outlive the subject.
  explicit RegexSubject(std::string_view text);
  explicit RegexSubject(const char* text) : RegexSubject(std::string_view(text)) {}
  RegexSubject(std::string&&) = delete;
  RegexSubject(const RegexSubject&) = delete;
  RegexSubject& operator=(const RegexSubject&) = delete;

  // Well-formed UTF-8 of the same byte length as the original text.
  std::string_view text() const { return text_; }

 private:
  std::string repaired_;
  std::string_view text_;
};

// One match: the whole match and capture group 1 (absent when the pattern has none or it did
// not take part), as byte ranges [start, end) of the subject.
struct RegexMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::optional<std::pair<std::size_t, std::size_t>> group1;
};

// Per-thread working memory of the searches (match data and JIT stack). Creating one maps a JIT
// stack, which costs far more than a short search: keep one per thread. Never shared between
// threads.
class RegexScratch {
 public:
  // The calling thread's own scratch, created on its first use and kept until the thread ends.
  static RegexScratch& for_this_thread();

  RegexScratch();
  ~RegexScratch();
  RegexScratch(const RegexScratch&) = delete;
  RegexScratch& operator=(const RegexScratch&) = delete;

 private:
  friend class RegexPattern;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// A compiled regular expression with Unicode semantics (UTF, Unicode properties, `$` only at the
// very end, case-sensitive, JIT-compiled where the engine offers it). Before compiling, `\b` is
// rewritten to a test on Unicode word characters (Alphabetic, marks, decimal digits, connector
// punctuation, join controls) and `\s` to the White_Space characters, since the engine's own
// meanings differ (no marks in its `\w`, for one). Constructs the rewriting does not handle
// (`\w`, `\W`, `\S`, `\B`, `\Q`, POSIX classes, "(?" forms other than "(?:" and look-arounds)
// are refused: such a pattern, like one that does not compile, is a fault of the program and
// ends the process. The searches have no match limit: every pattern given must take time linear
// in the text (no nested unbounded repetition), and a search that runs out of memory ends the
// process too. Read-only once built; safe to use from several threads, each with its own
// RegexScratch.
class RegexPattern {
 public:
  explicit RegexPattern(std::string_view pattern_text);
  ~RegexPattern();
  RegexPattern(const RegexPattern&) = delete;
  RegexPattern& operator=(const RegexPattern&) = delete;

  // Every match from left to right, without overlap: each search starts where the previous match
  // ended (one character further after an empty match).
  std::vector<RegexMatch> find_all(const RegexSubject& subject, RegexScratch& scratch) const;

  // The first match that starts at or after `offset` (exactly at `offset` when `anchored`).
  // REQUIRES: `text` is well-formed UTF-8 (a RegexSubject's text or a piece of it cut at
  // character boundaries) and `offset` lies on a character boundary.
  std::optional<RegexMatch> find_at(std::string_view text, std::size_t offset, bool anchored,
                                    RegexScratch& scratch) const;

  // The match find_at(text, offset, false) finds, when it starts before `limit`; none otherwise.
  // Reads the text past `limit` only where a match that starts before it needs to, so that
  // searches of neighbouring pieces of one text cost no more than one search of the whole.
  // REQUIRES: as find_at; `limit` lies on a character boundary, offset <= limit <= text.size().
  std::optional<RegexMatch> find_before(std::string_view text, std::size_t offset,
                                        std::size_t limit, RegexScratch& scratch) const;

  // The pattern text that was handed to the engine, after the rewriting above.
  const std::string& compiled_text() const { return compiled_text_; }

 private:
  // One search; a resource failure of the engine ends the process (see run's body).
  int run(std::string_view text, std::size_t offset, std::uint32_t options,
          RegexScratch& scratch) const;
  RegexMatch last_match(int rc, RegexScratch& scratch) const;

  std::string compiled_text_;
  void* code_ = nullptr;  // pcre2_code_8, kept out of the header
};

}  // namespace mirvak
