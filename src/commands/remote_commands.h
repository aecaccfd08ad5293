#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the court-decision and calendar commands. Each runs as a task, makes its own checks
// first, then makes one cloud call with the stored session token (no token: the SignIn error of
// the call, nothing is sent) and touches no vault.
//
//   decisions_search {query, fromYear?, toYear?}: the cloud's search answer as it is.
//   decision_detail {id}: DecisionDetail of the cloud's detail answer.
//   calendar_events {start, end}: the events of the span, zone-less times read as UTC.
//   calendar_save {id?, event}: creates (no id) or replaces the event; the saved event.
//   calendar_delete {id}: null.
void register_remote_commands(CommandTable& table);

}  // namespace mirvak
