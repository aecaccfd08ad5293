/*
 * Owns secret bytes in a heap buffer that has one owner at a time and is overwritten before it is
 * freed. Both copy_of forms and take end in the same allocation and copy, and the destructor and
 * move assignment both go through release.
 */
#include "platform/secret.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>
#include <utility>

namespace mirvak {

Secret::Secret(std::size_t size) : size_(size) {
  if (size_ > 0) data_ = new std::uint8_t[size_]();
}

// The source is left null with size 0, so its destructor finds nothing to wipe or free.
Secret::Secret(Secret&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Secret::~Secret() { release(); }

void Secret::release() {
  if (data_ != nullptr) {
    // OPENSSL_cleanse is used because a plain memset just before delete[] may be optimised away.
    OPENSSL_cleanse(data_, size_);
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
}

Secret Secret::copy_of(std::span<const std::uint8_t> bytes) {
  Secret secret(bytes.size());
  if (!bytes.empty()) std::memcpy(secret.data_, bytes.data(), bytes.size());
  return secret;
}

Secret Secret::copy_of(std::string_view text) {
  return copy_of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Secret Secret::take(std::string& source) {
  Secret secret = copy_of(std::string_view(source));
  // Wiping has to follow the copy, which reads from the same buffer.
  wipe(source);
  return secret;
}

bool Secret::equals(const Secret& other) const {
  if (size_ != other.size_) return false;
  return size_ == 0 || CRYPTO_memcmp(data_, other.data_, size_) == 0;
}

void wipe_bytes(std::span<char> bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }

void wipe(std::string& text) {
  // capacity() excludes the terminator slot, which the library keeps as zero anyway.
  OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

}  // namespace mirvak
