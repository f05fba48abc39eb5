#include "platform/win32/win32_key_hook.h"

#include <windows.h>

namespace stickwell {

namespace {

// A key the hook saw, on its way to the event loop: wParam the virtual key, lParam 1 for a press.
constexpr UINT kKeyMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"StickwellKeyHook";

// One hook per process, as the hook procedure has no context.
KeySource::Sink g_sink;
HWND g_window = nullptr;

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && g_window) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    bool ours = (k->flags & LLKHF_INJECTED) && k->dwExtraInfo == kStickwellKeyMark;
    if (!ours) {
      int vk = static_cast<int>(k->vkCode);
      bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
      bool handled = g_sink.Decide(vk, down);
      // Every key goes on to the handlers, handled or not: they keep the state of each key.
      PostMessageW(g_window, kKeyMessage, static_cast<WPARAM>(vk), down ? 1 : 0);
      if (handled) return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kKeyMessage) return DefWindowProcW(window, message, wParam, lParam);
  KeySource::Sink sink = g_sink;  // a handler may stop the hook while it runs
  if (sink) sink(static_cast<int>(wParam), lParam != 0);
  return 0;
}

}  // namespace

Win32KeyHook::~Win32KeyHook() {
  Stop();
  // Keys still queued to the window go with it.
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

bool Win32KeyHook::Load() {
  if (window_) return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  // A hook made again finds its class already registered.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                            nullptr);
  return window_ != nullptr;
}

void Win32KeyHook::Start(Sink sink) {
  if (!window_) return;
  g_sink = std::move(sink);
  g_window = static_cast<HWND>(window_);
  if (!hook_) hook_ = SetWindowsHookExW(WH_KEYBOARD_LL, HookProc, GetModuleHandleW(nullptr), 0);
}

void Win32KeyHook::Stop() {
  if (hook_) UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
  hook_ = nullptr;
  g_sink = nullptr;
  g_window = nullptr;
}

}  // namespace stickwell
