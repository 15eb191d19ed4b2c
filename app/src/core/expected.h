#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vt {

/// Either a value or an error text meant for a person. A small stand-in for
/// std::expected, which this toolchain's C++20 mode does not offer.
template <typename T>
class Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  static Expected failure(std::string error) {
    return Expected(std::in_place_index<1>, std::move(error));
  }

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(v_); }

 private:
  template <std::size_t I, typename U>
  Expected(std::in_place_index_t<I> tag, U&& u) : v_(tag, std::forward<U>(u)) {}
  std::variant<T, std::string> v_;
};

/// An error value for any Expected<T>: `return Unexpected("what failed");`
struct Unexpected {
  explicit Unexpected(std::string e) : error(std::move(e)) {}
  template <typename T>
  operator Expected<T>() && {
    return Expected<T>::failure(std::move(error));
  }
  std::string error;
};

}  // namespace vt
