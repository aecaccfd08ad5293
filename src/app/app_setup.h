#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "account/cloud_urls.h"
#include "app/app_services.h"
#include "base/result.h"
#include "commands/app_state.h"

namespace mirvak {

// What the set-up step needs of the running shell and the platform.
struct SetupInputs {
  // The folder of the shipped resources; nothing when the shell cannot name it.
  std::optional<std::filesystem::path> resource_dir;
  // Builds and registers the updater with the running shell; empty while the application has
  // no updater.
  std::function<Result<void>()> register_updater;
  AppServices services;
  // Where the cloud lives: read from the environment once at start and kept by the state.
  CloudUrls cloud_urls;
};

// The set-up step, in this order: points the OCR engine at the shipped language data, registers
// the updater, then creates the data folder and the one AppState. Opens no vault and starts no
// thread. Fails with the updater's error or AppState::create's; nothing is created then.
Result<std::unique_ptr<AppState>> app_setup(const SetupInputs& inputs);

}  // namespace mirvak
