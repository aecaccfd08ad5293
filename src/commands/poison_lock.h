#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace mirvak {

// A blocking mutex over a value that stays poisoned once a holder's scope is left by an
// exception (an unexpected internal failure, never an AppError result). Later takers are
// refused until the process ends; they never wait for ever.
template <class T>
class PoisonLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->poisoned_ = true;
      }
    }

    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class PoisonLock;
    explicit Guard(PoisonLock* owner)
        : owner_(owner), lock_(owner->mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    PoisonLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  // Waits for the lock; nullopt (lock released again) when it is poisoned.
  std::optional<Guard> lock() {
    Guard guard(this);
    if (poisoned_) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

  // Marks the lock poisoned without a holder; for tests of the refusal paths.
  void poison_for_test() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  T value_{};              // guarded by mutex_
};

}  // namespace mirvak
