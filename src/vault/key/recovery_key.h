#pragma once

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// A new vault key with the recovery phrase it comes from.
struct NewRecoveryKey {
  Secret key;     // 32 bytes
  Secret phrase;  // 12 lower-case words of the English list joined by one blank
};

// Makes a new 12-word phrase from 16 random bytes and derives its key. The random bytes are
// wiped. A phrase that cannot be made answers Other "kurtarma ifadesi üretilemedi: {}".
Result<NewRecoveryKey> new_recovery_key();

// The key of a phrase the user typed (any white space between and around the words).
// InvalidRecoveryPhrase with the parser's message when it is not a valid phrase.
Result<Secret> key_from_recovery_phrase(const Secret& typed);

}  // namespace mirvak
