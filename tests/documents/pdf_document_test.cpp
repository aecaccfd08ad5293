/*
 * Exercises open_pdf_document and the document it returns: the text of each page, the rendered
 * grey image and the refusal of bytes that are no PDF. The input PDFs are built in memory by the
 * fixtures, so text and page size are known beforehand. The rendered size is compared with what
 * the pdftoppm tool draws, so that test needs the tool installed.
 */
#include "documents/pdf_document.h"

#include <gtest/gtest.h>

#include <sstream>

#include "documents/fixtures.h"
#include "documents/picture.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

TEST(PdfDocument, GivesTheTextLayerOfEachPage) {
  const auto pdf =
      testing::make_pdf({testing::text_page({"Birinci sayfa", "ikinci satir"}),
                         testing::text_page({}), testing::text_page({"Ucuncu sayfa"})});
  auto document = open_pdf_document(pdf);
  ASSERT_TRUE(document.has_value());
  ASSERT_EQ((*document)->page_count(), 3);
  // Lines of a page are joined by a line feed with none after the last. A page without text gives
  // an empty string, not an error.
  const char* const expected[] = {"Birinci sayfa\nikinci satir", "", "Ucuncu sayfa"};
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    auto text = (*document)->page_text(index);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected[index]);
  }
}

// The width and height of the grey image pdftoppm draws of page 1 at `dpi`.
std::pair<int, int> pdftoppm_size(const testing::TempDir& dir, const testing::Bytes& pdf, int dpi) {
  const auto path = dir.path() / "sayfa.pdf";
  const auto out = dir.path() / "sayfa.pgm";
  testing::write_file(path, pdf);
  EXPECT_EQ(
      testing::run_tool(
          {"pdftoppm", "-r", std::to_string(dpi), "-gray", "-singlefile", path.string()}, out),
      0);
  // A PGM file begins with its magic, width and height as plain text, so stream extraction gets
  // the size without reading the pixels.
  std::istringstream header(testing::text_of(testing::read_file(out)));
  std::string magic;
  int width = 0, height = 0;
  header >> magic >> width >> height;
  return {width, height};
}

TEST(PdfDocument, RendersPagesAt300DpiWithinThePixelCap) {
  testing::TempDir dir;
  const auto a4 = testing::make_pdf({testing::text_page({"Sayfa"})});
  auto document = open_pdf_document(a4);
  ASSERT_TRUE(document.has_value());
  auto image = (*document)->render_page(0, 300, kMaxImagePixels);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->dpi, 300);
  // pdftoppm rounds a fraction of a pixel up, poppler-cpp down: 595 x 842 points at 300 dpi
  // are 2479.2 x 3508.3 pixels.
  const auto [width, height] = pdftoppm_size(dir, a4, 300);
  EXPECT_LE(std::abs(image->width - width), 1);
  EXPECT_LE(std::abs(image->height - height), 1);
  // One byte per pixel and no padding at the row ends.
  ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height);
  // White paper with some black ink.
  EXPECT_EQ(image->pixels.front(), 255);
  EXPECT_NE(std::count(image->pixels.begin(), image->pixels.end(), 0), 0);

  // The largest page PDF allows (200 x 200 inches) would be 60000 x 60000 pixels at 300 dpi.
  testing::PdfPage huge = testing::text_page({"Dev sayfa"});
  // PDF points are 1/72 inch: 200 x 72 = 14400.
  huge.width_points = huge.height_points = 14400;
  auto big_document = open_pdf_document(testing::make_pdf({huge}));
  ASSERT_TRUE(big_document.has_value());
  auto big = (*big_document)->render_page(0, 300, kMaxImagePixels);
  ASSERT_TRUE(big.has_value()) << app_error_message(big.error());
  EXPECT_LT(big->dpi, 300);
  // A lower bound, so that the resolution is not cut needlessly: 25 dpi would leave 5000 x 5000
  // pixels.
  EXPECT_GT(big->dpi, 25);
  // Widened before multiplying, since a product such as 60000 x 60000 does not fit a 32-bit int.
  EXPECT_LE(static_cast<std::uint64_t>(big->width) * big->height, kMaxImagePixels);
}

TEST(PdfDocument, RefusesWhatIsNoPdf) {
  for (const std::string bytes : {"", "%PDF-1.4\n", "PK\x03\x04 bir ZIP"}) {
    SCOPED_TRACE(bytes);
    auto document = open_pdf_document(testing::bytes_of(bytes));
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error(), AppError::other("PDF dosyası açılamadı"));
  }
}

}  // namespace
}  // namespace mirvak
