// Game controllers through SDL2 (Linux, and the default on Windows).
#pragma once

#include <memory>

#include "common/joystick.h"

namespace stickwell {

class SdlJoystickBackend : public JoystickBackend {
 public:
  SdlJoystickBackend();
  ~SdlJoystickBackend() override;
  SdlJoystickBackend(const SdlJoystickBackend&) = delete;
  SdlJoystickBackend& operator=(const SdlJoystickBackend&) = delete;

  // Every attached controller, in SDL's order; empty when SDL cannot start or any device
  // fails to open.
  std::vector<std::unique_ptr<JoystickDevice>> Enumerate() override;
  void Update() override;

 private:
  // SDL's joystick subsystem, kept up by the backend and by every device it opened.
  std::shared_ptr<void> subsystem_;
};

}  // namespace stickwell
