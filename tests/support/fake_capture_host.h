// A CaptureHost for tests: the status text and whether the joystick timer runs.
#pragma once

#include <string>

#include "core/capture.h"

namespace stickwell::testing {

class FakeCaptureHost : public CaptureHost {
 public:
  void SetStatusText(const std::string& t) override { status = t; }
  void SetPolling(bool on) override { polling = on; }
  bool Polling() const override { return polling; }
  std::string status;
  bool polling = false;
};

}  // namespace stickwell::testing
