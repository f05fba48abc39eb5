#include "platform/win32/win32_keyboard_layouts.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace stickwell {

namespace {

class SystemLayout : public KeyboardLayout {
 public:
  SystemLayout(HKL hkl, bool unload) : hkl_(hkl), unload_(unload) {}
  ~SystemLayout() override {
    if (unload_) UnloadKeyboardLayout(hkl_);
  }
  SystemLayout(const SystemLayout&) = delete;
  SystemLayout& operator=(const SystemLayout&) = delete;
  void Set(HKL hkl) { hkl_ = hkl; }
  int VkToScan(int vk) const override {
    return static_cast<int>(MapVirtualKeyExW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC_EX, hkl_));
  }
  int ScanToVk(int scan) const override {
    return static_cast<int>(MapVirtualKeyExW(static_cast<UINT>(scan), MAPVK_VSC_TO_VK_EX, hkl_));
  }

 private:
  HKL hkl_;
  bool unload_;
};

std::vector<HKL> LayoutList() {
  int n = GetKeyboardLayoutList(0, nullptr);
  std::vector<HKL> list(static_cast<size_t>(std::max(n, 0)));
  n = GetKeyboardLayoutList(static_cast<int>(list.size()), list.data());
  list.resize(static_cast<size_t>(std::max(n, 0)));
  return list;
}

LANGID LanguageOf(HKL hkl) {
  return LOWORD(reinterpret_cast<UINT_PTR>(hkl));
}

}  // namespace

std::unique_ptr<KeyboardLayout> SystemKeyboardLayout(std::string_view id) {
  std::wstring wide(id.begin(), id.end());
  LANGID language = static_cast<LANGID>(std::wcstoul(wide.c_str(), nullptr, 16) & 0xFFFF);
  // Loading a layout the user does not have adds it to the user's list: it goes again with
  // the object. Neither made the thread's layout nor told to the shell.
  std::vector<HKL> before = LayoutList();
  HKL hkl = LoadKeyboardLayoutW(wide.c_str(), KLF_NOTELLSHELL);
  if (!hkl) return nullptr;
  bool ours = std::find(before.begin(), before.end(), hkl) == before.end();
  if (LanguageOf(hkl) != language) {
    if (ours) UnloadKeyboardLayout(hkl);
    return nullptr;
  }
  return std::make_unique<SystemLayout>(hkl, ours);
}

Win32KeyboardLayouts::Win32KeyboardLayouts()
    : systemFrench_(SystemKeyboardLayout("0000040C")),
      current_(std::make_unique<SystemLayout>(GetKeyboardLayout(0), false)) {}

Win32KeyboardLayouts::~Win32KeyboardLayouts() = default;

const KeyboardLayout& Win32KeyboardLayouts::Reference() {
  if (systemFrench_) return *systemFrench_;
  return ShippedLayout(LayoutId::French);
}

const KeyboardLayout& Win32KeyboardLayouts::Current() {
  // The user may switch layouts while the program runs.
  static_cast<SystemLayout&>(*current_).Set(GetKeyboardLayout(0));
  return *current_;
}

}  // namespace stickwell
