/*
 * Prepares the OCR data, then registers the updater, and reaches AppState::create only if that
 * registration did not fail.
 */
#include "app/app_setup.h"

#include "documents/ocr_setup.h"

namespace mirvak {

Result<std::unique_ptr<AppState>> app_setup(const SetupInputs& inputs) {
  if (inputs.resource_dir) {
    prepare_ocr_data(*inputs.resource_dir / "tessdata", inputs.services.ocr_paths);
  }
  // Calling an empty std::function would throw std::bad_function_call, hence the test first.
  if (inputs.register_updater) {
    if (auto registered = inputs.register_updater(); !registered) return registered.error();
  }
  const AppServices& services = inputs.services;
  return AppState::create(services.data_folders, services.clock, services.credentials,
                          inputs.cloud_urls);
}

}  // namespace mirvak
