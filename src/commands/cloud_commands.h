#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the cloud copy of a conversation ("conversationId"):
//
//   cloud_summary: on the event loop, under one hold of the vault lock, what a copy would hold
//     (CloudSummary). It stores the title's new placeholders, so the copy that follows sends the
//     same title. Needs no session token and sends nothing.
//   cloud_send: as a task, uploads the masked title and the sent forms, then marks the
//     conversation "cloud"; answers the cloud's thread id or "". The vault lock is taken to read
//     the copy and again to mark it, never across the upload. Other
//     "buluta gönderilecek maskelenmiş mesaj yok" when no message has a sent form (nothing is
//     sent); a failed upload leaves the conversation's locality as it was.
void register_cloud_commands(CommandTable& table);

}  // namespace mirvak
