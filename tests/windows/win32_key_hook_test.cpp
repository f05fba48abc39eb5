// The low-level keyboard hook: installed, it sees the keys of the whole system (here, keys a
// program sends) and keeps a handled one from the programs behind it; removed, it sees nothing.
// The keys the program sends itself are passed over.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "platform/win32/win32_key_hook.h"

namespace stickwell {
namespace {

using Keys = std::vector<std::pair<int, bool>>;

// An earlier hook, which sees what ours lets through: the programs behind it. It keeps every
// key it sees, so that the test types nothing into the window in front.
Keys g_behind;
LRESULT CALLBACK Behind(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION) return CallNextHookEx(nullptr, code, wParam, lParam);
  const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  g_behind.push_back({static_cast<int>(k->vkCode), wParam == WM_KEYDOWN});
  return 1;
}

void Send(int vk, ULONG_PTR mark = 0) {
  INPUT in[2] = {};
  for (INPUT& i : in) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = static_cast<WORD>(vk);
    i.ki.dwExtraInfo = mark;
  }
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
}

// Runs the event loop until count keys went behind, or for the time given.
void Pump(size_t count, DWORD ms) {
  DWORD end = GetTickCount() + ms;
  while (g_behind.size() < count && GetTickCount() < end) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(5);
  }
  // What the hook queued to its window runs now.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST(Win32KeyHook, InstalledItSeesKeysAndKeepsHandledOnesRemovedItSeesNothing) {
  HHOOK behind = SetWindowsHookExW(WH_KEYBOARD_LL, Behind, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(behind, nullptr);
  Win32KeyHook hook;
  ASSERT_TRUE(hook.Load());
  Keys delivered, decided;
  hook.Start(KeySource::Sink(
      [&](int vk, bool down) {
        delivered.push_back({vk, down});
        return vk == 'H';
      },
      [&](int vk, bool down) {
        decided.push_back({vk, down});
        return vk == 'H';  // the capture takes H
      }));

  g_behind.clear();
  Send('A');
  Pump(2, 2000);
  EXPECT_EQ(decided, (Keys{{'A', true}, {'A', false}}));
  EXPECT_EQ(delivered, (Keys{{'A', true}, {'A', false}}));
  EXPECT_EQ(g_behind, (Keys{{'A', true}, {'A', false}}));  // not handled: it goes on

  // A handled key reaches the handlers and nobody behind.
  delivered.clear();
  g_behind.clear();
  Send('H');
  Send('B');
  Pump(2, 2000);
  EXPECT_EQ(delivered, (Keys{{'H', true}, {'H', false}, {'B', true}, {'B', false}}));
  EXPECT_EQ(g_behind, (Keys{{'B', true}, {'B', false}}));

  // The program's own keys (the key mapper's) are not captured again.
  delivered.clear();
  g_behind.clear();
  Send('C', kStickwellKeyMark);
  Pump(2, 2000);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(g_behind, (Keys{{'C', true}, {'C', false}}));

  hook.Stop();
  delivered.clear();
  decided.clear();
  g_behind.clear();
  Send('H');
  Pump(2, 2000);
  EXPECT_TRUE(decided.empty());
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(g_behind, (Keys{{'H', true}, {'H', false}}));  // removed: it keeps nothing
  UnhookWindowsHookEx(behind);
}

}  // namespace
}  // namespace stickwell
