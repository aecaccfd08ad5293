#pragma once

#include <string_view>
#include <vector>

#include "masking/detector.h"

namespace mirvak {

// The titled names among the candidate `spans` of `text` give way to the values that cross them.
// A titled name takes the capitalised words after its titles, whatever they are, so it may end
// inside the next value (an address, an e-mail address, a name) or begin inside a name the
// person rule found. Its higher score then drops that value whole, or a higher value drops the
// titled name whole, and the rest of the loser goes out unmasked. So each titled name keeps only
// its words outside the values that the overlap rule keeps among the other candidates around it
// and that cross its edges, or that outrank it anywhere in it; a name left without words is
// dropped. Only the titled names change: those of a run of overlapping candidates that holds
// other values are replaced by their pieces, at the end of `spans`.
void cut_titled_names(std::string_view text, std::vector<DetectedSpan>& spans);

}  // namespace mirvak
