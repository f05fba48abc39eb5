// The key mapper's desktop on Windows, against the real window manager: the frontend's window
// found by its class even hidden and untitled, the keys sent reaching a low-level hook as
// injected keys that carry our mark, the activation messages, and one mapper per session.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <vector>

#include "platform/win32/win32_key_hook.h"
#include "platform/win32/win32_window_service.h"

namespace stickwell {
namespace {

struct SeenKey {
  int vk;
  bool down;
  bool injected;
  ULONG_PTR extra;
  bool operator==(const SeenKey&) const = default;
};
void PrintTo(const SeenKey& k, std::ostream* os) {
  *os << "{vk " << k.vk << (k.down ? " down" : " up") << (k.injected ? " injected" : "")
      << " extra " << std::hex << k.extra << std::dec << "}";
}

std::vector<SeenKey> g_seen;
LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION) return CallNextHookEx(nullptr, code, wParam, lParam);
  const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  g_seen.push_back({static_cast<int>(k->vkCode), wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN,
                    (k->flags & LLKHF_INJECTED) != 0, k->dwExtraInfo});
  return 1;  // kept: nothing is typed into the window in front
}

LRESULT CALLBACK FrontendProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void PumpUntil(size_t count, const std::vector<SeenKey>& seen, DWORD ms) {
  DWORD end = GetTickCount() + ms;
  MSG m;
  while (seen.size() < count && GetTickCount() < end) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(5);
  }
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// A frontend window as HyperSpin's: its Visual Basic class, hidden, no title.
class HiddenFrontend {
 public:
  HiddenFrontend() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FrontendProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ThunderRT6FormDC";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, L"ThunderRT6FormDC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~HiddenFrontend() {
    if (hwnd) DestroyWindow(hwnd);
    UnregisterClassW(L"ThunderRT6FormDC", GetModuleHandleW(nullptr));
  }
  HWND hwnd = nullptr;
};

TEST(Win32WindowService, FindsTheHiddenFrontendWindowByItsClassAndSendsItActivation) {
  Win32WindowService windows;
  EXPECT_EQ(windows.FindFrontendWindow(), 0u);  // none yet
  {
    HiddenFrontend frontend;
    ASSERT_NE(frontend.hwnd, nullptr);
    ASSERT_FALSE(IsWindowVisible(frontend.hwnd));
    EXPECT_EQ(windows.FindFrontendWindow(), reinterpret_cast<WindowHandle>(frontend.hwnd));

    // The messages as posted to the frontend's queue (the system may send its own besides).
    windows.ActivateFrontend(reinterpret_cast<WindowHandle>(frontend.hwnd));
    std::vector<WPARAM> posted;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == frontend.hwnd && m.message == WM_ACTIVATE) posted.push_back(m.wParam);
      DispatchMessageW(&m);
    }
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(LOWORD(posted[0]), WA_INACTIVE);
    EXPECT_EQ(LOWORD(posted[1]), WA_ACTIVE);
  }
  EXPECT_EQ(windows.FindFrontendWindow(), 0u);  // gone with its window
}

TEST(Win32WindowService, SentKeysReachALowLevelHookAsInjectedKeysCarryingOurMark) {
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, Watch, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(hook, nullptr);
  g_seen.clear();
  Win32WindowService windows;
  windows.SendKey(VK_F5, false);
  windows.SendKey(VK_F5, true);
  windows.SendKey('1', false);
  windows.SendKey('1', true);
  PumpUntil(4, g_seen, 2000);
  UnhookWindowsHookEx(hook);
  const ULONG_PTR mark = kStickwellKeyMark;
  EXPECT_EQ(g_seen, (std::vector<SeenKey>{{VK_F5, true, true, mark},
                                          {VK_F5, false, true, mark},
                                          {'1', true, true, mark},
                                          {'1', false, true, mark}}));
}

TEST(Win32WindowService, OneMapperPerSessionUntilItEnds) {
  auto first = std::make_unique<Win32WindowService>();
  ASSERT_TRUE(first->ClaimMapperInstance());
  EXPECT_TRUE(first->ClaimMapperInstance());  // asking again keeps it
  {
    Win32WindowService second;
    EXPECT_FALSE(second.ClaimMapperInstance());
  }
  first.reset();
  Win32WindowService third;
  EXPECT_TRUE(third.ClaimMapperInstance());
}

}  // namespace
}  // namespace stickwell
