#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Which reader handles a file, decided by its lower-cased extension.
enum class FileKind { PlainText, Docx, Udf, Eyp, Pdf, Png, Jpeg, Tiff, Unsupported };

// The extension of `name`: the text after the last "." of its last component ("/" and "\"
// separate components), lower-cased with full Unicode case mapping in the root locale. Empty
// when the last component has no ".", only a leading one (".pdf"), or is "..".
std::string file_extension(std::string_view name);

FileKind file_kind(std::string_view name);

// The stored label of a kind, for people: "METİN", "DOCX", "UDF", "EYP", "PDF", "GÖRÜNTÜ",
// "TIFF" or "DİĞER" (Unsupported). Decisions are made on the kind, never on the label.
std::string_view file_kind_label(FileKind kind);
// The label of file_kind(name).
std::string_view file_kind_label(std::string_view name);

// The MIME type handed to the extraction engine, empty for the kinds we read ourselves.
std::string_view engine_mime_type(FileKind kind);

}  // namespace mirvak
