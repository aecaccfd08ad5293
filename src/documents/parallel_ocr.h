#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "documents/picture.h"

namespace mirvak {

// The most OCR engines one file's pages are read with at once; each holds its own language
// data and one page image, so this bounds the memory of a scan's extraction.
inline constexpr int kMaxOcrWorkers = 4;

// The number of OCR engines for `pages` pages on the processors this process may use.
int ocr_worker_count(int pages);

// One page taken from the source: its index in the file and its picture.
using OcrSourcePage = std::pair<int, Result<Picture>>;
// Gives the next page to worker `worker`, or none when there are no more. Called from
// several threads at once: it guards what it shares itself.
using NextOcrPage = std::function<std::optional<OcrSourcePage>(int worker)>;
// Told of each page's outcome, one call at a time; false stops taking new pages.
using OcrPageDone = std::function<bool(int index, const Result<std::string>& text)>;

struct OcrPageText {
  int index = 0;
  Result<std::string> text = std::string();
};

// Reads pages with up to `workers` Tesseract engines of `language` (its data read from
// `data_folder`, as OcrEngine::start takes it), one per thread, until `next` has none or `done`
// says stop. The first engine starts before any thread, and its failure is the answer. Returns
// every page taken, in no particular order.
Result<std::vector<OcrPageText>> recognise_pages(const std::string& language,
                                                 const std::filesystem::path& data_folder,
                                                 int workers, const NextOcrPage& next,
                                                 const OcrPageDone& done);

}  // namespace mirvak
