#pragma once

#include <string>

namespace mirvak {

// The outcome of one text extraction.
struct ExtractedText {
  std::string text;  // UTF-8
  // True when optical character recognition produced text of this file.
  bool used_ocr = false;

  bool operator==(const ExtractedText&) const = default;
};

}  // namespace mirvak
