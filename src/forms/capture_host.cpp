#include "forms/capture_host.h"

#include <QLabel>
#include <QTimer>

#include "platform/qt/codec.h"

namespace stickwell {

void WindowCaptureHost::SetStatusText(const std::string& text) {
  status_->setText(ToQString(text));
  status_->repaint();  // shown at once: a long task may follow before the event loop runs
}

void WindowCaptureHost::SetPolling(bool on) {
  if (on)
    timer_->start();
  else
    timer_->stop();
}

bool WindowCaptureHost::Polling() const {
  return timer_->isActive();
}

}  // namespace stickwell
