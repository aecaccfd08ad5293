/*
 * Ties each pattern text to its compiled member and hands out one shared set.
 */
#include "masking/compiled_patterns.h"

#include "masking/detector.h"

namespace mirvak {

CompiledPatterns::CompiledPatterns()
    : tckn(TCKN_PATTERN),
      iban(IBAN_PATTERN),
      vkn(VKN_PATTERN),
      email(EMAIL_PATTERN),
      phone(PHONE_PATTERN),
      esas(ESAS_PATTERN),
      year_range(YEAR_RANGE_PATTERN),
      company(COMPANY_PATTERN),
      address(ADDRESS_PATTERN),
      titled_person(TITLED_PERSON_PATTERN),
      person(PERSON_PATTERN) {}

const CompiledPatterns& compiled_patterns() {
  // The language runs this initialisation once even when threads arrive together, so no lock is
  // needed.
  static const CompiledPatterns instance;
  return instance;
}

}  // namespace mirvak
