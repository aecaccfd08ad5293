// The vault codec against plain SQLite on one workload: a bulk insert in WAL mode, point reads
// with a cold page cache (a new connection) and a warm one, and a full scan. Each case runs on
// plain SQLite (SQLite's own VFS, no key) and through the codec (default VFS, PRAGMA key); the
// table printed at the end gives codec time / plain time. Goal: within 1.5x for the warm reads
// and the bulk insert.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "vault/codec/vault_codec.h"

namespace {

namespace fs = std::filesystem;

// Every case opens its database through open(), which picks the VFS and key by mode, and fills or
// reads one table written by insert_rows(), so a plain case and its codec twin do the same SQL
// work. The read cases share one database per mode, built by prepared_database() on first use; the
// insert cases delete and rebuild their own. main() has to register the codec before any case
// runs, and removes the shared folder at the end. RatioReporter gathers the times as results
// arrive and pairs them by case name.
constexpr int kRows = 20000;
// Fixed, so a database written through one connection can be read by the next.
constexpr const char* kKeyStatement =
    "PRAGMA key = \"x'8f1c2a7e5b3d9e04c6a1f28b7d3e5c90a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0'\";";

enum Mode { kPlain, kCodec };

fs::path bench_folder() {
  static const fs::path folder = [] {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, and the path is
    // taken from that string afterwards. The static runs this once per process.
    std::string pattern = (fs::temp_directory_path() / "mirvak-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
  }();
  return folder;
}

// Accepts ROW and DONE as well as OK, so it can check sqlite3_step too. The message is the
// connection's latest error, so call this directly after the call it checks.
void must(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  }
}

sqlite3* open(const fs::path& path, Mode mode) {
  sqlite3* db = nullptr;
  // Both modes name their VFS, so neither depends on which one is the default.
  must(sqlite3_open_v2(path.c_str(), &db, 0x8046, mode == kPlain ? "unix" : mirvak::kVaultCodecVfs),
       db);
  if (mode == kCodec) must(sqlite3_exec(db, kKeyStatement, nullptr, nullptr, nullptr), db);
  must(sqlite3_exec(db,
                    "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; "
                    "PRAGMA secure_delete = ON;",
                    nullptr, nullptr, nullptr),
       db);
  return db;
}

void remove_database(const fs::path& path) {
  // The side files go too: a WAL left from the last run must not meet a new database. Removing a
  // file that is not there is no error.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path.string() + suffix);
}

// kRows rows of 200 bytes in one transaction.
void insert_rows(sqlite3* db) {
  must(sqlite3_exec(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL); BEGIN;",
                    nullptr, nullptr, nullptr),
       db);
  sqlite3_stmt* insert = nullptr;
  must(sqlite3_prepare_v2(db, "INSERT INTO notes (id, body) VALUES (?1, ?2)", -1, &insert, nullptr),
       db);
  std::string body(200, 'x');
  for (int i = 1; i <= kRows; ++i) {
    // Row 1 starts with 1000000001 and row 20000 with 1000020000: the bodies differ, yet each
    // stays 200 bytes long.
    const std::string number = std::to_string(1000000000 + i);  // ten digits
    body.replace(0, number.size(), number);
    sqlite3_bind_int(insert, 1, i);
    // SQLITE_STATIC makes no copy, so body must stay unchanged until the step is done; the next
    // replace comes after the reset.
    sqlite3_bind_text(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    must(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

fs::path prepared_database(Mode mode) {
  const fs::path path = bench_folder() / (mode == kPlain ? "plain-read.db" : "codec-read.db");
  // The library may call a case several times to settle its iteration count; only the first call
  // per mode builds the file, outside the timed loop.
  if (!fs::exists(path)) {
    sqlite3* db = open(path, mode);
    insert_rows(db);
    sqlite3_close(db);
  }
  return path;
}

// The caller owns the generator, so successive calls go on through one sequence of ids instead of
// repeating the same 100.
void read_points(benchmark::State& state, sqlite3* db, std::mt19937& random, int count) {
  sqlite3_stmt* select = nullptr;
  must(sqlite3_prepare_v2(db, "SELECT body FROM notes WHERE id = ?1", -1, &select, nullptr), db);
  std::uniform_int_distribution<int> id(1, kRows);
  for (int i = 0; i < count; ++i) {
    sqlite3_bind_int(select, 1, id(random));
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("row missing");
    // Has to come before the reset, which ends the life of the returned text.
    benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
}

void BM_BulkInsert(benchmark::State& state, Mode mode, bool synchronous) {
  const fs::path path = bench_folder() / (mode == kPlain ? "plain-insert.db" : "codec-insert.db");
  for (auto _ : state) {
    // Deleting the old files is not timed; opening, keying and creating the table are.
    state.PauseTiming();
    remove_database(path);
    state.ResumeTiming();
    sqlite3* db = open(path, mode);
    // Without syncs the disk's flush time drops out, and the codec's own work weighs more in the
    // ratio.
    if (!synchronous)
      must(sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr), db);
    insert_rows(db);
    sqlite3_close(db);  // includes the final checkpoint into the database file
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A new connection each time: every page the reads touch is read (and decrypted) again.
void BM_PointReadCold(benchmark::State& state, Mode mode) {
  const fs::path path = prepared_database(mode);
  // The same seed in both modes gives them the same order of ids.
  std::mt19937 random(7);
  for (auto _ : state) {
    sqlite3* db = open(path, mode);
    read_points(state, db, random, 100);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

void BM_PointReadWarm(benchmark::State& state, Mode mode) {
  const fs::path path = prepared_database(mode);
  sqlite3* db = open(path, mode);
  // Room for the whole table (about 1300 pages): SQLite's default cache holds 500.
  must(sqlite3_exec(db, "PRAGMA cache_size = -16000", nullptr, nullptr, nullptr), db);
  std::mt19937 random(7);
  // Taking the length of every body reads the whole table into this connection's cache before
  // timing starts.
  must(sqlite3_exec(db, "SELECT sum(length(body)) FROM notes", nullptr, nullptr, nullptr), db);
  for (auto _ : state) read_points(state, db, random, 100);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * 100);
}

// Each pass opens its own connection, so the time includes opening, keying and reading the table
// with an empty page cache.
void BM_FullScan(benchmark::State& state, Mode mode) {
  const fs::path path = prepared_database(mode);
  for (auto _ : state) {
    sqlite3* db = open(path, mode);
    sqlite3_stmt* scan = nullptr;
    must(sqlite3_prepare_v2(db, "SELECT sum(length(body)) FROM notes", -1, &scan, nullptr), db);
    must(sqlite3_step(scan), db);
    benchmark::DoNotOptimize(sqlite3_column_int64(scan, 0));
    sqlite3_finalize(scan);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The names matter to print_ratios(): a "plain" case needs a "codec" twin with the same ending, as
// plain_nosync has codec_nosync.
BENCHMARK_CAPTURE(BM_BulkInsert, plain, kPlain, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInsert, codec, kCodec, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInsert, plain_nosync, kPlain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkInsert, codec_nosync, kCodec, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PointReadCold, plain, kPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PointReadCold, codec, kCodec)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PointReadWarm, plain, kPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PointReadWarm, codec, kCodec)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FullScan, plain, kPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScan, codec, kCodec)->Unit(benchmark::kMillisecond);

// Remembers each run's time so the ratios can be printed after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  // With repetitions, the median stands for the case.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // A failed run leaves no time, so its pair may be missing from the ratios.
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      // run_name lacks the aggregate's suffix, so the median and the single runs share one key.
      // Once a median is stored, single runs no longer replace it.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && medians_.count(name) == 0) {
        times_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios() const {
    std::printf("\ncodec / plain (real time)\n");
    for (const auto& [name, time] : times_) {
      const auto at = name.find("/plain");
      if (at == std::string::npos) continue;
      std::string codec_name = name;
      // 6 is the length of "/plain": BM_BulkInsert/plain_nosync becomes
      // BM_BulkInsert/codec_nosync.
      codec_name.replace(at, 6, "/codec");
      const auto codec = times_.find(codec_name);
      // A filter on the command line can leave out one of the pair.
      if (codec == times_.end()) continue;
      // Above 1 the codec is slower: 3 ms against 2 ms prints 1.50x. Both times must be in the
      // same unit, so twins are registered with the same one.
      std::printf("  %-32s %.2fx\n", codec_name.c_str(), codec->second / time);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!mirvak::register_vault_codec().has_value()) {
    std::fprintf(stderr, "the vault codec could not be registered\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error code overload keeps a failed cleanup from throwing after the results are printed.
  fs::remove_all(bench_folder(), ignored);
  return 0;
}
