#include "masking/reply_unmasker.h"

namespace mirvak {
namespace {

constexpr std::string_view kWideLetters[] = {"Ç", "Ğ", "İ", "Ö", "Ş", "Ü"};

// Whether `tail`, which begins with "[", is the start of some placeholder
// ("[", capital letters, "_", digits, "]") that more text could complete.
bool could_become_placeholder(std::string_view tail) {
  std::size_t i = 1;
  bool letters = false;
  while (i < tail.size()) {
    if (tail[i] >= 'A' && tail[i] <= 'Z') {
      ++i;
      letters = true;
      continue;
    }
    bool wide = false;
    for (const auto letter : kWideLetters) {
      const std::string_view rest = tail.substr(i);
      if (rest.starts_with(letter)) {
        i += letter.size();
        letters = wide = true;
        break;
      }
      if (letter.starts_with(rest)) return true;  // a letter cut in two
    }
    if (!wide) break;
  }
  if (i == tail.size()) return true;
  if (tail[i] != '_' || !letters) return false;
  for (++i; i < tail.size(); ++i) {
    if (tail[i] < '0' || tail[i] > '9') return false;
  }
  return true;
}

// The end of the part of `text` that no placeholder match can cross: a placeholder holds one
// "[" at its start and no other, so every match lies before the last "[" or starts there, and
// one starting there may still be growing only while it could become a placeholder.
std::size_t settled_end(std::string_view text) {
  const std::size_t open = text.rfind('[');
  if (open == std::string_view::npos) return text.size();
  return could_become_placeholder(text.substr(open)) ? open : text.size();
}

}  // namespace

std::string ReplyUnmasker::unmasked(const MaskSession& table) {
  const auto& entries = table.entries();
  const std::string_view last = entries.empty() ? std::string_view() : entries.back().token;
  if (entries.size() != table_size_ || last != table_last_token_) {
    table_size_ = entries.size();
    table_last_token_ = std::string(last);
    unmasked_prefix_.clear();
    done_ = 0;
  }
  const std::size_t end = done_ + settled_end(std::string_view(raw_).substr(done_));
  unmasked_prefix_ += unmask_text(std::string_view(raw_).substr(done_, end - done_), table);
  done_ = end;
  // The unsettled tail holds no complete placeholder yet.
  return unmasked_prefix_ + raw_.substr(done_);
}

}  // namespace mirvak
