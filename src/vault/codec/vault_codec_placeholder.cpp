// PLACEHOLDER until the codec lands: registers nothing, so files are NOT encrypted.
#include "vault/codec/vault_codec.h"

namespace mirvak {

Result<void> register_vault_codec() { return ok(); }

}  // namespace mirvak
