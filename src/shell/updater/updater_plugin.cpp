/*
 * Answers the page's updater commands by turning each into a work item and starting a thread for
 * it, so call returns without waiting for the network. The commands meet in the shared state: a
 * check stores its result there and a download takes its update from it, so a download is rejected
 * until a check has found something. Each thread answers through its own responder.
 */
#include "shell/updater/updater_plugin.h"

namespace mirvak {
namespace {

void reject(Responder& responder, const AppError& error) { responder.reject(error); }

}  // namespace

UpdaterPlugin::UpdaterPlugin(Updater updater, EventEmitter& events)
    : shared_(std::make_shared<Shared>(std::move(updater))), events_(events) {}

UpdaterPlugin::~UpdaterPlugin() {
  std::lock_guard lock(threads_mutex_);
  // The download callbacks hold a plain reference to the emitter, so no thread may outlive the
  // plugin.
  calls_.clear();  // joins
}

void UpdaterPlugin::call(std::string_view command, const Json&,
                         std::shared_ptr<Responder> responder) {
  std::function<void()> work;
  if (command == "check") {
    work = [shared = shared_, responder] {
      auto checked = shared->updater.check();
      if (!checked) return reject(*responder, checked.error());
      std::lock_guard lock(shared->mutex);
      // A check that finds nothing clears an earlier offer; a failed one has returned above and
      // leaves it in place.
      shared->found = *checked;
      if (!*checked) return responder->resolve("null");
      const AvailableUpdate& update = **checked;
      responder->resolve(Json{{"version", update.version.text()},
                              {"currentVersion", shared->updater.current_version().text()},
                              {"date", update.date.empty() ? Json(nullptr) : Json(update.date)},
                              {"body", update.notes.empty() ? Json(nullptr) : Json(update.notes)},
                              {"installs", shared->updater.installs()}}
                             .dump(-1, ' ', false, Json::error_handler_t::replace));
    };
  } else if (command == "download_and_install") {
    work = [shared = shared_, responder, &events = events_] {
      std::optional<AvailableUpdate> update;
      {
        // Held only for the copy, so a check can replace the stored update while this download
        // runs on with its own.
        std::lock_guard lock(shared->mutex);
        update = shared->found;
      }
      if (!update) return reject(*responder, AppError::other("kurulacak güncelleme yok"));
      DownloadProgress progress{
          [&events](std::optional<std::uint64_t> length) {
            events.emit(kUpdaterDownloadEvent,
                        Json{{"event", "Started"},
                             {"contentLength", length ? Json(*length) : Json(nullptr)}});
          },
          [&events](std::size_t chunk) {
            events.emit(kUpdaterDownloadEvent, Json{{"event", "Progress"}, {"chunkLength", chunk}});
          },
          [&events] {
            events.emit(kUpdaterDownloadEvent, Json{{"event", "Finished"}});
          }};
      // A second download waits here, then fetches the update it copied before waiting, even if a
      // check has since stored another.
      std::lock_guard install(shared->install_mutex);
      auto installed = shared->updater.download_and_install(*update, progress);
      if (!installed) return reject(*responder, installed.error());
      responder->resolve(
          Json(installed->string()).dump(-1, ' ', false, Json::error_handler_t::replace));
    };
  } else {
    responder->reject(
        AppError::other("Command plugin:updater|" + std::string(command) + " not found"));
    return;
  }
  std::lock_guard lock(threads_mutex_);
  // The flag is set after the work, so joining a flagged thread hardly waits; running calls stay
  // in the list.
  std::erase_if(calls_, [](const Call& call) { return call.done->load(); });  // joins them
  auto done = std::make_shared<std::atomic<bool>>(false);
  calls_.push_back(Call{done, std::jthread([work = std::move(work), done] {
                          work();
                          done->store(true);
                        })});
}

}  // namespace mirvak
