/*
 * Reads a PDF or an image page by page and joins the page texts in page order. For a PDF the text
 * layers are read first and only pages with too little text go to OCR; the pages of an image all
 * go there. OCR runs through recognise_pages with two callbacks: `next` hands out a page or ends
 * the work, `done` takes in an outcome. They share counters under a mutex local to the call.
 * TextPrefix sums the known pages from the start without gaps, so a late page read early cannot
 * end the work before the pages ahead of it are known.
 */
#include "documents/extraction_engine.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "base/white_space.h"
#include "documents/parallel_ocr.h"
#include "documents/pdf_document.h"
#include "documents/picture.h"

namespace mirvak {
namespace {

// Stops after the word that reaches `enough`, so the result is exact only below it and may
// overshoot: "ab cde f" with `enough` 4 gives 5. This spares long pages a full count.
std::size_t visible_char_count(std::string_view text, std::size_t enough) {
  std::size_t count = 0;
  for (const std::string_view word : split_white_space(text)) {
    count += character_count(word);
    if (count >= enough) break;
  }
  return count;
}

bool has_visible_text(std::string_view text) { return visible_char_count(text, 1) > 0; }

// Reached only when a page is about to be recognised. A PDF read with OCR disabled queues no pages
// and so never meets the first error.
Result<void> check_ocr_config(const ExtractionConfig& config) {
  if (!config.ocr_enabled) return AppError::other("OCR kapalı");
  if (config.ocr_backend != "tesseract") {
    return AppError::other("bilinmeyen OCR motoru: " + config.ocr_backend);
  }
  return ok();
}

AppError too_many_ocr_pages(std::size_t pages) {
  return AppError::other("belgenin OCR gereken " + std::to_string(pages) +
                         " sayfası var; en fazla " + std::to_string(kMaxOcrPages) +
                         " sayfa okunabilir");
}

// Newlines at the end are dropped after each page, so the next separator makes exactly one blank
// line. An empty page leaves no trace: its separator is dropped again.
void append_page(std::string& text, std::string_view page) {
  if (!text.empty()) text += "\n\n";
  text += page;
  while (!text.empty() && text.back() == '\n') text.pop_back();
}

// The visible characters of a file's pages in page order, as far as they are known: tells
// when the pages read so far hold enough text.
class TextPrefix {
 public:
  TextPrefix(std::size_t pages, std::size_t enough) : chars_(pages, kUnknown), enough_(enough) {}

  // Pages may arrive in any order; the sum moves on only over a gapless run from page 0. With
  // `enough_` 10, page 1 with 8 characters leaves the sum at 0; page 0 with 5 then takes it to 13.
  // `end_` never goes back, so a page is summed once.
  void set(std::size_t index, std::string_view text) {
    chars_[index] = visible_char_count(text, enough_);
    while (end_ < chars_.size() && chars_[end_] != kUnknown) sum_ += chars_[end_++];
  }
  bool enough() const { return sum_ >= enough_; }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::vector<std::size_t> chars_;
  std::size_t enough_;
  std::size_t end_ = 0;
  std::size_t sum_ = 0;
};

Result<EngineOutput> extract_pdf(std::span<const std::uint8_t> bytes,
                                 const ExtractionConfig& config, const ExtractionLimits& limits) {
  auto document = open_pdf_document(bytes);
  if (!document) return std::move(document).error();
  const int page_count = (*document)->page_count();
  const auto pages = static_cast<std::size_t>(std::max(page_count, 0));
  std::vector<std::string> texts(pages);
  std::vector<int> ocr_pages;
  TextPrefix prefix(pages, limits.enough_chars);
  for (std::size_t index = 0; index < pages; ++index) {
    if (asked_to_stop(limits)) return extraction_stopped_error();
    // A page missing from a damaged page tree has no text; the other pages still count.
    auto layer = (*document)->page_text(static_cast<int>(index));
    if (layer) texts[index] = std::move(*layer);
    // A page queued for OCR stays unknown in `prefix`, which holds the sum there until `done`
    // reports it. Its thin text layer stays in `texts` as the fallback.
    if (config.ocr_enabled &&
        visible_char_count(texts[index], kMinTextLayerChars) < kMinTextLayerChars) {
      ocr_pages.push_back(static_cast<int>(index));
    } else {
      prefix.set(index, texts[index]);
    }
  }
  if (ocr_pages.size() > static_cast<std::size_t>(kMaxOcrPages)) {
    return too_many_ocr_pages(ocr_pages.size());
  }

  EngineOutput output;
  std::size_t included = pages;
  // An OCR failure is reported only when no page gave any text: one page the engine cannot
  // read must not cost the text of all the others.
  std::optional<AppError> ocr_failure;
  if (!ocr_pages.empty()) {
    const int workers = ocr_worker_count(static_cast<int>(ocr_pages.size()));
    // Each worker draws its pages with a document of its own.
    std::vector<std::unique_ptr<PdfDocument>> documents(static_cast<std::size_t>(workers));
    // The document already open serves worker 0; the others open theirs on their first page.
    documents[0] = std::move(*document);
    std::mutex mutex;
    std::size_t taken = 0;  // guarded by mutex: OCR pages handed out
    bool stopped = false;   // guarded by mutex
    std::optional<std::pair<int, AppError>> first_failure;  // guarded by mutex
    const auto next = [&](int worker) -> std::optional<OcrSourcePage> {
      int index = 0;
      {
        // The lock covers only the choice of the page. Drawing, the slow part, runs outside it so
        // that the workers do not wait for each other; each uses its own slot of `documents`.
        std::lock_guard lock(mutex);
        if (taken == ocr_pages.size() || prefix.enough()) return std::nullopt;
        if (asked_to_stop(limits)) {
          stopped = true;
          return std::nullopt;
        }
        index = ocr_pages[taken++];
      }
      auto& own = documents[static_cast<std::size_t>(worker)];
      if (!own) {
        auto opened = open_pdf_document(bytes);
        if (!opened) return OcrSourcePage{index, std::move(opened).error()};
        own = std::move(*opened);
      }
      auto image = own->render_page(index, kOcrRenderDpi, kMaxImagePixels);
      if (!image) return OcrSourcePage{index, std::move(image).error()};
      return OcrSourcePage{index, picture_from_grey(*image)};
    };
    const auto done = [&](int index, const Result<std::string>& text) {
      std::lock_guard lock(mutex);
      const auto at = static_cast<std::size_t>(index);
      if (!text) {
        // Workers finish in any order; keeping the failure of the lowest page makes the reported
        // error independent of timing.
        if (!first_failure || index < first_failure->first) {
          first_failure.emplace(index, text.error());
        }
        // A failed page still has to be set, here with its text layer. Left unknown, it would hold
        // the sum back and `prefix` could never report enough.
        prefix.set(at, texts[at]);
      } else {
        prefix.set(at, has_visible_text(*text) ? std::string_view(*text) : texts[at]);
      }
      return true;
    };
    auto configured = check_ocr_config(config);
    auto read = configured ? recognise_pages(config.ocr_language, config.ocr_data_folder, workers,
                                             next, done)
                           : Result<std::vector<OcrPageText>>(configured.error());
    // Comes before any use of `read`: a stop ends `next` the same way as enough text does, so only
    // this flag tells the two apart.
    if (stopped) return extraction_stopped_error();
    if (!read) {
      ocr_failure = std::move(read).error();
    } else {
      for (auto& page : *read) {
        if (page.text && has_visible_text(*page.text)) {
          texts[static_cast<std::size_t>(page.index)] = std::move(*page.text);
          output.used_ocr = true;
        }
      }
      if (first_failure) ocr_failure = std::move(first_failure->second);
      // Pages after the first one no engine took add nothing once enough text was read.
      if (taken < ocr_pages.size()) included = static_cast<std::size_t>(ocr_pages[taken]);
    }
  }
  for (std::size_t index = 0; index < included; ++index) append_page(output.text, texts[index]);
  if (ocr_failure && !has_visible_text(output.text)) return *ocr_failure;
  return output;
}

Result<EngineOutput> extract_image(std::span<const std::uint8_t> bytes,
                                   const ExtractionConfig& config, const ExtractionLimits& limits) {
  auto opened = ImagePages::open(bytes);
  if (!opened) return std::move(opened).error();
  ImagePages& images = *opened;
  if (images.count() > kMaxOcrPages) return too_many_ocr_pages(images.count());
  if (auto configured = check_ocr_config(config); !configured) return configured.error();
  const auto pages = static_cast<std::size_t>(images.count());

  std::mutex mutex;
  int taken = 0;         // guarded by mutex; the images are decoded in order, once
  bool stopped = false;  // guarded by mutex
  bool failed = false;   // guarded by mutex
  TextPrefix prefix(pages, limits.enough_chars);  // guarded by mutex
  const auto next = [&](int) -> std::optional<OcrSourcePage> {
    // Held while the image is decoded, unlike for a PDF: images.next() takes no index, so the
    // number and the decoded image match only if both advance under one lock.
    std::lock_guard lock(mutex);
    if (failed || taken == images.count() || prefix.enough()) return std::nullopt;
    if (asked_to_stop(limits)) {
      stopped = true;
      return std::nullopt;
    }
    const int index = taken++;
    return OcrSourcePage{index, images.next()};
  };
  // `done` runs under the runner's lock, apart from `next`'s: take ours too.
  const auto done = [&](int index, const Result<std::string>& text) {
    std::lock_guard lock(mutex);
    if (!text) {
      // One unreadable page fails the whole image file, so no further pages are handed out. A PDF
      // goes on instead, as its other pages may still give text.
      failed = true;
      return false;
    }
    prefix.set(static_cast<std::size_t>(index), *text);
    return true;
  };
  auto read = recognise_pages(config.ocr_language, config.ocr_data_folder,
                              ocr_worker_count(images.count()), next, done);
  if (!read) return std::move(read).error();
  if (stopped) return extraction_stopped_error();
  std::vector<std::optional<std::string>> texts(pages);
  std::optional<std::pair<int, AppError>> first_failure;
  for (auto& page : *read) {
    if (!page.text) {
      if (!first_failure || page.index < first_failure->first) {
        first_failure.emplace(page.index, page.text.error());
      }
    } else {
      texts[static_cast<std::size_t>(page.index)] = std::move(*page.text);
    }
  }
  if (first_failure) return first_failure->second;
  EngineOutput output;
  output.used_ocr = true;
  // Only pages handed out have a text. The dereference relies on `read` holding an entry for each
  // of them; those with an error have already returned above.
  for (int index = 0; index < taken; ++index) {
    append_page(output.text, *texts[static_cast<std::size_t>(index)]);
  }
  return output;
}

}  // namespace

// An empty `stopped` means never stop; the first test also keeps an empty std::function from being
// called, which would throw.
bool asked_to_stop(const ExtractionLimits& limits) { return limits.stopped && limits.stopped(); }

AppError extraction_stopped_error() { return AppError::other(std::string(kExtractionStopped)); }

Result<EngineOutput> run_extraction_engine(std::span<const std::uint8_t> bytes,
                                           std::string_view mime_type,
                                           const ExtractionConfig& config,
                                           const ExtractionLimits& limits) {
  if (mime_type == "application/pdf") return extract_pdf(bytes, config, limits);
  if (mime_type == "image/png" || mime_type == "image/jpeg" || mime_type == "image/tiff") {
    return extract_image(bytes, config, limits);
  }
  return AppError::other("desteklenmeyen içerik türü: " + std::string(mime_type));
}

}  // namespace mirvak
