#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"
#include "documents/picture.h"

namespace tesseract {
class TessBaseAPI;
}

namespace mirvak {

// Optical character recognition with Tesseract. One engine serves one file's pages in turn;
// not safe to share between threads.
class OcrEngine {
 public:
  // Loads the language data of `language` from `data_folder` (the folder of the
  // ".traineddata" files), or from where Tesseract itself looks when it is empty. Fails with
  // Other when it cannot be loaded.
  static Result<std::unique_ptr<OcrEngine>> start(const std::string& language,
                                                  const std::filesystem::path& data_folder);
  ~OcrEngine();

  // The text recognised in `picture`, as UTF-8 (empty when none was found).
  Result<std::string> recognise(const Picture& picture);

  // Sets how many threads of its own an engine on the calling thread may use and answers the
  // number before.
  static int set_threads_of_this_thread(int threads);

 private:
  explicit OcrEngine(std::unique_ptr<tesseract::TessBaseAPI> api);
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace mirvak
