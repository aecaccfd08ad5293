#pragma once

#include "account/cloud_urls.h"
#include "account/session_token.h"

namespace mirvak {

// What the cloud calls of one application share: where the cloud lives, read once at start, and
// the lock of the session token's writers. Held by the application's state and handed to the
// calls that need it.
struct CloudContext {
  CloudUrls urls;
  SessionTokenLock token_lock;
};

}  // namespace mirvak
