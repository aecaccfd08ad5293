#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "masking/placeholders.h"

namespace mirvak {

// Unmasks a reply that arrives piece by piece without unmasking the whole text again for each
// piece: what lies before the last point no placeholder can cross is unmasked once and kept.
// Gives exactly unmask_text(raw(), table) as long as the table only grows between calls; a
// table of another size or last token starts over from the beginning.
class ReplyUnmasker {
 public:
  // Adds the next piece of the reply as received.
  void append(std::string_view piece) { raw_.append(piece); }

  // The reply so far as received.
  const std::string& raw() const { return raw_; }

  // The reply so far with every placeholder `table` knows replaced by its real value.
  std::string unmasked(const MaskSession& table);

 private:
  std::string raw_;
  std::string unmasked_prefix_;  // unmask_text of raw_[0, done_)
  std::size_t done_ = 0;
  std::size_t table_size_ = 0;
  std::string table_last_token_;
};

}  // namespace mirvak
