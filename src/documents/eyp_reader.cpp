// EYP: a ZIP archive of the documents of one filing: a cover letter (its name holds
// "ustyazi"), attachments (PDF, UDF, TIFF, ...), signatures and other files. Each readable
// entry is extracted on its own, possibly another EYP one level down.
#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "base/white_space.h"
#include "documents/extract_raw.h"
#include "documents/file_kind.h"
#include "documents/package_readers.h"
#include "documents/zip_archive.h"

namespace mirvak {
namespace {

constexpr int kMaxEypDepth = 2;
constexpr std::string_view kRule = "\u2500\u2500";

bool is_cover_letter(std::string_view name) {
  // Full lower-casing: "USTYAZİ" gives "ustyazi" and a combining dot, which still matches.
  return lower_case_root(name).find("ustyazi") != std::string::npos;
}

std::string_view last_component(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::vector<std::string> eyp_entry_names(const ZipReader& package) {
  std::vector<std::string> names;
  const std::uint64_t count = package.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    std::string name = package.entry_name(index);
    if (name.empty() || name.ends_with('/')) continue;
    if (file_kind(name) == FileKind::Unsupported) continue;
    if (!package.can_open(index)) continue;
    names.push_back(std::move(name));
  }
  return names;
}

bool eyp_entry_before(std::string_view a, std::string_view b) {
  const bool a_cover = is_cover_letter(a);
  const bool b_cover = is_cover_letter(b);
  if (a_cover != b_cover) return a_cover;
  return a < b;  // byte-wise; on a common beginning the shorter comes first
}

Result<ExtractedText> read_eyp_text(std::span<const std::uint8_t> bytes, int depth,
                                    const ExtractionLimits& limits, ExpansionBudget& budget) {
  if (depth >= kMaxEypDepth) return AppError::other("iç içe EYP paketi çok derin");
  auto package = ZipReader::open(bytes);
  if (!package) return AppError::other("EYP paketi açılamadı");

  std::vector<std::string> names = eyp_entry_names(*package);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return eyp_entry_before(a, b);
  });
  if (names.empty()) return AppError::other("EYP paketinde okunabilir belge yok");

  std::string text;
  bool used_ocr = false;
  for (const std::string& name : names) {
    const auto index = package->find(name);
    if (!index || !package->can_open(*index)) {
      return AppError::other("EYP içindeki " + name + " okunamadı");
    }
    auto entry = package->read(*index, budget);
    if (!entry) return std::move(entry).error();
    auto part = extract_raw_text_within(*entry, name, depth + 1, budget, limits);
    if (asked_to_stop(limits)) return extraction_stopped_error();
    // A package that expanded past the limit fails whole, even from deep inside.
    if (budget.is_exhausted()) return package_too_large_error();
    if (!text.empty()) text += "\n\n";
    if (part) {
      text += std::string(kRule) + " " + std::string(last_component(name)) + " " +
              std::string(kRule) + "\n" + std::string(trim_white_space(part->text));
      used_ocr = used_ocr || part->used_ocr;
    } else {
      text += std::string(kRule) + " " + name + " " + std::string(kRule) +
              "\n[okunamadı: " + app_error_message(part.error()) + "]";
    }
  }
  return ExtractedText{std::move(text), used_ocr};
}

}  // namespace mirvak
