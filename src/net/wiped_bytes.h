#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/secret.h"

namespace mirvak {

// An allocator that overwrites every buffer before handing it back to `Inner`, so a container
// that grows or goes away leaves none of its bytes in freed memory.
template <class T, class Inner = std::allocator<T>>
class WipingAllocator {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other =
        WipingAllocator<U, typename std::allocator_traits<Inner>::template rebind_alloc<U>>;
  };

  WipingAllocator() = default;
  explicit WipingAllocator(Inner inner) : inner_(std::move(inner)) {}
  template <class U, class OtherInner>
  WipingAllocator(const WipingAllocator<U, OtherInner>& other) : inner_(other.inner()) {}

  T* allocate(std::size_t count) { return inner_.allocate(count); }
  void deallocate(T* buffer, std::size_t count) {
    wipe_bytes(std::span(reinterpret_cast<char*>(buffer), count * sizeof(T)));
    inner_.deallocate(buffer, count);
  }

  const Inner& inner() const { return inner_; }
  friend bool operator==(const WipingAllocator& a, const WipingAllocator& b) {
    return a.inner_ == b.inner_;
  }

 private:
  Inner inner_;
};

// Bytes received from or sent to the network that may hold a secret (an answer carrying the
// session token). Unlike std::string it keeps no short text inside the object, where the
// allocator could not reach it.
using WipedBytes = std::vector<char, WipingAllocator<char>>;

}  // namespace mirvak
