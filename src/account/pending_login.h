#pragma once

namespace mirvak {

// The sign-in started and not yet finished; its fields arrive with the sign-in flow.
struct PendingLogin {};

}  // namespace mirvak
