/*
 * Walks UTF-8 text one character at a time with ICU's macros, and builds counting, cutting, repair
 * and validation on that walk. The forward loops share next_code_point, so they agree on where an
 * ill-formed sequence ends, and they terminate because it moves the offset by at least one byte.
 * Case mapping instead goes through an ICU UTF-16 string.
 */
#include "base/utf8.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>

namespace mirvak {

std::int32_t next_code_point(std::string_view text, std::size_t& offset) {
  const auto byte = static_cast<std::uint8_t>(text[offset]);
  // An ASCII byte is a whole character, so it is answered without the ICU macro.
  if (byte < 0x80) {
    ++offset;
    return byte;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto index = static_cast<std::int32_t>(offset);
  UChar32 code_point;
  // On ill-formed input U8_NEXT sets a negative code point and still advances: for the bytes E2 82
  // 41 the index moves by two and stops at 41, which is then read as a character of its own.
  U8_NEXT(bytes, index, static_cast<std::int32_t>(text.size()), code_point);
  offset = static_cast<std::size_t>(index);
  return code_point;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); ++count) next_code_point(text, offset);
  return count;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  // The comparison is signed, so a negative result counts as one unit. The letter a followed by
  // U+1F600 gives 1 + 2 = 3.
  for (std::size_t offset = 0; offset < text.size();) {
    // A character at or above U+10000 takes a surrogate pair.
    units += next_code_point(text, offset) > 0xFFFF ? 2 : 1;
  }
  return units;
}

namespace {

// The root locale keeps the result independent of the system language. The mapping can change the
// length, and ill-formed input comes back as U+FFFD.
std::string root_case_mapped(std::string_view text, bool upper) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  if (upper) {
    unicode.toUpper(icu::Locale::getRoot());
  } else {
    unicode.toLower(icu::Locale::getRoot());
  }
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

std::string lower_case_root(std::string_view text) { return root_case_mapped(text, false); }

std::string upper_case_root(std::string_view text) { return root_case_mapped(text, true); }

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const std::size_t start = offset;
    if (next_code_point(bytes, offset) < 0) {
      // One bad byte becomes three here, so the output can outgrow the reserved size.
      out += "\xEF\xBF\xBD";
    } else {
      // Copying the source bytes leaves well-formed text unchanged, byte for byte.
      out.append(bytes.substr(start, offset - start));
    }
  }
  return out;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The result is a view into the caller's bytes and lives only as long as they do. Two characters
// of "şab" end at offset 3, since ş takes two bytes.
std::string_view first_code_points(std::string_view text, std::size_t count) {
  std::size_t offset = 0;
  for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) {
    next_code_point(text, offset);
  }
  return text.substr(0, offset);
}

std::int32_t previous_code_point(std::string_view text, std::size_t& offset) {
  const auto byte = static_cast<std::uint8_t>(text[offset - 1]);
  if (byte < 0x80) {
    --offset;
    return byte;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto index = static_cast<std::int32_t>(offset);
  UChar32 code_point;
  // The 0 is the lowest index the macro may step back to, so stray continuation bytes at the start
  // of the text cause no read before it.
  U8_PREV(bytes, 0, index, code_point);
  offset = static_cast<std::size_t>(index);
  return code_point;
}

// The value is not checked here, so the caller must pass a scalar value. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
  const auto value = static_cast<std::uint32_t>(code_point);
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // ASCII, most of a text, eight bytes at a time.
    std::uint64_t eight = 0;
    while (offset + sizeof eight <= text.size()) {
      // The copy avoids reading a 64-bit integer from an address that may not be aligned for one.
      std::memcpy(&eight, text.data() + offset, sizeof eight);
      // The mask picks the top bit of each byte; any set bit means a non-ASCII byte, and offset
      // stays at the start of that block for the single steps below.
      if ((eight & 0x8080808080808080ULL) != 0) break;
      offset += sizeof eight;
    }
    // The blocks may have used up the text exactly; without this check the next line would read
    // past its end.
    if (offset >= text.size()) break;
    if (static_cast<unsigned char>(text[offset]) < 0x80) {
      ++offset;
    } else if (next_code_point(text, offset) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace mirvak
