#include "net/wiped_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace mirvak {
namespace {

// Hands buffers out and notes how many came back holding anything but zeros.
struct Returns {
  int buffers = 0;
  int with_bytes_left = 0;
};

template <class T>
struct CheckingAllocator {
  using value_type = T;
  Returns* returns;

  explicit CheckingAllocator(Returns* to) : returns(to) {}
  template <class U>
  CheckingAllocator(const CheckingAllocator<U>& other) : returns(other.returns) {}

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* buffer, std::size_t count) {
    const auto* bytes = reinterpret_cast<const char*>(buffer);
    ++returns->buffers;
    if (std::any_of(bytes, bytes + count * sizeof(T), [](char b) { return b != 0; })) {
      ++returns->with_bytes_left;
    }
    std::allocator<T>().deallocate(buffer, count);
  }
  friend bool operator==(const CheckingAllocator&, const CheckingAllocator&) = default;
};

TEST(WipedBytes, EveryBufferGivenBackIsZeroAfterGrowingAndRelease) {
  // A body that arrives in pieces: each growth gives back a buffer with the earlier pieces.
  Returns returns;
  {
    using Allocator = WipingAllocator<char, CheckingAllocator<char>>;
    std::vector<char, Allocator> body{Allocator(CheckingAllocator<char>(&returns))};
    const std::string_view piece = R"({"success":true,"token":"oturum-jetonu-123"})";
    for (int i = 0; i < 20; ++i) body.insert(body.end(), piece.begin(), piece.end());
    body.clear();
    body.shrink_to_fit();
    body.insert(body.end(), piece.begin(), piece.end());
  }
  EXPECT_GT(returns.buffers, 2);
  EXPECT_EQ(returns.with_bytes_left, 0);
}

}  // namespace
}  // namespace mirvak
