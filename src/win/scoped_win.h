#pragma once
// One owner for every kind of Win32 resource: a scoped template and a small
// traits struct per kind, so that "released on every path" holds by
// construction. A traits struct names the raw type, its empty value, what
// counts as valid (some APIs fail with INVALID_HANDLE_VALUE, others with
// NULL) and how one is released.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <type_traits>
#include <utility>

namespace zh::win {

template <class Traits>
class Scoped {
 public:
  using Type = typename Traits::Type;

  Scoped() = default;
  explicit Scoped(Type v) : v_(Traits::Valid(v) ? v : Traits::Empty()) {}
  ~Scoped() { reset(); }
  Scoped(Scoped&& o) noexcept : v_(std::exchange(o.v_, Traits::Empty())) {}
  Scoped& operator=(Scoped&& o) noexcept {
    if (this != &o) reset(std::exchange(o.v_, Traits::Empty()));
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  Type get() const { return v_; }
  explicit operator bool() const { return Traits::Valid(v_); }
  Type release() { return std::exchange(v_, Traits::Empty()); }
  void reset(Type v = Traits::Empty()) {
    if (Traits::Valid(v_)) Traits::Release(v_);
    v_ = Traits::Valid(v) ? v : Traits::Empty();
  }
  // For out-parameters: whatever was held is released first.
  Type* put() {
    reset();
    return &v_;
  }

 private:
  Type v_ = Traits::Empty();
};

// Kernel handles: both NULL and INVALID_HANDLE_VALUE mean "none".
struct HandleTraits {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static bool Valid(Type h) { return h && h != INVALID_HANDLE_VALUE; }
  static void Release(Type h) { CloseHandle(h); }
};
using Handle = Scoped<HandleTraits>;

// FindFirstFileW listings close with FindClose, not CloseHandle.
struct FindTraits {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static bool Valid(Type h) { return h && h != INVALID_HANDLE_VALUE; }
  static void Release(Type h) { FindClose(h); }
};
using FindHandle = Scoped<FindTraits>;

struct RegKeyTraits {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static bool Valid(Type k) { return k != nullptr; }
  static void Release(Type k) { RegCloseKey(k); }
};
using RegKey = Scoped<RegKeyTraits>;

// A library this code loaded itself (never the module's own handle).
struct ModuleTraits {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static bool Valid(Type m) { return m != nullptr; }
  static void Release(Type m) { FreeLibrary(m); }
};
using Module = Scoped<ModuleTraits>;

// Text a COM API allocated for the caller.
struct CoTaskTextTraits {
  using Type = LPWSTR;
  static Type Empty() { return nullptr; }
  static bool Valid(Type p) { return p != nullptr; }
  static void Release(Type p) { CoTaskMemFree(p); }
};
using CoTaskText = Scoped<CoTaskTextTraits>;

struct BstrTraits {
  using Type = BSTR;
  static Type Empty() { return nullptr; }
  static bool Valid(Type s) { return s != nullptr; }
  static void Release(Type s) { SysFreeString(s); }
};
class Bstr : public Scoped<BstrTraits> {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& text)
      : Scoped(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
};

// An interface pointer holding one reference.
template <class T>
struct ComTraits {
  using Type = T*;
  static Type Empty() { return nullptr; }
  static bool Valid(Type p) { return p != nullptr; }
  static void Release(Type p) { p->Release(); }
};
template <class T>
class ComPtr : public Scoped<ComTraits<T>> {
 public:
  using Scoped<ComTraits<T>>::Scoped;
  T* operator->() const { return this->get(); }
  void** put_void() { return reinterpret_cast<void**>(this->put()); }

  // QueryInterface into another owner; returns the call's status.
  template <class U>
  HRESULT As(const IID& iid, ComPtr<U>& out) const {
    if (!this->get()) return E_POINTER;
    return this->get()->QueryInterface(iid, out.put_void());
  }
};

// CoInitializeEx for the current thread; only a successful initialisation is
// balanced (another apartment model already chosen must not be undone).
struct ComInitTraits {
  using Type = HRESULT;
  static Type Empty() { return E_FAIL; }
  static bool Valid(Type hr) { return SUCCEEDED(hr); }
  static void Release(Type) { CoUninitialize(); }
};
class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED)
      : hr_(CoInitializeEx(nullptr, model)), init_(hr_) {}
  HRESULT status() const { return hr_; }
  // Already initialised (S_FALSE) or in another apartment model: COM is usable.
  bool ok() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT hr_;
  Scoped<ComInitTraits> init_;
};

}  // namespace zh::win
