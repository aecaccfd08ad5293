#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "documents/expansion_budget.h"

typedef struct zip zip_t;

namespace mirvak {

// A ZIP archive held in memory, opened read-only (libzip). Not safe to share between threads.
class ZipReader {
 public:
  // Opens `bytes`, which must outlive the reader. Fails with Other holding libzip's text when
  // the bytes are no ZIP archive or a damaged one (a truncated file, for instance).
  static Result<ZipReader> open(std::span<const std::uint8_t> bytes);

  ZipReader(ZipReader&& other) noexcept;
  ZipReader& operator=(ZipReader&&) = delete;
  ~ZipReader();

  std::uint64_t entry_count() const;
  // The entry's name as UTF-8 (names not marked as UTF-8 are decoded as libzip guesses).
  std::string entry_name(std::uint64_t index) const;
  // The index of the entry named exactly `name`, if any.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // Whether the entry can be opened without a password with a method we can decompress.
  bool can_open(std::uint64_t index) const;
  // The entry's whole content, its checksum verified. The expanded bytes are taken from
  // `budget`. Fails with Other when the entry expands past kMaxEntryBytes or past what is
  // left of the budget, and with Io holding libzip's text when it cannot be read.
  Result<std::vector<std::uint8_t>> read(std::uint64_t index, ExpansionBudget& budget) const;

 private:
  explicit ZipReader(zip_t* archive) : archive_(archive) {}
  zip_t* archive_;
};

// Builds a ZIP archive in memory (libzip).
class ZipWriter {
 public:
  // Fails with Other holding libzip's text.
  static Result<ZipWriter> create();

  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ~ZipWriter();

  // Adds the entry `name` holding a copy of `content`, compressed with DEFLATE at
  // `deflate_level` and dated 1980-01-01 00:00:00. Fails with Io when the content cannot be
  // taken in, with Other holding libzip's text when the entry cannot be started.
  Result<void> add(std::string_view name, std::string_view content, int deflate_level);
  // The finished archive's bytes; the writer is spent afterwards. Fails with Other holding
  // libzip's text.
  Result<std::vector<std::uint8_t>> finish();

 private:
  struct Parts;
  explicit ZipWriter(Parts* parts) : parts_(parts) {}
  Parts* parts_;
};

}  // namespace mirvak
