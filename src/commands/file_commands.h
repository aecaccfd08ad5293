#pragma once

#include <cstdint>

#include "base/size_text.h"
#include "commands/command_table.h"

namespace mirvak {

// The largest file files_add accepts, in bytes (50 MiB); a file of exactly this size is stored.
inline constexpr std::uintmax_t kMaxImportBytes = 52'428'800;
// Named in the note on a larger file in whole megabytes.
static_assert(kMaxImportBytes % kMebibyte == 0);

// Registers the commands on imported files:
//   files_add (task; "conversationId" text or null) -> the VaultFileInfo rows it stored
//   files_list ("conversationId" text or null) -> VaultFileInfo rows, newest first
//   file_text ("id") -> the extracted text or null
//   file_attach ("id", "conversationId") -> null
//   file_delete ("id") -> null
//   file_retry ("id") -> null; extracts the file again in the background
void register_file_commands(CommandTable& table);

}  // namespace mirvak
