#pragma once

#include <cstdint>

#include "base/app_error.h"
#include "base/size_text.h"

namespace mirvak {

// The most bytes one entry of a ZIP package (DOCX, UDF, EYP) may expand to: the size of the
// largest file the vault accepts on its own.
inline constexpr std::uint64_t kMaxEntryBytes = 52'428'800;
// The most bytes all entries read for one imported file may expand to together, nested
// packages included.
inline constexpr std::uint64_t kMaxExpandedBytes = 268'435'456;
// Both are named in messages in whole megabytes.
static_assert(kMaxEntryBytes % kMebibyte == 0 && kMaxExpandedBytes % kMebibyte == 0);

// What is left of kMaxExpandedBytes while one imported file is read. A ZIP bomb exhausts it
// long before memory or time run out.
class ExpansionBudget {
 public:
  // Takes `bytes` from what is left. False, and the budget stays exhausted, when they do not
  // fit.
  bool take(std::uint64_t bytes) {
    if (exhausted_ || bytes > left_) {
      exhausted_ = true;
      return false;
    }
    left_ -= bytes;
    return true;
  }
  // Whether `bytes` would fit in what is left.
  bool fits(std::uint64_t bytes) const { return !exhausted_ && bytes <= left_; }
  bool is_exhausted() const { return exhausted_; }

 private:
  std::uint64_t left_ = kMaxExpandedBytes;
  bool exhausted_ = false;
};

// The failures of the limits above, in the user's words.
AppError entry_too_large_error(std::string_view entry_name);
AppError package_too_large_error();

}  // namespace mirvak
