#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/package_hand_over.h"
#include "shell/semantic_version.h"
#include "shell/updater/minisign.h"

namespace mirvak {

// The updater's settings: the "updater" entry of the configuration's plugin settings.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // update manifests, tried in order
  MinisignPublicKey public_key;
  std::string install_mode;  // "passive": the installer shows its progress and asks nothing

  static Result<UpdaterSettings> from_json(const Json& entry);
};

// An update that a manifest offers for this platform.
struct AvailableUpdate {
  SemanticVersion version;
  std::string date;       // the manifest's "pub_date", or empty
  std::string notes;      // the manifest's "notes", or empty
  std::string url;        // of the package
  std::string signature;  // the minisign signature file's text
};

// What a download reports while it runs, on the downloading thread.
struct DownloadProgress {
  // Once the server answered; the total length when the server announced it.
  std::function<void(std::optional<std::uint64_t>)> started;
  // Per received piece, with its length.
  std::function<void(std::size_t)> progress;
  // Once the whole package is in and verified.
  std::function<void()> finished;
};

// Finds, downloads and checks updates. Calls block on the network; safe from any thread.
class Updater {
 public:
  // `current` is the running version; `package_name` the application's package name, which
  // names the kept packages ("<name>-<version>.update"); `platform` the manifest's key of this
  // build's package ("linux-x86_64"); verified packages are written to `package_folder` and
  // handed to `hand_over` (which outlives the updater).
  Updater(UpdaterSettings settings, SemanticVersion current, std::string package_name,
          std::string platform, std::filesystem::path package_folder,
          const PackageHandOver& hand_over = platform_package_hand_over());

  // The update that the first reachable manifest offers when its version is above the running
  // one; nothing when it is not. Network when no manifest can be fetched, Other when the
  // manifest cannot be read or names no package for this platform.
  Result<std::optional<AvailableUpdate>> check() const;

  // Downloads the package while reporting progress, checks its signature against the update
  // key, and hands it over; answers where the package is then (this build's hand-over keeps it
  // in the package folder). A refused or broken download leaves nothing there.
  // REQUIRES: no other download into the same package folder runs meanwhile.
  Result<std::filesystem::path> download_and_install(const AvailableUpdate& update,
                                                     const DownloadProgress& progress) const;

  const SemanticVersion& current_version() const { return current_; }
  // Whether an install restarts into the new version or only keeps its package.
  bool installs() const { return hand_over_->installs(); }

 private:
  Result<std::optional<AvailableUpdate>> read_manifest(const std::string& text) const;

  UpdaterSettings settings_;
  SemanticVersion current_;
  std::string package_name_;
  std::string platform_;
  std::filesystem::path package_folder_;
  const PackageHandOver* hand_over_;
};

}  // namespace mirvak
