#pragma once

#include <filesystem>

#include "documents/extraction_engine.h"
#include "platform/ocr_data_paths.h"

namespace mirvak {

// The language the system recognises text in.
inline constexpr const char* kOcrLanguage = "tur";

// Chooses the OCR language data, once at start-up before any extraction: `folder` (the
// application's shipped "tessdata" folder) when it holds the data of kOcrLanguage, else the
// system's own language-data folder when that holds it, else `folder`; in each case through the
// path `paths` says the engine can read. The choice is kept for extraction_config(), which hands
// it to the engine; no environment variable is set, since other threads (the toolkit's, the
// HTTP library's) may already read the environment. Safe from any thread. Never fails: a missing
// language shows later as an OCR failure of the file being read.
void prepare_ocr_data(const std::filesystem::path& folder, const OcrDataPaths& paths);

// The settings of every call of the extraction engine: OCR on with Tesseract in kOcrLanguage,
// reading the language data from the folder prepare_ocr_data chose (where Tesseract itself
// looks while it has not run), everything else at the engine's defaults.
ExtractionConfig extraction_config();

}  // namespace mirvak
