/*
 * Turns the bytes of one imported file into text fit for storing. The extension of the name picks
 * the reader: plain text is decoded on the spot, DOCX, UDF and EYP go to their package readers,
 * PDFs and images to the extraction engine. The EYP reader comes back to extract_raw_text_within
 * for its entries, one depth further and with the same budget, so nested packages share one
 * expansion limit. Normalising and cutting happen once, in extract_text, on the outcome of the
 * whole.
 */
#include "documents/extract_text.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "base/white_space.h"
#include "documents/extract_raw.h"
#include "documents/extraction_engine.h"
#include "documents/file_kind.h"
#include "documents/ocr_setup.h"
#include "documents/package_readers.h"

namespace mirvak {
namespace {

// `line` without the White_Space characters at its end.
std::string_view trim_white_space_end(std::string_view line) {
  std::size_t offset = 0;
  std::size_t keep = 0;
  while (offset < line.size()) {
    const std::int32_t code_point = next_code_point(line, offset);
    // `keep` moves to the end of the latest character that is not white space, so white space
    // inside the line stays: "a b  " gives 3. A negative result counts as text and is not cast to
    // char32_t.
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) keep = offset;
  }
  return line.substr(0, keep);
}

// Works line by line, then trims the whole: "a \r\n\r\n \r\nb" becomes "a\n\nb\n" and, after the
// last trim, "a\n\nb". Lines are trimmed before the blank test, so a line of spaces counts as
// blank.
std::string normalise(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  bool previous_blank = false;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\n', start);
    const bool has_end = end != std::string_view::npos;
    if (!has_end) end = raw.size();
    std::string_view line = raw.substr(start, end - start);
    // "\r\n" ends a line like "\n" does.
    if (has_end && line.ends_with('\r')) line.remove_suffix(1);
    line = trim_white_space_end(line);
    const bool blank = line.empty();
    if (!blank || !previous_blank) {
      text += line;
      text += '\n';
    }
    previous_blank = blank;
    // For a last line without "\n", `end` is raw.size(), so this steps past the end and the loop
    // ends.
    start = end + 1;
  }
  return std::string(trim_white_space(text));
}

Result<ExtractedText> extract_with_engine(std::span<const std::uint8_t> bytes,
                                          std::string_view name, FileKind kind,
                                          const ExtractionLimits& limits) {
  const std::string_view mime_type = engine_mime_type(kind);
  auto output = run_extraction_engine(bytes, mime_type, extraction_config(), limits);
  if (!output) {
    // Once asked to stop, the file's outcome is the stop, whatever the engine met on its way.
    if (asked_to_stop(limits)) return extraction_stopped_error();
    return AppError::other(std::string(name) + " okunamadı: " + app_error_message(output.error()));
  }
  const bool image = kind == FileKind::Png || kind == FileKind::Jpeg || kind == FileKind::Tiff;
  return ExtractedText{std::move(output->text), image || output->used_ocr};
}

}  // namespace

Result<ExtractedText> extract_raw_text_within(std::span<const std::uint8_t> bytes,
                                              std::string_view name, int depth,
                                              ExpansionBudget& budget,
                                              const ExtractionLimits& limits) {
  const FileKind kind = file_kind(name);
  switch (kind) {
    case FileKind::PlainText:
      return ExtractedText{utf8_lossy(bytes), false};
    case FileKind::Docx:
      return read_docx_text(bytes, budget);
    case FileKind::Udf:
      return read_udf_text(bytes, budget);
    case FileKind::Eyp:
      return read_eyp_text(bytes, depth, limits, budget);
    case FileKind::Pdf:
    case FileKind::Png:
    case FileKind::Jpeg:
    case FileKind::Tiff:
      return extract_with_engine(bytes, name, kind, limits);
    case FileKind::Unsupported:
      break;
  }
  return AppError::other("desteklenmeyen dosya türü: " + std::string(name));
}

Result<ExtractedText> extract_raw_text(std::span<const std::uint8_t> bytes, std::string_view name,
                                       int depth) {
  ExpansionBudget budget;
  return extract_raw_text_within(bytes, name, depth, budget, ExtractionLimits{});
}

Result<ExtractedText> extract_text(std::span<const std::uint8_t> bytes, std::string_view name,
                                   const ExtractionLimits& limits) {
  // Pages past the kept length are not read at all.
  ExtractionLimits bounded = limits;
  // The caller can lower the bound but not raise it. Normalising removes only white space, so this
  // many visible characters still fill the kept length.
  bounded.enough_chars = std::min(bounded.enough_chars, kMaxExtractedChars);
  ExpansionBudget budget;
  auto raw = extract_raw_text_within(bytes, name, 0, budget, bounded);
  if (!raw) return raw;
  std::string text = normalise(raw->text);
  if (text.empty()) return AppError::other("belgede okunabilir metin bulunamadı");
  if (character_count(text) > kMaxExtractedChars) {
    // The cut is measured in code points but made in bytes, so no UTF-8 sequence is split.
    text.resize(first_code_points(text, kMaxExtractedChars).size());
  }
  return ExtractedText{std::move(text), raw->used_ocr};
}

}  // namespace mirvak
