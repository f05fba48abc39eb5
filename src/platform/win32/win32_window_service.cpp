#include "platform/win32/win32_window_service.h"

#include <windows.h>

#include "platform/win32/win32_key_hook.h"

namespace stickwell {

Win32WindowService::~Win32WindowService() {
  if (mutex_) CloseHandle(static_cast<HANDLE>(mutex_));
}

WindowHandle Win32WindowService::FindFrontendWindow() {
  return reinterpret_cast<WindowHandle>(FindWindowW(L"ThunderRT6FormDC", nullptr));
}

WindowHandle Win32WindowService::ForegroundWindow() {
  return reinterpret_cast<WindowHandle>(GetForegroundWindow());
}

void Win32WindowService::ActivateFrontend(WindowHandle window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  PostMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  PostMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
}

void Win32WindowService::SendKey(int vk, bool release) {
  // Marked as ours: the program's own hook lets it through to the frontend untouched.
  keybd_event(static_cast<BYTE>(vk), 0, release ? KEYEVENTF_KEYUP : 0,
              static_cast<ULONG_PTR>(kStickwellKeyMark));
}

bool Win32WindowService::ClaimMapperInstance() {
  if (mutex_) return true;
  HANDLE m = CreateMutexW(nullptr, FALSE, L"Local\\StickwellKeyMapper");
  if (!m) return true;  // no mutex to be had: better two mappers than none
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(m);
    return false;
  }
  mutex_ = m;
  return true;
}

}  // namespace stickwell
