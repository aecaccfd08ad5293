/*
 * Holds either the value of an operation or the error that ended it. The general form keeps them
 * in a variant whose index is the state: 0 for the value, 1 for the error. The form for void has
 * no value to store, so it pairs an error with a flag. Callers test has_value() or the bool
 * conversion first, because taking the side that is not there fails an assert.
 */
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/app_error.h"

namespace mirvak {

// The value of an operation or the AppError that stopped it. Member names follow
// std::expected<T, AppError> so that moving to C++23 is a rename.
template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(const T& value) : data_(std::in_place_index<0>, value) {}
  Result(T&& value) : data_(std::in_place_index<0>, std::move(value)) {}
  // Lets a return statement give whatever T can be built from, such as a string literal for a
  // Result<std::string>. The exclusions leave T, AppError and Result to the other constructors,
  // which this template could otherwise beat for a non-const lvalue.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
           !std::is_same_v<std::remove_cvref_t<U>, AppError> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
      : data_(std::in_place_index<0>, T(std::forward<U>(value))) {}
  Result(AppError error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  T& value() & {
    assert(has_value());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(data_);
  }
  // Moves the value out of an expiring Result; has_value() stays true afterwards, with a
  // moved-from T inside.
  T&& value() && {
    assert(has_value());
    return std::move(std::get<0>(data_));
  }

  const AppError& error() const& {
    assert(!has_value());
    return std::get<1>(data_);
  }
  AppError&& error() && {
    assert(!has_value());
    return std::move(std::get<1>(data_));
  }

 private:
  std::variant<T, AppError> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;

  Result() = default;
  Result(AppError error) : error_(std::move(error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void operator*() const {}

  const AppError& error() const& {
    assert(failed_);
    return error_;
  }
  AppError&& error() && {
    assert(failed_);
    return std::move(error_);
  }

 private:
  // Filled on success too, so only failed_ tells the state.
  AppError error_ = AppError::other("");
  bool failed_ = false;
};

// Success of a Result<void>, for readability at return sites.
inline Result<void> ok() { return {}; }

}  // namespace mirvak
