// Files built to hurt the readers: each must be refused with a message, without a crash and
// without expanding or decoding more than the limits allow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "documents/extract_text.h"
#include "documents/extraction_engine.h"
#include "documents/fixtures.h"
#include "documents/picture.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::make_zip;

// Compares the whole error, so a refusal for another reason fails too. An unexpected success
// prints only 200 bytes, as the text may be huge. A failed ASSERT leaves just this helper, so a
// caller's loop goes on with its next case.
void expect_refused(const Bytes& bytes, std::string_view name, const AppError& expected) {
  auto got = extract_text(bytes, name);
  ASSERT_FALSE(got.has_value()) << got->text.substr(0, 200);
  EXPECT_EQ(got.error(), expected);
}

TEST(HostileInputs, ZipBombsAreRefusedBeforeTheyExpand) {
  // 60 MB of one letter deflates to about 60 KB.
  const std::string big(60 * 1024 * 1024, 'a');
  const std::string xml =
      "<w:document><w:body><w:p><w:r><w:t>" + big + "</w:t></w:r></w:p></w:body></w:document>";
  expect_refused(
      make_zip({{"word/document.xml", xml}}), "bomba.docx",
      AppError::other("word/document.xml çok büyük: açılmış hâli 50 MB sınırını aşıyor"));
  // The letters hold no content element, so a reader that got as far as the text would report that
  // and not the size.
  expect_refused(make_zip({{"content.xml", big}}), "bomba.udf",
                 AppError::other("content.xml çok büyük: açılmış hâli 50 MB sınırını aşıyor"));
  // A part that cannot be read is otherwise noted in place within the package's text; passing the
  // size limit refuses the whole package.
  expect_refused(make_zip({{"ustyazi.txt", big}}), "bomba.eyp",
                 AppError::other("ustyazi.txt çok büyük: açılmış hâli 50 MB sınırını aşıyor"));
}

// The outer documents come to 4 x 45 = 180 MiB and the nested ones to 90 MiB. Either sum alone
// stays below the limit, so only a count shared by both levels, 270 MiB, leads to this refusal.
TEST(HostileInputs, PackageExpandingPastItsTotalLimitFailsWhole) {
  // Six entries under the entry limit, together past 256 MB; two of them inside a nested
  // package, which counts against the same limit. Each part is expanded whole before its own
  // reader refuses it (they are no Word documents), so only the expansion costs time.
  const std::string part(45 * 1024 * 1024, 'b');
  const std::string nested = testing::text_of(make_zip({{"ic1.docx", part}, {"ic2.docx", part}}));
  const Bytes package = make_zip(
      {{"a.docx", part}, {"b.docx", part}, {"c.docx", part}, {"d.docx", part}, {"e.eyp", nested}});
  expect_refused(package, "bomba.eyp",
                 AppError::other("paketin açılmış hâli 256 MB sınırını aşıyor"));
}

TEST(HostileInputs, TruncatedAndDamagedPackagesAreRefused) {
  const Bytes udf = testing::make_udf("Kesilmiş dosya");
  const Bytes docx = testing::make_docx("<w:p><w:r><w:t>Kesilmiş</w:t></w:r></w:p>");
  const Bytes eyp = make_zip({{"a.txt", "kesilmiş"}});
  // keep must not exceed the size of the bytes. A ZIP archive has its directory and end record at
  // the very end, so losing even one byte leaves the end record incomplete and the archive cannot
  // be opened.
  const auto cut = [](const Bytes& bytes, std::size_t keep) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
  };
  struct Case {
    const char* label;
    Bytes bytes;
    const char* name;
    AppError error;
  };
  // A stored entry whose data lost a byte to a flipped bit: the checksum catches it.
  Bytes flipped = make_zip({{"content.xml", "<content><![CDATA[bozuk]]></content>", true}});
  // A ZIP local header is 30 fixed bytes, then the name (11 here), then the data if there is no
  // extra field. Data byte 20 is the z of "bozuk", after 18 bytes of markup and two letters. The
  // flip turns it into a brace, still valid UTF-8 and well-formed, so only the checksum can
  // notice.
  flipped[30 + std::string_view("content.xml").size() + 20] ^= 0x01;
  const Case cases[] = {
      {"UDF cut in half", cut(udf, udf.size() / 2), "yarim.udf",
       AppError::other("UDF dosyası açılamadı")},
      {"UDF without its last byte", cut(udf, udf.size() - 1), "yarim.udf",
       AppError::other("UDF dosyası açılamadı")},
      {"DOCX cut in half", cut(docx, docx.size() / 2), "yarim.docx",
       AppError::other("Word belgesi açılamadı")},
      {"EYP cut in half", cut(eyp, eyp.size() / 2), "yarim.eyp",
       AppError::other("EYP paketi açılamadı")},
      {"empty file", Bytes{}, "bos.udf", AppError::other("UDF dosyası açılamadı")},
      {"a flipped bit in stored data", flipped, "bozuk.udf",
       AppError::io("content.xml: CRC error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_refused(c.bytes, c.name, c.error);
  }
}

// Two refusals are kept apart: a reference that is not resolved makes the text undecodable, while
// broken structure makes the document malformed. Entities declared in the DOCTYPE get the same
// error as undefined ones.
TEST(HostileInputs, MalformedXmlAndEntityTricksAreRefused) {
  // Eleven levels of ten references each: "lol" a hundred billion times if expanded.
  std::string laughs = "<!ENTITY a0 \"lol\">";
  // a1 is ten references to a0, a2 ten to a1, and so on up to a11. The declarations stay under one
  // kilobyte, so the size limit on entries is not what stops them.
  for (int level = 1; level <= 11; ++level) {
    std::string references;
    for (int i = 0; i < 10; ++i) references += "&a" + std::to_string(level - 1) + ";";
    laughs += "<!ENTITY a" + std::to_string(level) + " \"" + references + "\">";
  }
  const auto document = [](const std::string& doctype, const std::string& text) {
    return "<?xml version=\"1.0\"?><!DOCTYPE w:document [" + doctype +
           "]><w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:body></w:document>";
  };
  struct Case {
    const char* label;
    std::string xml;
    AppError error;
  };
  const Case cases[] = {
      {"an entity expansion bomb", document(laughs, "&a11;"),
       AppError::other("Word metni çözülemedi")},
      {"an external entity naming a local file",
       document("<!ENTITY e SYSTEM \"file:///etc/passwd\">", "a&e;b"),
       AppError::other("Word metni çözülemedi")},
      {"an end tag that closes the wrong element",
       "<w:document><w:p><w:t>a</w:p></w:t></w:document>", AppError::other("Word belgesi bozuk")},
      {"text cut off inside a tag", "<w:document><w:p><w:t>a</w:t",
       AppError::other("Word belgesi bozuk")},
      {"two root elements", "<w:a/><w:b/>", AppError::other("Word belgesi bozuk")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_refused(make_zip({{"word/document.xml", c.xml}}), "hile.docx", c.error);
  }
}

// The CRC-32 of PNG chunks (ISO 3309), bit by bit.
std::uint32_t crc32_of(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    // The cast keeps a byte such as 0x9c from being sign-extended into the upper 24 bits.
    crc ^= static_cast<std::uint8_t>(ch);
    // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
    // polynomial is applied only when a one is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Gives the lowest `size` bytes, lowest first: 60000 in four bytes is 60 EA 00 00, and 9 in two is
// 09 00. `size` may be at most 4, because shifting a 32-bit value by 32 is undefined.
std::string little_endian(std::uint32_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The length counts the data alone, while the checksum covers the type as well. IEND thus has
// length 0 but still a checksum over its four letters.
std::string png_chunk(std::string_view type, std::string_view data) {
  const std::string body = std::string(type) + std::string(data);
  return big_endian(static_cast<std::uint32_t>(data.size())) + body + big_endian(crc32_of(body));
}

// A PNG header declaring 60000 x 60000 grey pixels, followed by a few bytes of data.
Bytes giant_png() {
  // Width, height and five one-byte settings make the 13 bytes of an IHDR. The explicit length 5
  // is needed because the literal's zero bytes would otherwise end the string.
  const std::string header =
      big_endian(60000) + big_endian(60000) + std::string("\x08\x00\x00\x00\x00", 5);
  // png_chunk writes matching lengths and checksums, so these cannot be the reason to refuse. The
  // declared size is 3.6 billion pixels, or 3.6 GB at one byte each.
  return bytes_of(std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
                  png_chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
                  png_chunk("IEND", ""));
}

// 41 bytes: a 1 x 1 PNG header and the start of a text chunk that claims 1.95 GB.
Bytes lying_png() {
  // The picture size is harmless, so the chunk length has to be caught. It is below PNG's maximum
  // of 2^31 - 1, a legal number that only the end of the file contradicts. png_chunk cannot write
  // it, as it takes the length from the data.
  const std::string header = big_endian(1) + big_endian(1) + std::string("\x08\x00\x00\x00\x00", 5);
  return bytes_of(std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
                  big_endian(1'950'000'000u) + "tEXt");
}

// A little-endian TIFF of `pages` white 1 x 1 pages, each its own directory and pixel.
Bytes tiny_tiff(int pages) {
  // Each row is tag, type and value, in the rising tag order TIFF asks for. Type 3 is a two-byte
  // number, type 4 a four-byte one. The 0 for tag 273, the pixel's offset, is replaced in the
  // loop, since it differs from page to page.
  const std::uint32_t fields[][3] = {{256, 3, 1}, {257, 3, 1}, {258, 3, 8},
                                     {259, 3, 1}, {262, 3, 1}, {273, 4, 0},
                                     {277, 3, 1}, {278, 3, 1}, {279, 4, 1}};
  // A two-byte entry count, nine entries of 12 bytes and the four-byte offset of the next
  // directory: 114 bytes, so a page takes 116.
  const std::uint32_t directory_size = 2 + 9 * 12 + 4;
  const std::uint32_t page_size = directory_size + 2;  // the pixel, padded to an even offset
  std::string tiff = std::string("II*\0", 4) + little_endian(8, 4);
  for (int page = 0; page < pages; ++page) {
    // Offsets count from the start of the file. Page 0 has its directory at 8 and its pixel at 8 +
    // 114 = 122; page 1 follows at 124 with its pixel at 238.
    const std::uint32_t at = 8 + static_cast<std::uint32_t>(page) * page_size;
    tiff += little_endian(9, 2);
    for (const auto& field : fields) {
      const std::uint32_t value = field[0] == 273 ? at + directory_size : field[2];
      tiff += little_endian(field[0], 2) + little_endian(field[1], 2) + little_endian(1, 4) +
              little_endian(value, field[1] == 3 ? 2 : 4) +
              (field[1] == 3 ? std::string(2, '\0') : "");
    }
    // These offsets chain the pages, and 0 ends the chain; a wrong one would change the page count
    // under test.
    tiff += little_endian(page + 1 < pages ? at + page_size : 0, 4);
    tiff += std::string("\xff\0", 2);
  }
  return bytes_of(tiff);
}

// A little-endian TIFF whose one page declares 60000 x 60000 grey pixels in one strip.
Bytes giant_tiff() {
  struct Field {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  // The strip size is 60000 x 60000 = 3,600,000,000, which fits an unsigned 32-bit number but not
  // a signed one. The data offset is 8 + 2 + 9 x 12 + 4 = 122, so one more field would move it by
  // 12.
  const Field fields[] = {
      {256, 4, 60000}, {257, 4, 60000}, {258, 3, 8},     {259, 3, 1},           {262, 3, 1},
      {273, 4, 122},   {277, 3, 1},     {278, 4, 60000}, {279, 4, 3600000000u},
  };
  std::string tiff = std::string("II*\0", 4) + little_endian(8, 4) + little_endian(9, 2);
  for (const Field& field : fields) {
    tiff += little_endian(field.tag, 2) + little_endian(field.type, 2) + little_endian(1, 4) +
            little_endian(field.value, field.type == 3 ? 2 : 4) +
            (field.type == 3 ? std::string(2, '\0') : "");
  }
  tiff += little_endian(0, 4);  // no next page; the data would start at 122
  tiff += std::string(64, '\0');
  return bytes_of(tiff);
}

// A picture is recognised by its bytes, so a PDF or plain text under an image name is refused as
// an unknown format. The TIFF with too many pages is only about 580 KB: its page count is refused,
// not its size.
TEST(HostileInputs, ImagesAreCheckedBeforeTheyAreDecoded) {
  struct Case {
    const char* label;
    Bytes bytes;
    const char* name;
    AppError error;
  };
  const Case cases[] = {
      {"a PNG declaring 60000 x 60000 pixels", giant_png(), "dev.png",
       AppError::other("dev.png okunamadı: görüntü çok büyük (60000 x 60000 piksel)")},
      {"a TIFF declaring 60000 x 60000 pixels", giant_tiff(), "dev.tif",
       AppError::other("dev.tif okunamadı: görüntü çok büyük (60000 x 60000 piksel)")},
      {"a PNG chunk longer than the file", lying_png(), "kisa.png",
       AppError::other("kisa.png okunamadı: PNG dosyası bozuk")},
      {"a TIFF with more pages than OCR reads", tiny_tiff(kMaxOcrPages + 1), "uzun.tif",
       AppError::other("uzun.tif okunamadı: belgenin OCR gereken 5001 sayfası var; en fazla "
                       "5000 sayfa okunabilir")},
      {"text named as a PNG", bytes_of("Bu bir görüntü değil, yalnızca metin."), "sahte.png",
       AppError::other(
           "sahte.png okunamadı: görüntü biçimi tanınmadı (PNG, JPEG veya TIFF değil)")},
      {"a few bytes named as a JPEG", bytes_of("\xFF\xD8"), "kisa.jpg",
       AppError::other("kisa.jpg okunamadı: görüntü biçimi tanınmadı (PNG, JPEG veya TIFF değil)")},
      {"a PDF named as a TIFF", testing::make_pdf({testing::text_page({"metin"})}), "belge.tiff",
       AppError::other(
           "belge.tiff okunamadı: görüntü biçimi tanınmadı (PNG, JPEG veya TIFF değil)")},
      {"text named as a PDF", bytes_of("%PDF-1.4 ama gerisi yok"), "sahte.pdf",
       AppError::other("sahte.pdf okunamadı: PDF dosyası açılamadı")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_refused(c.bytes, c.name, c.error);
  }
}

TEST(HostileInputs, PngWarningsStayOffTheStandardErrorStream) {
  // A white 1 x 1 PNG with a text chunk whose checksum is wrong: libpng warns and goes on.
  std::string text_chunk = png_chunk("tEXt", std::string("Yorum\0bozuk", 11));
  // Inverting the last byte makes the checksum wrong whatever its value was.
  text_chunk.back() = static_cast<char>(text_chunk.back() ^ 0xff);
  const std::string header = big_endian(1) + big_endian(1) + std::string("\x08\x00\x00\x00\x00", 5);
  const Bytes png =
      bytes_of(std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + text_chunk +
               png_chunk("IDAT", std::string("\x78\x9c\x63\xf8\x0f\x00\x01\x01\x01\x00", 10)) +
               png_chunk("IEND", ""));
  testing::TempDir dir;
  const auto captured = dir.path() / "stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  // No assertion may stand between the redirect and its undoing: a failing one would leave the
  // test with descriptor 2 still pointing at the file.
  auto pages = ImagePages::open(png);
  std::optional<Result<Picture>> picture;
  if (pages) picture.emplace(pages->next());
  // Flushed while descriptor 2 still points at the file, or a buffered warning would reach the
  // real stream and escape the check.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  ASSERT_TRUE(pages.has_value());
  // pages was checked above, so picture has been filled and its error can be read. Decoding must
  // succeed too, since silence after an early stop would prove nothing.
  ASSERT_TRUE(picture && picture->has_value()) << app_error_message(picture->error());
  EXPECT_EQ(testing::text_of(testing::read_file(captured)), "");
}

TEST(HostileInputs, PasswordProtectedPdfIsRefusedAndOwnerOnlyProtectionIsRead) {
  testing::TempDir dir;
  const auto plain = dir.path() / "acik.pdf";
  testing::write_file(plain, testing::make_pdf({testing::text_page({"Gizli dilekce metni"})}));
  const auto locked = dir.path() / "kilitli.pdf";
  const auto owner_only = dir.path() / "sahipli.pdf";
  // Both protected files are made from the same plain PDF, so they differ only in their
  // protection.
  ASSERT_EQ(testing::run_tool({"qpdf", "--encrypt", "kullanici", "sahip", "256", "--",
                               plain.string(), locked.string()}),
            0);
  ASSERT_EQ(testing::run_tool({"qpdf", "--encrypt", "", "sahip", "256", "--", plain.string(),
                               owner_only.string()}),
            0);
  expect_refused(testing::read_file(locked), "kilitli.pdf",
                 AppError::other("kilitli.pdf okunamadı: PDF parolayla korunuyor"));

  auto got = extract_text(testing::read_file(owner_only), "sahipli.pdf");
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  EXPECT_EQ(got->text, "Gizli dilekce metni");
  EXPECT_FALSE(got->used_ocr);
}

}  // namespace
}  // namespace mirvak
