// Game controllers through DirectInput 8, the Windows backend: its enumeration order is the one
// the emulators of the box number joysticks by.
#pragma once

#include <memory>

#include "common/joystick.h"

struct IDirectInput8W;

namespace stickwell {

class DirectInputJoystickBackend : public JoystickBackend {
 public:
  // Starts DirectInput for this program; when it cannot, every enumeration is empty.
  DirectInputJoystickBackend();
  // Works over the DirectInput given, which it keeps a reference of (tests give a scripted one).
  explicit DirectInputJoystickBackend(IDirectInput8W* directInput);
  ~DirectInputJoystickBackend() override;
  DirectInputJoystickBackend(const DirectInputJoystickBackend&) = delete;
  DirectInputJoystickBackend& operator=(const DirectInputJoystickBackend&) = delete;

  // Every attached game controller, in DirectInput's order, each set up for reading in the
  // background without taking it from other programs; empty when any device cannot be set up.
  std::vector<std::unique_ptr<JoystickDevice>> Enumerate() override;
  bool Available() const { return context_ != nullptr; }

  struct Context;

 private:
  // DirectInput, kept by the backend and by every device it set up.
  std::shared_ptr<Context> context_;
};

}  // namespace stickwell
