#pragma once

#include <filesystem>

#include "documents/extraction_engine.h"
#include "platform/ocr_data_paths.h"

namespace mirvak {

// The language the system recognises text in.
inline constexpr const char* kOcrLanguage = "tur";

// Points TESSDATA_PREFIX at the OCR language data, once at start-up before any extraction:
// at `folder` (the application's shipped "tessdata" folder) when it holds the data of
// kOcrLanguage, else at the system's own language-data folder when that holds it, else at
// `folder`; in each case through the path `paths` says the engine can read. Never fails: a
// missing language shows later as an OCR failure of the file being read.
void prepare_ocr_data(const std::filesystem::path& folder, const OcrDataPaths& paths);

// The settings of every call of the extraction engine: OCR on with Tesseract in kOcrLanguage,
// everything else at the engine's defaults.
ExtractionConfig extraction_config();

}  // namespace mirvak
