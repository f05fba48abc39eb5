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
  // fails to open. A device unplugged later takes up the first pad of its model that comes
  // back, so it keeps its place in the list (and its joystick number).
  std::vector<std::unique_ptr<JoystickDevice>> Enumerate() override;
  void Update() override;

  // SDL's joystick subsystem and what the devices share.
  struct Subsystem;

 private:
  void Start();
  bool started_ = false;
  // Kept up by the backend and by every device it opened.
  std::shared_ptr<Subsystem> subsystem_;
};

}  // namespace stickwell
