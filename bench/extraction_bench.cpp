// Pages per second of our extraction beside the command-line tools on the same files:
// pdftotext for PDF text layers, tesseract (language "tur") for OCR. The fixtures are built at
// start in a temporary folder: a 20-page PDF with a text layer, an A4 scan at 300 dpi as PNG,
// and the same scan inside a PDF without a text layer. The tools' figures include starting a
// process per file. libtesseract's OpenMP threads spin while they wait unless OMP_WAIT_POLICY is
// PASSIVE, as the application starts itself: run this with it set, as the application runs.
// bench/ocr_under_load.sh times BM_OcrPng_Ours with every processor busy, for each wait policy.
//
// A 20-page scan is read by as many OCR engines as the process has processors (at most four):
// run once as it is and once under `taskset -c 0` for the figure of one core. The TIFF cases
// time the page walk alone (tiny pages, no OCR), so a cost that grows with the page number
// shows; the lying PNG case shows a chunk length of 1.95 GB refused before anything is read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "documents/extract_text.h"
#include "documents/ocr_setup.h"
#include "documents/picture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kTextPages = 20;
constexpr int kScanPages = 20;

int run_tool(const std::vector<std::string>& arguments) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A PDF of the given page objects' bodies, with content streams, and an exact xref table.
std::string pdf_of(const std::vector<std::pair<std::string, std::string>>& pages,
                   const std::string& extra_object) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                      "/Encoding /WinAnsiEncoding >>",
                                      extra_object};
  std::string kids;
  for (const auto& [resources, stream] : pages) {
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "\nendstream");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " +
                      resources + " /Contents " + std::to_string(objects.size()) + " 0 R >>");
    kids += std::to_string(objects.size()) + " 0 R ";
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  std::string pdf = "%PDF-1.4\n";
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
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

struct Fixtures {
  fs::path folder;
  fs::path text_pdf;
  fs::path scan_png;
  fs::path scan_pdf;
  Bytes text_pdf_bytes;
  Bytes scan_png_bytes;
  Bytes scan_pdf_bytes;
  Bytes long_scan_pdf_bytes;  // kScanPages copies of the scanned page

  Fixtures() {
    std::string pattern = (fs::temp_directory_path() / "mirvak-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    // A page of a judgement: 40 lines of text.
    std::vector<std::pair<std::string, std::string>> pages;
    for (int page = 0; page < kTextPages; ++page) {
      std::string stream = "BT /F1 11 Tf 60 780 Td 18 TL";
      for (int line = 0; line < 40; ++line) {
        stream += " (Dava dosyasi " + std::to_string(page + 1) + "/" + std::to_string(line + 1) +
                  ": davaci vekili dilekcesinde, davalinin sozlesmeye aykiri davrandigini) Tj T*";
      }
      stream += " ET";
      pages.emplace_back("<< /Font << /F1 3 0 R >> >>", stream);
    }
    text_pdf = folder / "metin.pdf";
    write_file(text_pdf, pdf_of(pages, "<< >>"));

    // An A4 page at 300 dpi with twelve lines of 12-point text.
    std::vector<std::string> draw = {
        "/usr/bin/convert", "-size",      "2480x3508", "-density", "300",  "xc:white", "-font",
        "DejaVu-Sans",      "-pointsize", "12",        "-fill",    "black"};
    for (int line = 0; line < 12; ++line) {
      draw.insert(draw.end(), {"-annotate", "+250+" + std::to_string(400 + line * 80),
                               "Davacı vekili Şükrü Öztürk, dilekçesinde davalının ödemediğini "
                               "ileri sürmüştür."});
    }
    scan_png = folder / "tarama.png";
    const fs::path scan_jpg = folder / "tarama.jpg";
    std::vector<std::string> png = draw;
    png.insert(png.end(), {"-colorspace", "Gray", "-type", "Grayscale", scan_png.string()});
    std::vector<std::string> jpg = draw;
    jpg.insert(jpg.end(), {"-colorspace", "Gray", "-type", "Grayscale", scan_jpg.string()});
    if (run_tool(png) != 0 || run_tool(jpg) != 0) std::cerr << "ImageMagick failed\n";
    const Bytes jpeg = read_file(scan_jpg);
    const std::string image =
        "<< /Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
        std::to_string(jpeg.size()) + " >>\nstream\n" + std::string(jpeg.begin(), jpeg.end()) +
        "\nendstream";
    scan_pdf = folder / "tarama.pdf";
    write_file(
        scan_pdf,
        pdf_of({{"<< /XObject << /Im1 4 0 R >> >>", "q 595 0 0 842 0 0 cm /Im1 Do Q"}}, image));
    text_pdf_bytes = read_file(text_pdf);
    scan_png_bytes = read_file(scan_png);
    scan_pdf_bytes = read_file(scan_pdf);
    std::vector<std::pair<std::string, std::string>> scans(
        kScanPages, {"<< /XObject << /Im1 4 0 R >> >>", "q 595 0 0 842 0 0 cm /Im1 Do Q"});
    const std::string long_scan = pdf_of(scans, image);
    long_scan_pdf_bytes.assign(long_scan.begin(), long_scan.end());
  }
  ~Fixtures() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Fixtures& fixtures() {
  static Fixtures instance;
  return instance;
}

// Pages per second of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& pages_per_second() {
  static std::map<std::string, double> rates;
  return rates;
}

template <class F>
void measure_pages(benchmark::State& state, const std::string& name, int pages, F&& once) {
  const auto start = std::chrono::steady_clock::now();
  std::int64_t runs = 0;
  for (auto _ : state) {
    once();
    ++runs;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(runs * pages), benchmark::Counter::kIsRate);
  pages_per_second()[name] = static_cast<double>(runs * pages) / seconds;
}

void BM_TextLayerPdf_Ours(benchmark::State& state) {
  const Bytes& pdf = fixtures().text_pdf_bytes;
  measure_pages(state, "text ours", kTextPages, [&] {
    auto text = mirvak::extract_raw_text(pdf, "metin.pdf", 0);
    if (!text || text->used_ocr) state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(text);
  });
}

void BM_TextLayerPdf_Pdftotext(benchmark::State& state) {
  const std::string pdf = fixtures().text_pdf.string();
  const std::string out = (fixtures().folder / "metin.txt").string();
  measure_pages(state, "text pdftotext", kTextPages, [&] {
    if (run_tool({"pdftotext", pdf, out}) != 0) state.SkipWithError("pdftotext failed");
  });
}

void BM_OcrPng_Ours(benchmark::State& state) {
  const Bytes& png = fixtures().scan_png_bytes;
  measure_pages(state, "ocr png ours", 1, [&] {
    auto text = mirvak::extract_raw_text(png, "tarama.png", 0);
    if (!text || !text->used_ocr) state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(text);
  });
}

void BM_OcrPng_Tesseract(benchmark::State& state) {
  const std::string png = fixtures().scan_png.string();
  const std::string out = (fixtures().folder / "tarama_cikti").string();
  measure_pages(state, "ocr png tesseract", 1, [&] {
    if (run_tool({"tesseract", png, out, "-l", "tur"}) != 0)
      state.SkipWithError("tesseract failed");
  });
}

void BM_ScannedPdf_Ours(benchmark::State& state) {
  const Bytes& pdf = fixtures().scan_pdf_bytes;
  measure_pages(state, "ocr pdf ours", 1, [&] {
    auto text = mirvak::extract_raw_text(pdf, "tarama.pdf", 0);
    if (!text || !text->used_ocr) state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(text);
  });
}

void BM_ScannedPdf20Pages_Ours(benchmark::State& state) {
  const Bytes& pdf = fixtures().long_scan_pdf_bytes;
  measure_pages(state, "ocr 20-page pdf ours", kScanPages, [&] {
    auto text = mirvak::extract_raw_text(pdf, "tarama20.pdf", 0);
    if (!text || !text->used_ocr) state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(text);
  });
}

std::string little_endian(std::uint32_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A little-endian TIFF of `pages` white 1 x 1 pages, each its own directory and pixel.
Bytes tiny_tiff(int pages) {
  const std::uint32_t fields[][3] = {{256, 3, 1}, {257, 3, 1}, {258, 3, 8},
                                     {259, 3, 1}, {262, 3, 1}, {273, 4, 0},
                                     {277, 3, 1}, {278, 3, 1}, {279, 4, 1}};
  const std::uint32_t directory_size = 2 + 9 * 12 + 4;
  const std::uint32_t page_size = directory_size + 2;
  std::string tiff = std::string("II*\0", 4) + little_endian(8, 4);
  for (int page = 0; page < pages; ++page) {
    const std::uint32_t at = 8 + static_cast<std::uint32_t>(page) * page_size;
    tiff += little_endian(9, 2);
    for (const auto& field : fields) {
      const std::uint32_t value = field[0] == 273 ? at + directory_size : field[2];
      tiff += little_endian(field[0], 2) + little_endian(field[1], 2) + little_endian(1, 4) +
              little_endian(value, field[1] == 3 ? 2 : 4) +
              (field[1] == 3 ? std::string(2, '\0') : "");
    }
    tiff += little_endian(page + 1 < pages ? at + page_size : 0, 4);
    tiff += std::string("\xff\0", 2);
  }
  return Bytes(tiff.begin(), tiff.end());
}

void BM_TiffPageWalk(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const Bytes tiff = tiny_tiff(pages);
  for (auto _ : state) {
    auto images = mirvak::ImagePages::open(tiff);
    if (!images || images->count() != pages) state.SkipWithError("TIFF not counted");
    for (int page = 0; images && page < pages; ++page) {
      auto picture = images->next();
      if (!picture) state.SkipWithError("TIFF page not read");
      benchmark::DoNotOptimize(picture);
    }
  }
  state.counters["per page"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_LyingPng(benchmark::State& state) {
  // A 1 x 1 header, then a text chunk that claims 1.95 GB: 41 bytes in all.
  const std::string header = std::string("\0\0\0\x0dIHDR", 8) +
                             std::string("\0\0\0\x01\0\0\0\x01\x08\0\0\0\0", 13) +
                             std::string("\x3a\x7e\x9b\x55", 4);
  const std::string png =
      std::string("\x89PNG\r\n\x1a\n", 8) + header + "\x74\x3a\xa3\x80" + "tEXt";
  const Bytes bytes(png.begin(), png.end());
  for (auto _ : state) {
    auto images = mirvak::ImagePages::open(bytes);
    if (!images || images->next().has_value()) state.SkipWithError("the PNG was not refused");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["max RSS MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_TextLayerPdf_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextLayerPdf_Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OcrPng_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OcrPng_Tesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScannedPdf_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScannedPdf20Pages_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TiffPageWalk)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LyingPng)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The temporary folder holds no language data: the system's own is chosen.
  mirvak::prepare_ocr_data(fs::temp_directory_path() / "mirvak-no-tessdata",
                           mirvak::platform_ocr_data_paths());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& rates = pages_per_second();
  const auto ratio = [&](const char* ours, const char* tool) {
    if (rates.count(ours) != 0 && rates.count(tool) != 0) {
      std::printf("%-22s %8.1f pages/s, %-18s %8.1f pages/s, ratio %.2f\n", ours, rates[ours], tool,
                  rates[tool], rates[ours] / rates[tool]);
    }
  };
  ratio("text ours", "text pdftotext");
  ratio("ocr png ours", "ocr png tesseract");
  ratio("ocr pdf ours", "ocr png tesseract");
  ratio("ocr 20-page pdf ours", "ocr png tesseract");
  return 0;
}
