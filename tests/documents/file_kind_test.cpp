/*
 * Checks a table of file names against the label each must get, then that extract_text refuses
 * four names with no supported extension, whatever the bytes hold.
 */
#include "documents/file_kind.h"

#include <gtest/gtest.h>

#include "documents/extract_text.h"
#include "documents/fixtures.h"

namespace mirvak {
namespace {

TEST(FileKind, LabelFollowsTheLowerCasedExtensionOfTheLastComponent) {
  struct Case {
    const char* name;
    std::string_view label;
  };
  // Both slashes separate components, so "klasör.pdf/ek.docx" is judged by "ek.docx" and
  // "belge.pdf/" by an empty name. A leading dot starts no extension: ".pdf" has none,
  // ".gizli.pdf" has "pdf".
  const Case cases[] = {
      {"dilekce.txt", "METİN"},
      {"karar.docx", "DOCX"},
      {"tutanak.udf", "UDF"},
      {"dosya.eyp", "EYP"},
      {"DAVA.PDF", "PDF"},
      {"tarama.png", "GÖRÜNTÜ"},
      {"foto.JPG", "GÖRÜNTÜ"},
      {"foto.jpeg", "GÖRÜNTÜ"},
      // In a Turkish locale "TIF" would lower-case to "tıf".
      {"TARAMA.TIF", "TIFF"},
      {"tarama.tiff", "TIFF"},
      {"klasör.pdf/ek.docx", "DOCX"},
      {"klasör\\ek.Udf", "UDF"},
      {"arsiv.tar.gz", "DİĞER"},
      {".pdf", "DİĞER"},
      {"..", "DİĞER"},
      {"belge", "DİĞER"},
      {"belge.", "DİĞER"},
      {"belge.pdf/", "DİĞER"},
      {".gizli.pdf", "PDF"},
      {"", "DİĞER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_kind_label(c.name), c.label);
  }
}

TEST(FileKind, UnsupportedNameIsRefusedWithTheWholeName) {
  const auto bytes = testing::bytes_of("metin");
  // The error must repeat the argument unchanged: "yol/ad.exe" keeps its folder, though only
  // "ad.exe" decides the kind.
  for (const char* name : {"arsiv.tar.gz", ".pdf", "belge", "yol/ad.exe"}) {
    SCOPED_TRACE(name);
    auto got = extract_text(bytes, name);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), AppError::other(std::string("desteklenmeyen dosya türü: ") + name));
  }
}

}  // namespace
}  // namespace mirvak
