#pragma once

#include "masking/regex_pattern.h"

namespace mirvak {

// The detector's patterns, compiled once per process on first use and only read afterwards.
struct CompiledPatterns {
  RegexPattern tckn;
  RegexPattern iban;
  RegexPattern vkn;
  RegexPattern email;
  RegexPattern phone;
  RegexPattern esas;
  RegexPattern year_range;
  RegexPattern company;
  RegexPattern address;
  RegexPattern titled_person;
  RegexPattern person;

  CompiledPatterns();
};

// Built on the first call; a thread that needs them meanwhile waits for them.
const CompiledPatterns& compiled_patterns();

}  // namespace mirvak
