#pragma once

#include <chrono>
#include <string_view>

#include "account/loopback_callback.h"
#include "base/cancel_signal.h"
#include "base/result.h"
#include "platform/clock.h"
#include "platform/loopback_listener.h"

namespace mirvak {

// How long the loopback server waits, measured on the injected clock's monotonic reading.
struct LoopbackTimeouts {
  // The whole wait for the browser.
  std::chrono::milliseconds callback{std::chrono::seconds(600)};
  // One connection's request: a connection that has not brought its whole request this long
  // after it was taken is closed unanswered. Browsers open spare connections they may never use.
  std::chrono::milliseconds request{std::chrono::seconds(5)};
};

// Serves `listener` until the browser brings back a callback whose state is exactly `state`;
// the browser then gets the matching page. Up to 16 connections are read side by side, each
// answered as soon as its request is whole, so connections that stay silent cannot hold back the
// one that brings the callback. Every other request, a callback of another attempt included,
// gets the 404 page and the server keeps serving; a connection that fails or stays silent, and
// one of another user that the listener refuses, is closed unanswered and does not end the wait.
// Fails with SignIn "giriş iptal edildi" once `cancel` is signalled (also before the call),
// SignIn "tarayıcıdan yanıt gelmedi, süre doldu" when `timeouts.callback` has passed, or Io
// with the system's text when the listener fails. The listener stays open for its owner.
Result<LoopbackCallback> serve_loopback_callback(LoopbackListener& listener, CancelSignal& cancel,
                                                 std::string_view state, const Clock& clock,
                                                 const LoopbackTimeouts& timeouts = {});

}  // namespace mirvak
