// This host's backends, chosen once for the window and the key mapper: the joysticks
// (DirectInput 8 or SDL), the registry and the user's keyboard layouts.
#pragma once

#include <memory>

#include "common/joystick.h"
#include "common/keyboard_layout.h"
#include "common/registry.h"

namespace stickwell {

class HostBackends {
 public:
  HostBackends();
  ~HostBackends();
  HostBackends(const HostBackends&) = delete;
  HostBackends& operator=(const HostBackends&) = delete;

  JoystickBackend& joysticks();
  Registry& registry();
  KeyboardLayouts& layouts();
  // Whether the joystick list keeps the models it sees: Windows keeps its own list.
  static const bool kRecordsJoystickModels;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace stickwell
