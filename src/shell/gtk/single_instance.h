#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace mirvak {

// One running instance per user and application identifier: a lock file held for the life of
// the process and a Unix-domain socket through which a second start asks the running instance
// to come forward. Both live in `<runtime folder>/<identifier>/`.
//
// The claim runs under a second, short-lived lock ("start.lock"), so a second start never finds
// the instance lock held but the socket not yet listening.
class SingleInstance {
 public:
  // The second start's request was delivered and answered.
  struct HandedOver {};

  // Claims the instance. In a second start, connects to the running instance, waits until it
  // has served the request (or a generous limit passes) and answers HandedOver.
  // Io with the system's text when the folder, lock or socket cannot be set up.
  static Result<std::variant<HandedOver, std::unique_ptr<SingleInstance>>> claim(
      const std::filesystem::path& runtime_dir, std::string_view identifier);

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // Serves second starts on the default main loop: `on_request` runs on the main thread for
  // each, and the second start gets its answer after it returns. Only connections of this user
  // are served.
  void serve(std::function<void()> on_request);

  // Stops serving and gives up the claim, so a new process can take it (restart).
  void release();

 private:
  SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path)
      : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}
  void accept_pending();

  int lock_fd_;
  int listen_fd_;
  std::filesystem::path socket_path_;
  unsigned watch_ = 0;
  std::function<void()> on_request_;
};

}  // namespace mirvak
