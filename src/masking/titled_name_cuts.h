#pragma once

#include <string_view>
#include <vector>

#include "masking/detector.h"

namespace mirvak {

// The titled names among the candidate `spans` of `text` give way to the values that cross them.
// A titled name takes the capitalised words after its titles, whatever they are, so it may end
// inside the next value (an address, an IBAN, an e-mail address). Its higher score then drops
// that value whole, or a higher value drops the titled name whole, and the rest of the loser goes
// out unmasked. So each titled name keeps only its words outside the values other than person
// names that the overlap rule keeps among the other candidates around it and that cross its
// edges, or that outrank it anywhere in it; a name left without words is dropped.
// After a title written without its dot, a person name that reaches outside the titled name
// keeps its words outside it, less the titles at its ends ("Ayşe Prof Mehmet Kaya"). The changed
// spans are replaced by their pieces, at the end of `spans`.
void cut_titled_names(std::string_view text, std::vector<DetectedSpan>& spans);

}  // namespace mirvak
