/*
 * Gives SQLite a malloc-based allocator that stores each block's size in front of the caller's
 * bytes, so that freeing can overwrite the whole block first. Resizing uses the same allocate and
 * free pair, which wipes the old copy too. SQLite takes the function table before it starts and
 * calls the functions itself from then on.
 */
#include "vault/codec/wiping_allocator.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mirvak::codec {
namespace {

// Each block starts with its size, in a header that keeps the caller's bytes 16-byte aligned.
constexpr std::size_t kHeaderBytes = 16;

std::uint8_t* block_start(void* memory) {
  return static_cast<std::uint8_t*>(memory) - kHeaderBytes;
}

std::size_t block_size(void* memory) {
  std::size_t size;
  std::memcpy(&size, block_start(memory), sizeof size);
  return size;
}

void* wiping_malloc(int size) {
  if (size <= 0) return nullptr;
  auto* start =
      static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) + kHeaderBytes));
  if (start == nullptr) return nullptr;
  const auto stored = static_cast<std::size_t>(size);
  std::memcpy(start, &stored, sizeof stored);
  return start + kHeaderBytes;
}

void wiping_free(void* memory) {
  if (memory == nullptr) return;
  std::uint8_t* start = block_start(memory);
  // The size is read as an argument, before the wipe erases the header that holds it.
  OPENSSL_cleanse(start, block_size(memory) + kHeaderBytes);
  std::free(start);
}

// std::realloc could release the old block unwiped, so this always moves. `memory` must not be
// null. On failure the old block stays intact. Shrinking 100 bytes to 40 copies 40, then wipes all
// 116 bytes of the old block.
void* wiping_realloc(void* memory, int size) {
  void* moved = wiping_malloc(size);
  if (moved == nullptr) return nullptr;
  const std::size_t kept = std::min(block_size(memory), static_cast<std::size_t>(size));
  std::memcpy(moved, memory, kept);
  wiping_free(memory);
  return moved;
}

int wiping_size(void* memory) {
  return memory == nullptr ? 0 : static_cast<int>(block_size(memory));
}

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16.
int round_up(int size) { return (size + 7) & ~7; }
int no_setup(void*) { return SQLITE_OK; }
void no_teardown(void*) {}

const sqlite3_mem_methods kWipingMethods = {
    wiping_malloc, wiping_free, wiping_realloc, wiping_size,
    round_up,      no_setup,    no_teardown,    nullptr,
};

}  // namespace

bool install_wiping_allocator() {
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &kWipingMethods) == SQLITE_OK;
}

}  // namespace mirvak::codec
