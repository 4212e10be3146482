/*
 * Owners that cannot be copied and that release a kernel handle, registry key or file search when
 * they go out of scope. Moving a Handle or RegKey empties the source, so one owner does the
 * release. Both can be refilled through put, which releases the old value first, while FindHandle
 * keeps the value it was built with.
 */
#pragma once
// Small owners for kernel handles and registry keys, so that every path of an
// operation releases what it acquired.
#include <windows.h>

#include <utility>

namespace zh::win {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(Valid(h) ? h : nullptr) {}
  ~Handle() { reset(); }
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  // The old handle is closed before the new one is stored, so h must not be the handle already
  // held. INVALID_HANDLE_VALUE is stored as null.
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = Valid(h) ? h : nullptr;
  }
  HANDLE* put() {
    reset();
    return &h_;
  }

 private:
  static bool Valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
  HANDLE h_ = nullptr;
};

class RegKey {
 public:
  RegKey() = default;
  explicit RegKey(HKEY k) : k_(k) {}
  ~RegKey() { reset(); }
  RegKey(RegKey&& o) noexcept : k_(std::exchange(o.k_, nullptr)) {}
  RegKey& operator=(RegKey&& o) noexcept {
    // Without this test a self-move would close the key and leave the owner empty.
    if (this != &o) {
      reset();
      k_ = std::exchange(o.k_, nullptr);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  HKEY get() const { return k_; }
  explicit operator bool() const { return k_ != nullptr; }
  HKEY* put() {
    reset();
    return &k_;
  }
  void reset() {
    if (k_) RegCloseKey(k_);
    k_ = nullptr;
  }

 private:
  HKEY k_ = nullptr;
};

// FindFirstFileW listings close with FindClose, not CloseHandle.
class FindHandle {
 public:
  // FindFirstFileW fails with INVALID_HANDLE_VALUE, so that value, not null, is the empty state
  // here.
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

}  // namespace zh::win
