#pragma once

#include <memory>

namespace mirvak::testing {

class AppWorld;
class FakeCloud;
class RunningApp;

// A keychain vault made in `world` and the application ended; the next start opens straight
// into the shell.
void create_keychain_vault(AppWorld& world);

// Stores a session token in the world's keyring exactly as a browser sign-in leaves it (from a
// child whose session bus is the world's).
void store_world_session_token(const AppWorld& world);

// The application started against `cloud` with a keychain vault and a stored session: the
// profile is answered by the cloud and the page waits in the open shell.
std::unique_ptr<RunningApp> start_signed_in(AppWorld& world, FakeCloud& cloud);

// The cloud answers the profile of Ayşe Yılmaz, on a monthly Pro plan to 15 January 2027, with 8 of
// 10 petitions and 7 of 10 document reviews used.
void answer_subscribed_account(FakeCloud& cloud);

}  // namespace mirvak::testing
