#include "app/app_setup.h"

namespace mirvak {

Result<std::unique_ptr<AppState>> app_setup(const SetupInputs& inputs) {
  if (inputs.resource_dir) {
    const std::filesystem::path tessdata = *inputs.resource_dir / "tessdata";
    // TODO(ocr-data): call prepare_ocr_data(tessdata) here once documents/ provides it.
    (void)tessdata;
  }
  if (inputs.register_updater) {
    if (auto registered = inputs.register_updater(); !registered) return registered.error();
  }
  return AppState::create(inputs.data_folders);
}

}  // namespace mirvak
