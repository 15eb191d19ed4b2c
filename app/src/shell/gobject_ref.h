#pragma once

#include <glib-object.h>

#include <utility>

namespace vt {

/// Owns one reference to a GObject and drops it when it goes out of scope.
template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  /// Takes over a reference the caller owns (a "transfer full" return value).
  explicit GObjectRef(T* owned) : p_(owned) {}
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  GObjectRef(GObjectRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ~GObjectRef() { reset(); }

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  /// Gives the reference away (to a "transfer full" parameter).
  T* release() { return std::exchange(p_, nullptr); }
  void reset(T* owned = nullptr) {
    if (p_ != nullptr) g_object_unref(p_);
    p_ = owned;
  }

 private:
  T* p_ = nullptr;
};

/// Owns one reference to a GBytes.
class GBytesRef {
 public:
  explicit GBytesRef(GBytes* owned) : p_(owned) {}
  GBytesRef(const GBytesRef&) = delete;
  GBytesRef& operator=(const GBytesRef&) = delete;
  ~GBytesRef() {
    if (p_ != nullptr) g_bytes_unref(p_);
  }
  GBytes* get() const { return p_; }

 private:
  GBytes* p_;
};

}  // namespace vt
