#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mirvak {

// Both writers cut the content into lines (split_lines) after making it fit for XML
// (xml_safe_text: form feeds and vertical tabs become line breaks, forbidden characters go),
// write one paragraph per line, and build the whole file in memory; nothing touches the disk.

// The text of a UDF file's "content.xml" for `content`: the lines in one CDATA section, each
// followed by a line feed ("]]>" inside a line written "]] >"), and one paragraph element per
// line giving its offset and length in UTF-16 code units.
std::string udf_content_xml(std::string_view content);

// A UDF file: a ZIP package with the single entry "content.xml" (DEFLATE level 6, dated
// 1980-01-01 00:00:00). Fails with Other "UDF yazılamadı: {}" holding the ZIP writer's text,
// or with Io when the text cannot be taken into the entry.
Result<std::vector<std::uint8_t>> write_udf(std::string_view content);

// A Word document (WordprocessingML): default run fonts "Times New Roman" (ASCII, high ANSI and
// complex script), one paragraph per line, each of one run with one space-preserving text.
// `title` serves only in the error message: Other "{title}: Word belgesi yazılamadı: {}".
Result<std::vector<std::uint8_t>> write_docx(std::string_view title, std::string_view content);

}  // namespace mirvak
