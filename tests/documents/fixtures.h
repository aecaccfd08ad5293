#pragma once

// Builders of small document fixtures for the extraction and writer tests: ZIP packages,
// hand-written PDF files, images drawn by ImageMagick, and a way to run outside tools.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/app_error.h"

extern char** environ;

namespace mirvak {

// Failing expectations show the error's kind and message.
inline void PrintTo(const AppError& error, std::ostream* out) {
  *out << "AppError(kind " << static_cast<int>(error.kind()) << ", \"" << app_error_message(error)
       << "\")";
}

}  // namespace mirvak

namespace mirvak::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs `arguments` (no shell) with its output sent to `output` (or thrown away); the exit
// status, -1 when it could not run.
inline int run_tool(const std::vector<std::string>& arguments,
                    const std::filesystem::path& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One entry of a ZIP fixture.
// The content is not copied: it must outlive make_zip.
struct ZipEntry {
  std::string name;
  std::string_view content;
  bool stored = false;             // no compression
  const char* password = nullptr;  // AES-256 encryption with this password
};

// A ZIP archive in memory built with libzip, entries in the given order.
inline Bytes make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  zip_source_keep(target);
  for (const ZipEntry& entry : entries) {
    zip_source_t* source =
        zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    zip_int64_t index = -1;
    if (entry.name.ends_with('/')) {
      zip_source_free(source);
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (index < 0) throw std::runtime_error("zip_file_add");
    if (entry.stored) zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    if (entry.password != nullptr) {
      zip_file_set_encryption(archive, index, ZIP_EM_AES_256, entry.password);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  zip_stat_t stat;
  zip_stat_init(&stat);
  zip_source_stat(target, &stat);
  Bytes bytes(stat.size);
  zip_source_open(target);
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

// A DOCX package whose "word/document.xml" holds `body` inside w:document/w:body.
inline Bytes make_docx(std::string_view body) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:body>";
  xml += body;
  xml += "</w:body></w:document>";
  return make_zip({{"word/document.xml", xml}});
}

// A UDF package whose "content.xml" is `xml`.
inline Bytes make_udf_with_xml(std::string xml) {
  return make_zip({{"content.xml", std::move(xml)}});
}

// A UDF package holding `text` in a CDATA section, as UYAP's editor writes it.
inline Bytes make_udf(std::string_view text) {
  return make_udf_with_xml(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template "
      "format_id=\"1.8\">\n<content><![CDATA[" +
      std::string(text) +
      "]]></content>\n<elements resolver=\"hvl-default\"></elements>\n</template>");
}

// One page of a hand-written PDF: text drawn in Helvetica (WinAnsi: the Latin-1 letters
// "çöüÇÖÜ" are fine, "ğışĞİŞ" are not), or one JPEG image filling the page.
struct PdfPage {
  std::vector<std::string> lines;  // Latin-1 bytes
  Bytes jpeg;                      // when set, the page is this image and has no text layer
  int jpeg_width = 0;
  int jpeg_height = 0;
  double width_points = 595;  // A4
  double height_points = 842;
};

// What a PDF fixture says about itself in its document information dictionary.
struct PdfInfo {
  std::string producer;
  std::string keywords;
};

inline PdfPage text_page(std::vector<std::string> lines) {
  PdfPage page;
  page.lines = std::move(lines);
  return page;
}

// A page showing a grey-scale JPEG of `width` x `height` pixels, stretched over A4.
inline PdfPage scanned_page(Bytes jpeg, int width, int height) {
  PdfPage page;
  page.jpeg = std::move(jpeg);
  page.jpeg_width = width;
  page.jpeg_height = height;
  return page;
}

// A PDF file of `pages`, its cross-reference table with exact offsets.
inline Bytes make_pdf(const std::vector<PdfPage>& pages, const PdfInfo& info = {}) {
  std::vector<std::string> objects;  // object n is objects[n - 1]
  const auto add = [&objects](std::string body) {
    objects.push_back(std::move(body));
    return static_cast<int>(objects.size());
  };
  add("");  // 1: catalog, written last
  add("");  // 2: pages
  const int font =
      add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string kids;
  for (const PdfPage& page : pages) {
    std::string stream;
    std::string resources;
    if (!page.jpeg.empty()) {
      const int image = add(
          "<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.jpeg_width) +
          " /Height " + std::to_string(page.jpeg_height) +
          " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length " +
          std::to_string(page.jpeg.size()) + " >>\nstream\n" + text_of(page.jpeg) + "\nendstream");
      stream = "q " + std::to_string(page.width_points) + " 0 0 " +
               std::to_string(page.height_points) + " 0 0 cm /Im1 Do Q";
      resources = "<< /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>";
    } else {
      stream = "BT /F1 14 Tf 72 " + std::to_string(static_cast<int>(page.height_points) - 90) +
               " Td 18 TL";
      for (const std::string& line : page.lines) {
        std::string escaped;
        for (const char ch : line) {
          if (ch == '(' || ch == ')' || ch == '\\') escaped += '\\';
          escaped += ch;
        }
        stream += " (" + escaped + ") Tj T*";
      }
      stream += " ET";
      resources = "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
    }
    const int contents = add("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" +
                             stream + "\nendstream");
    const int page_object =
        add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width_points) +
            " " + std::to_string(page.height_points) + "] /Resources " + resources + " /Contents " +
            std::to_string(contents) + " 0 R >>");
    kids += std::to_string(page_object) + " 0 R ";
  }
  const int info_object =
      add("<< /Producer (" + info.producer + ") /Keywords (" + info.keywords + ") >>");
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";

  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info " +
         std::to_string(info_object) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes_of(pdf);
}

// Draws `lines` in black DejaVu Sans, 48 points high, on a white grey-scale image of the given
// size, written to `path` in the format its extension names (ImageMagick).
inline bool draw_text_image(const std::filesystem::path& path,
                            const std::vector<std::string>& lines, int width = 1600,
                            int height = 0) {
  if (height == 0) height = 100 + 90 * static_cast<int>(lines.size());
  std::vector<std::string> arguments = {"/usr/bin/convert",
                                        "-size",
                                        std::to_string(width) + "x" + std::to_string(height),
                                        "xc:white",
                                        "-font",
                                        "DejaVu-Sans",
                                        "-pointsize",
                                        "48",
                                        "-fill",
                                        "black"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    arguments.push_back("-annotate");
    arguments.push_back("+60+" + std::to_string(100 + 90 * static_cast<int>(i)));
    arguments.push_back(lines[i]);
  }
  arguments.insert(arguments.end(), {"-colorspace", "Gray", "-type", "Grayscale", path.string()});
  return run_tool(arguments) == 0;
}

}  // namespace mirvak::testing
