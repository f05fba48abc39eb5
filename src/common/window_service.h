// The key mapper's view of the desktop: the frontend's window, the window in front, and the keys
// it sends there. Windows answers with its window functions and keybd_event; X11 with window
// properties and XTest; tests with a script.
#pragma once

#include <cstdint>
#include <vector>

namespace stickwell {

// A top-level window: an HWND on Windows, an X window id on X11; 0 is none.
using WindowHandle = std::uintptr_t;

class WindowService {
 public:
  virtual ~WindowService() = default;
  // The frontend's top-level window (any title), or 0.
  virtual WindowHandle FindFrontendWindow() = 0;
  // The window that has the keyboard now, or 0.
  virtual WindowHandle ForegroundWindow() = 0;
  // Whether that window has the keyboard now; asked before every key sent, so a desktop
  // answers it as cheaply as it can.
  virtual bool IsForeground(WindowHandle window) { return ForegroundWindow() == window; }
  // Tells the frontend's window it lost, then got the activation again.
  virtual void ActivateFrontend(WindowHandle window) = 0;
  // The keys SendKey may be asked for, told once before: a desktop that must set keys up
  // for them (X has no F13 to F24 on its keyboards) does it now, not while a key is on its way.
  virtual void PrepareKeys(const std::vector<int>& vks) { (void)vks; }
  // One key press or release of a virtual-key code, as the keyboard would send it to the
  // window in front.
  virtual void SendKey(int vk, bool release) = 0;
};

}  // namespace stickwell
