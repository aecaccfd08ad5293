#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mirvak {

// A fixed-size buffer for keys, their hex texts, phrases, seeds, passwords and tokens.
// Move-only; wipes its bytes (OPENSSL_cleanse) when destroyed or overwritten. The bytes come
// out only through expose() / expose_text(): every call deserves a look in review.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::size_t size);  // zero-filled; never grows
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();

  // A new secret holding a copy of `bytes`.
  static Secret copy_of(std::span<const std::uint8_t> bytes);
  static Secret copy_of(std::string_view text);
  // Moves the text of `source` into a new secret and wipes `source` (its whole capacity).
  static Secret take(std::string& source);

  std::span<std::uint8_t> expose() { return {data_, size_}; }
  std::span<const std::uint8_t> expose() const { return {data_, size_}; }
  std::string_view expose_text() const { return {reinterpret_cast<const char*>(data_), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Constant-time equality of contents (sizes are not secret).
  bool equals(const Secret& other) const;

 private:
  void release();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Overwrites a string's whole buffer (short-string storage included) and empties it.
void wipe(std::string& text);

// Overwrites the bytes of a buffer that holds a secret before it is freed.
void wipe_bytes(std::span<char> bytes);

}  // namespace mirvak
