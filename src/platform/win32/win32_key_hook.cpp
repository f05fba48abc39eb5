#include "platform/win32/win32_key_hook.h"

#include <windows.h>

namespace stickwell {

namespace {

KeySource::Sink g_sink;  // one hook per process, as the hook procedure has no context

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && g_sink) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // Keys we synthesise ourselves (the key mapper's) are not captured again.
    if (!(k->flags & LLKHF_INJECTED)) {
      bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
      if (g_sink(static_cast<int>(k->vkCode), down)) return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

Win32KeyHook::~Win32KeyHook() {
  Stop();
}

void Win32KeyHook::Start(Sink sink) {
  g_sink = std::move(sink);
  if (!hook_) hook_ = SetWindowsHookExW(WH_KEYBOARD_LL, HookProc, GetModuleHandleW(nullptr), 0);
}

void Win32KeyHook::Stop() {
  if (hook_) UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
  hook_ = nullptr;
  g_sink = nullptr;
}

}  // namespace stickwell
