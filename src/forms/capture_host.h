// The capture's host in a window: the prompt in one of its labels and the joystick timer that
// polls the pads while a capture is open. The main window and the advanced dialog show both
// their own; the wizard shows its prompt in its own label and runs the main window's timer.
#pragma once

#include <string>

#include "core/capture.h"

class QLabel;
class QTimer;

namespace stickwell {

class WindowCaptureHost : public CaptureHost {
 public:
  // Both belong to the window; set once it has built them, before any capture.
  void Attach(QLabel* status, QTimer* timer) {
    status_ = status;
    timer_ = timer;
  }

  void SetStatusText(const std::string& text) override;
  void SetPolling(bool on) override;
  bool Polling() const override;

 private:
  QLabel* status_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace stickwell
