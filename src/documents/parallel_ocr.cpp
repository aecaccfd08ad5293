#include "documents/parallel_ocr.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "documents/ocr_engine.h"
#include "platform/processor_count.h"

namespace mirvak {

int ocr_worker_count(int pages) {
  const int cores = static_cast<int>(std::min<std::size_t>(usable_processor_count(), 64));
  return std::max(1, std::min({kMaxOcrWorkers, cores, pages}));
}

Result<std::vector<OcrPageText>> recognise_pages(const std::string& language,
                                                 const std::filesystem::path& data_folder,
                                                 int workers, const NextOcrPage& next,
                                                 const OcrPageDone& done) {
  auto first = OcrEngine::start(language, data_folder);
  if (!first) return std::move(first).error();

  std::mutex mutex;
  bool stopped = false;              // guarded by mutex
  std::vector<OcrPageText> results;  // guarded by mutex
  bool broke = false;                // guarded by mutex: a worker ended by an exception
  const auto work = [&](int worker, std::unique_ptr<OcrEngine> engine) {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopped) return;
      }
      std::optional<OcrSourcePage> page = next(worker);
      if (!page) return;
      std::optional<AppError> failure;
      if (!page->second) failure = page->second.error();
      if (!failure && !engine) {
        auto started = OcrEngine::start(language, data_folder);
        if (started) {
          engine = std::move(*started);
        } else {
          failure = std::move(started).error();
        }
      }
      Result<std::string> text =
          failure ? Result<std::string>(std::move(*failure)) : engine->recognise(*page->second);
      std::lock_guard lock(mutex);
      if (!done(page->first, text)) stopped = true;
      results.push_back(OcrPageText{page->first, std::move(text)});
    }
  };

  // An exception must not leave a worker's thread: it ends the run instead.
  const auto guarded = [&](int worker, std::unique_ptr<OcrEngine> engine) {
    // Each engine keeps to one processor: pages give the parallelism. Tesseract's own threads
    // spin while they wait, and on a busy machine a page then took fifty times as long.
    const int threads_before = OcrEngine::set_threads_of_this_thread(1);
    struct Restore {
      int threads;
      ~Restore() {
        if (threads > 0) OcrEngine::set_threads_of_this_thread(threads);
      }
    } restore{threads_before};
    try {
      work(worker, std::move(engine));
    } catch (...) {
      std::lock_guard lock(mutex);
      stopped = true;
      broke = true;
    }
  };
  std::vector<std::thread> threads;
  for (int worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(guarded, worker, nullptr);
    } catch (const std::system_error&) {
      break;  // fewer engines read the same pages
    }
  }
  guarded(0, std::move(*first));
  for (auto& thread : threads) thread.join();
  if (broke) return AppError::other("OCR tamamlanamadı");
  return results;
}

}  // namespace mirvak
