#include "masking/regex_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "masking/pattern_adapter.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

constexpr std::uint32_t kMaxCaptureGroups = 7;

bool jit_available() {
  static const bool available = [] {
    std::uint32_t jit = 0;
    return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit != 0;
  }();
  return available;
}

}  // namespace

RegexSubject::RegexSubject(std::string_view text) : text_(text) {
  if (is_valid_utf8(text)) return;
  repaired_.assign(text);
  std::size_t offset = 0;
  while (offset < repaired_.size()) {
    const std::size_t start = offset;
    if (next_code_point(repaired_, offset) < 0) {
      for (std::size_t i = start; i < offset; ++i) repaired_[i] = '\x1A';
    }
  }
  text_ = repaired_;
}

struct RegexScratch::Parts {
  pcre2_match_data* match_data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* jit_stack = nullptr;
};

RegexScratch::RegexScratch() : parts_(std::make_unique<Parts>()) {
  parts_->match_data = pcre2_match_data_create(kMaxCaptureGroups + 1, nullptr);
  parts_->context = pcre2_match_context_create(nullptr);
  if (parts_->match_data == nullptr || parts_->context == nullptr) std::abort();
  // Every pattern here is linear: the work of one search is bounded by the text, so the limits
  // meant to stop runaway backtracking would only cut off the search of a long text.
  pcre2_set_match_limit(parts_->context, std::numeric_limits<std::uint32_t>::max());
  pcre2_set_depth_limit(parts_->context, std::numeric_limits<std::uint32_t>::max());
  if (jit_available()) {
    // The default 32 KiB machine stack is enough for these patterns; the larger stack only
    // keeps an unusual text from failing a search.
    parts_->jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (parts_->jit_stack != nullptr) {
      pcre2_jit_stack_assign(parts_->context, nullptr, parts_->jit_stack);
    }
  }
}

RegexScratch::~RegexScratch() {
  if (parts_->jit_stack != nullptr) pcre2_jit_stack_free(parts_->jit_stack);
  pcre2_match_context_free(parts_->context);
  pcre2_match_data_free(parts_->match_data);
}

RegexScratch& RegexScratch::for_this_thread() {
  thread_local RegexScratch scratch;
  return scratch;
}

RegexPattern::RegexPattern(std::string_view pattern_text)
    : compiled_text_(adapt_pattern(pattern_text)) {
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled_text_.data()), compiled_text_.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    pattern_fault(pattern_text, reinterpret_cast<const char*>(message));
  }
  std::uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  if (groups > kMaxCaptureGroups) pattern_fault(pattern_text, "has too many capture groups");
  // Without JIT the interpreter gives the same answers, only slower.
  if (jit_available()) (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
  code_ = code;
}

RegexPattern::~RegexPattern() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

int RegexPattern::run(std::string_view text, std::size_t offset, std::uint32_t options,
                      RegexScratch& scratch) const {
  auto* code = static_cast<pcre2_code*>(code_);
  auto& parts = *scratch.parts_;
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  options |= PCRE2_NO_UTF_CHECK;
  int rc =
      pcre2_match(code, subject, text.size(), offset, options, parts.match_data, parts.context);
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_PARTIAL) {
    // The JIT's stack is full: the interpreter keeps its frames on the heap.
    rc = pcre2_match(code, subject, text.size(), offset, options | PCRE2_NO_JIT, parts.match_data,
                     parts.context);
  }
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_PARTIAL) {
    // With no match limit left, only memory can run out. Skipping a start and searching on would
    // repeat the failed work at every later start, and skipping the text would leave its
    // personal data unmasked.
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(rc, message, sizeof message);
    pattern_fault(compiled_text_, reinterpret_cast<const char*>(message));
  }
  return rc;
}

RegexMatch RegexPattern::last_match(int rc, RegexScratch& scratch) const {
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.parts_->match_data);
  RegexMatch match{ovector[0], ovector[1], std::nullopt};
  if (rc > 1 && ovector[2] != PCRE2_UNSET) match.group1.emplace(ovector[2], ovector[3]);
  return match;
}

std::optional<RegexMatch> RegexPattern::find_at(std::string_view text, std::size_t offset,
                                                bool anchored, RegexScratch& scratch) const {
  if (offset > text.size()) return std::nullopt;
  const int rc = run(text, offset, anchored ? PCRE2_ANCHORED : 0, scratch);
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  return last_match(rc, scratch);
}

std::optional<RegexMatch> RegexPattern::find_before(std::string_view text, std::size_t offset,
                                                    std::size_t limit,
                                                    RegexScratch& scratch) const {
  // The search sees the text only up to `limit`. A hard partial search answers a complete match
  // or no match only when no try, up to the one that matched, reached that end; those answers
  // hold for the whole text. The first try that reached it is decided on the whole text.
  const std::string_view head = text.substr(0, limit);
  while (offset < limit) {
    const int rc = run(head, offset, PCRE2_PARTIAL_HARD, scratch);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc != PCRE2_ERROR_PARTIAL) {
      RegexMatch match = last_match(rc, scratch);
      if (match.start >= limit) return std::nullopt;  // an empty match at the end
      return match;
    }
    const std::size_t start = pcre2_get_ovector_pointer(scratch.parts_->match_data)[0];
    if (start >= limit) return std::nullopt;  // a try that had not begun to read
    if (auto match = find_at(text, start, /*anchored=*/true, scratch)) return match;
    offset = start;
    (void)next_code_point(text, offset);
  }
  return std::nullopt;
}

std::vector<RegexMatch> RegexPattern::find_all(const RegexSubject& subject,
                                               RegexScratch& scratch) const {
  std::vector<RegexMatch> matches;
  const std::string_view text = subject.text();
  std::size_t offset = 0;
  while (offset <= text.size()) {
    auto match = find_at(text, offset, /*anchored=*/false, scratch);
    if (!match) break;
    offset = match->end;
    if (match->end == match->start) {
      if (offset >= text.size()) {
        matches.push_back(*match);
        break;
      }
      (void)next_code_point(text, offset);
    }
    matches.push_back(*match);
  }
  return matches;
}

}  // namespace mirvak
