#pragma once

#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/data_folders.h"
#include "platform/ocr_data_paths.h"

namespace mirvak {

// The platform services the application runs with. They outlive the application's state.
struct AppServices {
  const DataFolders& data_folders;
  Clock& clock;
  CredentialStore& credentials;
  const OcrDataPaths& ocr_paths;
};

// The services of this platform: the production wiring, made in this one place.
AppServices platform_services();

}  // namespace mirvak
