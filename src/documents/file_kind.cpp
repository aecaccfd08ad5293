/*
 * Derives the kind of a file from its name alone, without a look at the content, and maps that
 * kind to a label and to the MIME type the extraction engine expects. All lookups by name rest on
 * file_extension, so its edge cases decide which files are readable.
 */
#include "documents/file_kind.h"

#include "base/utf8.h"

namespace mirvak {

std::string file_extension(std::string_view name) {
  // Cutting the folders off first keeps a dot in a folder name from counting: "a.b/c" has no
  // extension.
  const std::size_t separator = name.find_last_of("/\\");
  const std::string_view last =
      separator == std::string_view::npos ? name : name.substr(separator + 1);
  const std::size_t dot = last.rfind('.');
  // A leading dot alone starts no extension, so ".pdf" is Unsupported. Only the last dot counts:
  // "a.pdf.txt" is plain text, and "a." gives an empty extension.
  if (dot == std::string_view::npos || dot == 0 || last == "..") return {};
  // The root locale: in a Turkish locale "TIF" would become "tıf".
  return lower_case_root(last.substr(dot + 1));
}

FileKind file_kind(std::string_view name) {
  const std::string extension = file_extension(name);
  if (extension == "txt") return FileKind::PlainText;
  if (extension == "docx") return FileKind::Docx;
  if (extension == "udf") return FileKind::Udf;
  if (extension == "eyp") return FileKind::Eyp;
  if (extension == "pdf") return FileKind::Pdf;
  if (extension == "png") return FileKind::Png;
  if (extension == "jpg" || extension == "jpeg") return FileKind::Jpeg;
  if (extension == "tif" || extension == "tiff") return FileKind::Tiff;
  return FileKind::Unsupported;
}

std::string_view file_kind_label(FileKind kind) {
  switch (kind) {
    case FileKind::PlainText:
      return "METİN";
    case FileKind::Docx:
      return "DOCX";
    case FileKind::Udf:
      return "UDF";
    case FileKind::Eyp:
      return "EYP";
    case FileKind::Pdf:
      return "PDF";
    case FileKind::Png:
    case FileKind::Jpeg:
      return "GÖRÜNTÜ";
    case FileKind::Tiff:
      return "TIFF";
    case FileKind::Unsupported:
      break;
  }
  return "DİĞER";
}

std::string_view file_kind_label(std::string_view name) { return file_kind_label(file_kind(name)); }

std::string_view engine_mime_type(FileKind kind) {
  switch (kind) {
    case FileKind::Pdf:
      return "application/pdf";
    case FileKind::Png:
      return "image/png";
    case FileKind::Jpeg:
      return "image/jpeg";
    case FileKind::Tiff:
      return "image/tiff";
    // Kinds the engine does not read get an empty type, which run_extraction_engine refuses.
    default:
      return {};
  }
}

}  // namespace mirvak
