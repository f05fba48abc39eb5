// The key mapper's desktop on X11. The frontend runs under Wine, which does not show a window's
// Windows class to X: it names WM_CLASS after the program's file ("hyperspin.exe"). So the
// frontend's window is a top-level client window whose WM_CLASS is "ThunderRT6FormDC" (the
// Windows class, as a native stand-in gives it) or the frontend program's file name, either
// compared without regard to case; hidden (withdrawn) windows count, as FindWindow finds them.
// Keys are sent with XTest at the key the user's layout
// puts the virtual key on; F13 to F24 at a key carrying their symbol.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/keyboard_layout.h"
#include "common/window_service.h"

namespace stickwell {

class X11WindowService : public WindowService {
 public:
  explicit X11WindowService(KeyboardLayouts& layouts,
                            std::string frontendProgram = "HyperSpin.exe");
  ~X11WindowService() override;
  X11WindowService(const X11WindowService&) = delete;
  X11WindowService& operator=(const X11WindowService&) = delete;

  // Whether an X display can be reached.
  static bool DisplayAvailable();
  // Connects to the display; false when there is none (every query then answers 0).
  bool Open();

  WindowHandle FindFrontendWindow() override;
  // _NET_ACTIVE_WINDOW where a running window manager keeps it, else the top-level client
  // window holding the input focus.
  WindowHandle ForegroundWindow() override;
  // One read of _NET_ACTIVE_WINDOW when the last ForegroundWindow found a window manager.
  bool IsForeground(WindowHandle window) override;
  // Nothing: see the README (no X message reaches a Wine window's message queue, and the
  // frontend is already the active window whenever this is asked).
  void ActivateFrontend(WindowHandle) override {}
  // Gives F13 to F24 a key where the keymap has none, so that the frontend has seen the new
  // keymap before the first key comes.
  void PrepareKeys(const std::vector<int>& vks) override;
  void SendKey(int vk, bool release) override;

  // Takes the display's key-mapper selection; false when another mapper holds it. The server
  // frees it when this program ends, however it ends.
  bool ClaimMapperInstance();

  // The X key code that gives this virtual key on the user's layout; 0 when no key does.
  int KeycodeOf(int vk);
  // The key code of a key symbol; a key without symbols is given it when no key has it.
  int KeycodeOfKeysym(unsigned long keysym);
  // Whether a window's WM_CLASS names the frontend.
  bool IsFrontendClass(const std::string& name) const;

 private:
  unsigned long ClientWindow(unsigned long window, int depth);
  // A key with no symbol at all, or 0.
  int SpareKeycode();
  bool HasProperty(unsigned long window, const char* atomName);

  KeyboardLayouts& layouts_;
  std::string frontendProgram_;
  void* display_ = nullptr;
  bool windowManager_ = false;  // as the last ForegroundWindow found it
  unsigned long owner_ = 0;     // the window holding the selection
  // Spare keys given a symbol (key code, symbol), given back at the end.
  std::vector<std::pair<int, unsigned long>> bound_;
};

}  // namespace stickwell
