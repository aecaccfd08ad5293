#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace mirvak {

// The updater's HTTP client: http and https only (https never redirects to http), the
// system's certificate store and proxy settings, bounded waits. Blocks the calling thread.

// An answer of the update server: its status and its body.
struct UpdateHttpAnswer {
  long status = 0;
  std::string body;
};

// GETs `url`. Network with the client's text when the server cannot be reached or the body
// exceeds `max_bytes`.
Result<UpdateHttpAnswer> update_http_get(const std::string& url, std::size_t max_bytes);

// GETs `url` and hands its body over piece by piece: `on_start` once the server has answered
// 200, with the announced length when there is one, then `on_chunk` per received piece. A
// false answer of `on_chunk` stops the transfer (the failure is the caller's to report).
// Network for any other status ("HTTP 404") and for transfer failures.
Result<void> update_http_download(
    const std::string& url, const std::function<void(std::optional<std::uint64_t>)>& on_start,
    const std::function<bool(std::span<const std::uint8_t>)>& on_chunk);

}  // namespace mirvak
