#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/events.h"
#include "shell/shell.h"
#include "shell/updater/updater.h"

namespace mirvak {

// The event that reports a running download to the page, one payload per step:
//   {"event":"Started","contentLength":n or null}, {"event":"Progress","chunkLength":n},
//   {"event":"Finished"}.
inline constexpr char kUpdaterDownloadEvent[] = "updater-download";

// The page's updater, "plugin:updater|…":
//   check                 -> null, or {"version","currentVersion","date","body","installs"} of
//                            the update found, which it keeps for the next command; "installs"
//                            is false where an install only keeps the package
//   download_and_install  -> downloads and verifies the kept update while emitting
//                            kUpdaterDownloadEvent, then hands it over; answers the kept
//                            package's path
// Both run on a thread of their own; failures reject with the updater's message.
class UpdaterPlugin final : public ShellPlugin {
 public:
  UpdaterPlugin(Updater updater, EventEmitter& events);
  // Waits for the running calls (their network waits are bounded).
  ~UpdaterPlugin() override;

  std::string name() const override { return "updater"; }
  void call(std::string_view command, const Json& arguments,
            std::shared_ptr<Responder> responder) override;

 private:
  struct Shared {
    explicit Shared(Updater u) : updater(std::move(u)) {}
    Updater updater;
    std::mutex mutex;
    std::optional<AvailableUpdate> found;
    // Held for a whole download: two at once would write the same package file.
    std::mutex install_mutex;
  };

  std::shared_ptr<Shared> shared_;
  EventEmitter& events_;
  std::mutex threads_mutex_;
  struct Call {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::vector<Call> calls_;
};

}  // namespace mirvak
