// The one road of input: the hook's keys and the joystick list's events reach one listener,
// set by a scoped route that opens the key sources and the joysticks and, when it ends, closes
// them and takes every handler back.
#pragma once

#include <memory>
#include <vector>

#include "common/hook_bridge.h"
#include "common/joystick.h"
#include "common/message_boxes.h"
#include "common/registry.h"

namespace stickwell {

// Whoever takes the input while a window runs: the main window's capture, the key mapper.
class InputListener {
 public:
  virtual ~InputListener() = default;
  // A key pressed or released; true when it was taken (kept from the focused program).
  virtual bool KeyDown(int code) = 0;
  virtual bool KeyUp(int code) = 0;
  // Whether KeyDown or KeyUp would take the key. Asked inside a system-wide hook: it answers at
  // once and runs nothing.
  virtual bool WouldTakeKey(int code, bool pressed) = 0;
  virtual bool Joystick(const JoystickEvent& event) = 0;
};

class InputRoute {
 public:
  // Points the hook and the joystick list at the listener.
  InputRoute(HookBridge& hook, JoystickList& joysticks, InputListener& listener);
  ~InputRoute() { Close(); }
  InputRoute(const InputRoute&) = delete;
  InputRoute& operator=(const InputRoute&) = delete;

  // Loads the key sources (LoadHook says when none can work) and turns them on when active.
  void OpenKeys(std::vector<std::unique_ptr<KeySource>> sources, MessageBoxes& boxes, bool active);
  void OpenJoysticks(JoystickBackend& backend, Registry& registry, bool recordModels);
  // The same on the list's first use or its OpenPending (JoystickList::OpenJoysticksLater).
  void OpenJoysticksLater(JoystickBackend& backend, Registry& registry, bool recordModels);
  // Closes the joysticks and the key sources and clears the handlers; once.
  void Close();

 private:
  HookBridge& hook_;
  JoystickList& joysticks_;
  bool open_ = true;
};

}  // namespace stickwell
