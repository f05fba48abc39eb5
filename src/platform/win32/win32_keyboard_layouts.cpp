#include "platform/win32/win32_keyboard_layouts.h"

#include <windows.h>

namespace stickwell {

namespace {

class SystemLayout : public KeyboardLayout {
 public:
  explicit SystemLayout(HKL hkl) : hkl_(hkl) {}
  void Set(HKL hkl) { hkl_ = hkl; }
  int VkToScan(int vk) const override {
    return static_cast<int>(MapVirtualKeyExW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC_EX, hkl_));
  }
  int ScanToVk(int scan) const override {
    return static_cast<int>(MapVirtualKeyExW(static_cast<UINT>(scan), MAPVK_VSC_TO_VK_EX, hkl_));
  }

 private:
  HKL hkl_;
};

}  // namespace

const KeyboardLayout& Win32KeyboardLayouts::Reference() {
  // French (France), loaded once without making it the thread's layout.
  static SystemLayout french(LoadKeyboardLayoutW(L"0000040C", KLF_NOTELLSHELL));
  return french;
}

const KeyboardLayout& Win32KeyboardLayouts::Current() {
  static SystemLayout current(nullptr);
  current.Set(GetKeyboardLayout(0));
  return current;
}

}  // namespace stickwell
