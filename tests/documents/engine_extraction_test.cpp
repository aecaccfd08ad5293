// PDF files and images through the extraction engine: text layers, scans recognised with
// Tesseract in Turkish, and the OCR flag. Fixtures are drawn at test time with ImageMagick
// (DejaVu Sans), so the expected text is the text that was drawn.
#include <gtest/gtest.h>

#include "documents/extract_text.h"
#include "documents/extraction_engine.h"
#include "documents/fixtures.h"
#include "documents/ocr_setup.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::Bytes;

// Debian's tesseract-ocr-tur installs its data here.
constexpr const char* kSystemTessdata = "/usr/share/tesseract-ocr/5/tessdata";

// A platform with no language data of its own.
class NoSystemData final : public OcrDataPaths {
 public:
  std::filesystem::path engine_readable(const std::filesystem::path& folder) const override {
    return folder;
  }
  std::optional<std::filesystem::path> system_data_folder() const override { return std::nullopt; }
};

class EngineExtraction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The temporary folder holds no language data: the system's own is chosen.
    testing::TempDir no_data;
    prepare_ocr_data(no_data.path(), platform_ocr_data_paths());
  }

  // A grey image of `lines` in the format `extension` names.
  Bytes drawn(const std::vector<std::string>& lines, const char* extension, int width = 1600,
              int height = 0) {
    const auto path = dir_.path() / ("resim" + std::to_string(++images_) + "." + extension);
    if (!testing::draw_text_image(path, lines, width, height)) {
      ADD_FAILURE() << "ImageMagick could not draw " << path;
      return {};
    }
    return testing::read_file(path);
  }

  testing::TempDir dir_;
  int images_ = 0;
};

TEST_F(EngineExtraction, PdfTextLayerIsReadPageByPageWithoutOcr) {
  // The document information claims OCR; only what our engine did counts.
  const Bytes pdf = testing::make_pdf(
      {testing::text_page({"T.C. ISTANBUL 3. ASLIYE HUKUK MAHKEMESI", "  Esas No: 2024/15 (iki)"}),
       testing::text_page({"Davac\xFD: \xC7ift\xE7i \xD6zt\xFCrk", "Sonu\xE7: kabul"})},
      {"OCRmyPDF ocr engine", "ocr, taranmis"});
  auto got = extract_text(pdf, "Karar.PDF");
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  // WinAnsi 0xFD is "ý" (no dotless i in WinAnsi); the others are "Ç", "ç", "Ö", "ü".
  EXPECT_EQ(got->text,
            "T.C. ISTANBUL 3. ASLIYE HUKUK MAHKEMESI\nEsas No: 2024/15 (iki)\n\n"
            "Davacý: Çiftçi Öztürk\nSonuç: kabul");
  EXPECT_FALSE(got->used_ocr);
}

TEST_F(EngineExtraction, ScannedPdfPageIsRecognisedBesideATextPage) {
  // A4 at 150 dpi; drawn at 300 dpi the letters are about 100 pixels high.
  const Bytes jpeg = drawn({"Taranmış sayfa", "Üsküdar Noterliği"}, "jpg", 1240, 1754);
  const Bytes pdf = testing::make_pdf(
      {testing::text_page({"Metin katmanli sayfa"}), testing::scanned_page(jpeg, 1240, 1754)});
  auto got = extract_text(pdf, "tarama.pdf");
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  // Tesseract sees the two drawn lines as two blocks: a blank line between them.
  EXPECT_EQ(got->text, "Metin katmanli sayfa\n\nTaranmış sayfa\n\nÜsküdar Noterliği");
  EXPECT_TRUE(got->used_ocr);
}

TEST_F(EngineExtraction, BlankPdfPageGivesNothingReadable) {
  const Bytes pdf = testing::make_pdf({testing::text_page({})});
  auto got = extract_text(pdf, "bos.pdf");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), AppError::other("belgede okunabilir metin bulunamadı"));
}

TEST_F(EngineExtraction, PngWithTurkishTextIsRecognised) {
  const Bytes png = drawn({"Şişli Ağır Ceza Mahkemesi", "Dilekçe ve İtiraz Gözlüğü"}, "png");
  auto got = extract_text(png, "ekran.png");
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  EXPECT_EQ(got->text, "Şişli Ağır Ceza Mahkemesi\n\nDilekçe ve İtiraz Gözlüğü");
  EXPECT_TRUE(got->used_ocr);

  // A package is read with OCR when one of its parts was.
  const Bytes package =
      testing::make_zip({{"ek.png", testing::text_of(png)}, {"ustyazi.txt", "Üst yazı"}});
  auto eyp = extract_text(package, "dosya.eyp");
  ASSERT_TRUE(eyp.has_value()) << app_error_message(eyp.error());
  EXPECT_EQ(eyp->text,
            "── ustyazi.txt ──\nÜst yazı\n\n── ek.png ──\nŞişli Ağır Ceza Mahkemesi\n\nDilekçe ve "
            "İtiraz Gözlüğü");
  EXPECT_TRUE(eyp->used_ocr);
}

TEST_F(EngineExtraction, EveryPageOfAMultiPageTiffIsRecognised) {
  const auto first = dir_.path() / "sayfa1.png";
  const auto second = dir_.path() / "sayfa2.png";
  const auto tiff = dir_.path() / "iki.tif";
  ASSERT_TRUE(testing::draw_text_image(first, {"Birinci sayfa davacı"}));
  ASSERT_TRUE(testing::draw_text_image(second, {"İkinci sayfa davalı"}));
  ASSERT_EQ(testing::run_tool({"/usr/bin/convert", first.string(), second.string(), "-compress",
                               "lzw", tiff.string()}),
            0);
  auto got = extract_text(testing::read_file(tiff), "iki.TIFF");
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  EXPECT_EQ(got->text, "Birinci sayfa davacı\n\nİkinci sayfa davalı");
  EXPECT_TRUE(got->used_ocr);
}

TEST_F(EngineExtraction, PagesReadInParallelComeInOrderAndStopEarlyWhenEnoughOrAsked) {
  const std::vector<std::string> lines = {"Birinci sayfa",  "İkinci sayfa",  "Üçüncü sayfa",
                                          "Dördüncü sayfa", "Beşinci sayfa", "Altıncı sayfa"};
  std::vector<std::string> arguments = {"/usr/bin/convert"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto page = dir_.path() / ("sayfa" + std::to_string(i) + ".png");
    ASSERT_TRUE(testing::draw_text_image(page, {lines[i]}));
    arguments.push_back(page.string());
  }
  const auto tiff = dir_.path() / "alti.tif";
  arguments.insert(arguments.end(), {"-compress", "lzw", tiff.string()});
  ASSERT_EQ(testing::run_tool(arguments), 0);
  const Bytes bytes = testing::read_file(tiff);

  auto all = extract_text(bytes, "alti.tif");
  ASSERT_TRUE(all.has_value()) << app_error_message(all.error());
  std::string joined;
  for (const auto& line : lines) joined += (joined.empty() ? "" : "\n\n") + line;
  EXPECT_EQ(all->text, joined);

  // Enough text after the first page: no page is taken once the pages before it hold enough,
  // and the text is whole pages from the first, as read one after another.
  ExtractionLimits enough;
  enough.enough_chars = 5;
  auto cut = run_extraction_engine(bytes, "image/tiff", extraction_config(), enough);
  ASSERT_TRUE(cut.has_value()) << app_error_message(cut.error());
  EXPECT_TRUE(cut->text.starts_with("Birinci sayfa")) << cut->text;
  EXPECT_TRUE(joined.starts_with(cut->text)) << cut->text;
  EXPECT_TRUE(cut->text.size() == joined.size() || joined.substr(cut->text.size(), 2) == "\n\n")
      << cut->text;

  int asked = 0;
  ExtractionLimits stop_after_two;
  stop_after_two.stopped = [&asked] { return ++asked > 2; };
  auto stopped = extract_text(bytes, "alti.tif", stop_after_two);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), AppError::other(std::string(kExtractionStopped)));
}

TEST_F(EngineExtraction, MissingLanguageDataFailsImagesButKeepsPdfTextLayers) {
  const Bytes png = drawn({"Okunmayacak"}, "png");
  const Bytes jpeg = drawn({"Taranmış"}, "jpg", 1240, 1754);
  const Bytes text_and_scan = testing::make_pdf(
      {testing::text_page({"Metin katmani"}), testing::scanned_page(jpeg, 1240, 1754)});
  const Bytes scan_only = testing::make_pdf({testing::scanned_page(jpeg, 1240, 1754)});

  // The engine reads the folder it is handed, even when TESSDATA_PREFIX names good data.
  testing::TempDir empty;
  const testing::ScopedVariable variable("TESSDATA_PREFIX", kSystemTessdata);
  prepare_ocr_data(empty.path(), NoSystemData());
  auto image = extract_text(png, "resim.png");
  auto mixed = extract_text(text_and_scan, "karma.pdf");
  auto scanned = extract_text(scan_only, "tarama.pdf");
  SetUpTestSuite();  // the system's data again

  ASSERT_FALSE(image.has_value());
  EXPECT_EQ(image.error(),
            AppError::other("resim.png okunamadı: OCR dil verisi yüklenemedi (tur)"));
  ASSERT_TRUE(mixed.has_value()) << app_error_message(mixed.error());
  EXPECT_EQ(mixed->text, "Metin katmani");
  EXPECT_FALSE(mixed->used_ocr);
  ASSERT_FALSE(scanned.has_value());
  EXPECT_EQ(scanned.error(),
            AppError::other("tarama.pdf okunamadı: OCR dil verisi yüklenemedi (tur)"));
}

}  // namespace
}  // namespace mirvak
