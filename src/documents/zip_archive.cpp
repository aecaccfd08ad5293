/*
 * Reads and writes ZIP archives in memory through libzip, turning its error codes into Results.
 * ZipReader works on the caller's bytes and counts expanded data against both a per-entry limit
 * and a budget shared between reads. ZipWriter only queues entries in add(); finish() closes the
 * archive, which does the compressing, and then reads the result back from the target buffer. Much
 * of the care goes into who frees a libzip source, because that changes once a call succeeds.
 */
#include "documents/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>

namespace mirvak {
namespace {

std::string error_text(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text != nullptr ? text : "bilinmeyen ZIP hatası";
}

std::string archive_error_text(zip_t* archive) {
  const char* text = zip_strerror(archive);
  return text != nullptr ? text : "bilinmeyen ZIP hatası";
}

// The DOS date of 1980-01-01 (year 0, month 1, day 1) and the time 00:00:00.
constexpr std::uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;
// A fixed time keeps the clock out of the archive; libzip would otherwise record the current time
// for an entry.
constexpr std::uint16_t kDosMidnight = 0;

constexpr std::size_t kReadChunkBytes = 64 * 1024;

}  // namespace

Result<ZipReader> ZipReader::open(std::span<const std::uint8_t> bytes) {
  // libzip takes an empty buffer for an empty archive; an empty file is no archive at all.
  if (bytes.empty()) return AppError::other("Not a zip archive");
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes, which stay the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    // The message is copied before zip_error_fini, which may free the text it comes from.
    AppError failure = AppError::other(error_text(&error));
    zip_error_fini(&error);
    return failure;
  }
  // ZIP_CHECKCONS adds consistency checks on the archive's structure and fails the open when they
  // do not hold. On success the archive owns `source`.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    AppError failure = AppError::other(error_text(&error));
    zip_source_free(source);  // not taken over by a failed open
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  return ZipReader(archive);
}

ZipReader::ZipReader(ZipReader&& other) noexcept : archive_(other.archive_) {
  // A moved-from reader holds null, so its destructor does not discard the archive a second time.
  other.archive_ = nullptr;
}

ZipReader::~ZipReader() {
  if (archive_ != nullptr) zip_discard(archive_);
}

std::uint64_t ZipReader::entry_count() const {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::string ZipReader::entry_name(std::uint64_t index) const {
  const char* name = zip_get_name(archive_, index, 0);
  return name != nullptr ? name : std::string();
}

std::optional<std::uint64_t> ZipReader::find(std::string_view name) const {
  // libzip needs a terminated string, which a string_view does not promise.
  const std::string text(name);
  const zip_int64_t index = zip_name_locate(archive_, text.c_str(), 0);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

bool ZipReader::can_open(std::uint64_t index) const {
  // Opening is the test: an encrypted entry or an unsupported compression method fails here,
  // before any content is read.
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) return false;
  zip_fclose(file);
  return true;
}

Result<std::vector<std::uint8_t>> ZipReader::read(std::uint64_t index,
                                                  ExpansionBudget& budget) const {
  const std::string name = entry_name(index);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, 0, &stat) != 0) {
    return AppError::io(archive_error_text(archive_));
  }
  // Refuse what the directory declares too large before expanding a byte of it.
  if ((stat.valid & ZIP_STAT_SIZE) != 0) {
    // An entry over its own limit is refused without touching the budget, so other entries can
    // still be read. One that exceeds the budget uses it up.
    if (stat.size > kMaxEntryBytes) return entry_too_large_error(name);
    if (!budget.fits(stat.size)) {
      (void)budget.take(stat.size);  // fails, and leaves the budget exhausted
      return package_too_large_error();
    }
  }
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) return AppError::io(archive_error_text(archive_));

  std::vector<std::uint8_t> content;
  // The declared size has passed both limits above, so this reservation is bounded.
  if ((stat.valid & ZIP_STAT_SIZE) != 0) content.reserve(static_cast<std::size_t>(stat.size));
  std::vector<std::uint8_t> chunk(kReadChunkBytes);
  for (;;) {
    const zip_int64_t got = zip_fread(file, chunk.data(), chunk.size());
    if (got < 0) {
      AppError failure = AppError::io(name + ": " + zip_file_strerror(file));
      zip_fclose(file);
      return failure;
    }
    // libzip compares the checksum when it reaches the end of the data, so the loop must read
    // until it gets zero.
    if (got == 0) break;
    // The declared size may lie: count what really comes out.
    if (content.size() + static_cast<std::size_t>(got) > kMaxEntryBytes) {
      zip_fclose(file);
      return entry_too_large_error(name);
    }
    // Taken chunk by chunk before the bytes are stored. An entry of 150000 bytes in full chunks
    // takes 65536, 65536 and 18928. What a failed read has taken is not given back.
    if (!budget.take(static_cast<std::uint64_t>(got))) {
      zip_fclose(file);
      return package_too_large_error();
    }
    content.insert(content.end(), chunk.begin(), chunk.begin() + got);
  }
  if (zip_fclose(file) != 0) return AppError::io(name + ": " + archive_error_text(archive_));
  return content;
}

// `target` is the buffer the archive is written into. `archive` is null once finish() has closed
// it, while `target` remains until the destructor.
struct ZipWriter::Parts {
  zip_source_t* target = nullptr;
  zip_t* archive = nullptr;
};

Result<ZipWriter> ZipWriter::create() {
  zip_error_t error;
  zip_error_init(&error);
  auto* parts = new Parts;
  parts->target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (parts->target != nullptr) {
    // ZIP_TRUNCATE starts from an empty archive instead of parsing the empty buffer as an existing
    // one.
    parts->archive = zip_open_from_source(parts->target, ZIP_TRUNCATE, &error);
  }
  if (parts->archive == nullptr) {
    AppError failure = AppError::other(error_text(&error));
    if (parts->target != nullptr) zip_source_free(parts->target);
    delete parts;
    zip_error_fini(&error);
    return failure;
  }
  // Keep the target alive past zip_close, which would otherwise free it with the archive.
  zip_source_keep(parts->target);
  zip_error_fini(&error);
  return ZipWriter(parts);
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept : parts_(other.parts_) { other.parts_ = nullptr; }

ZipWriter::~ZipWriter() {
  if (parts_ == nullptr) return;
  // Discarding the archive drops only its own hold on the target. The extra hold taken in create()
  // is released by the next line, whether or not finish() ran.
  if (parts_->archive != nullptr) zip_discard(parts_->archive);
  if (parts_->target != nullptr) zip_source_free(parts_->target);
  delete parts_;
}

Result<void> ZipWriter::add(std::string_view name, std::string_view content, int deflate_level) {
  zip_t* archive = parts_->archive;
  // A copy: libzip reads the source only when the archive is closed.
  void* copy = std::malloc(std::max<std::size_t>(content.size(), 1));
  if (copy == nullptr) return AppError::io("bellek yetersiz");
  std::copy(content.begin(), content.end(), static_cast<char*>(copy));
  // The final 1 hands `copy` to the source, so from here freeing the source frees the copy too.
  zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
  if (source == nullptr) {
    std::free(copy);
    return AppError::io(archive_error_text(archive));
  }
  const std::string entry(name);
  // On success the archive owns the source. Without ZIP_FL_OVERWRITE, a name already present makes
  // this fail.
  const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return AppError::other(archive_error_text(archive));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE,
                               static_cast<zip_uint32_t>(deflate_level)) != 0 ||
      zip_file_set_dostime(archive, at, kDosMidnight, kDosDate1980, 0) != 0) {
    return AppError::other(archive_error_text(archive));
  }
  return ok();
}

Result<std::vector<std::uint8_t>> ZipWriter::finish() {
  if (zip_close(parts_->archive) != 0) {
    return AppError::other(archive_error_text(parts_->archive));  // still ours to discard
  }
  // A closed archive is gone, so the destructor must not discard it.
  parts_->archive = nullptr;
  zip_source_t* target = parts_->target;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size is known only now, after closing has written the archive into the target.
  if (zip_source_stat(target, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
      zip_source_open(target) != 0) {
    return AppError::other(error_text(zip_source_error(target)));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
  const zip_int64_t got = zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  // One read must deliver everything; a shorter one counts as a failure, so no partly filled
  // buffer is returned.
  if (got < 0 || static_cast<std::uint64_t>(got) != stat.size) {
    return AppError::other(error_text(zip_source_error(target)));
  }
  return bytes;
}

}  // namespace mirvak
