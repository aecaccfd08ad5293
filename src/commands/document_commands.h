#pragma once

#include <string>
#include <string_view>

#include "commands/command_table.h"

namespace mirvak {

// Registers the commands on the documents of the open vault: documents_list, document_get,
// document_update and document_delete on the event loop, and document_export as a task. The
// export holds the vault lock only to read the document; the file's bytes are complete before
// the save dialog opens, and the chosen file is replaced whole or not at all.
void register_document_commands(CommandTable& table);

// The suggested file name of an exported document without its extension: the characters that
// Windows forbids in file names (" * / : < > ? \ |) become "-", white space at both ends
// goes, at most the first 80 characters stay, and an empty result becomes "Belge".
std::string export_file_stem(std::string_view title);

}  // namespace mirvak
