#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The text of a JSON document made safe to read: every escaped UTF-16 surrogate without its
// other half ("\ud83d" alone, as a page's JSON.stringify writes half an emoji) becomes the
// escape of U+FFFD, and so does every ill-formed UTF-8 sequence. The reader would refuse the
// whole document over either; a lawyer's message must not be lost for half a character. The
// result is always well-formed UTF-8: no escape is taken to end within a character.
std::string with_lone_surrogates_replaced(std::string_view json_text);

}  // namespace mirvak
