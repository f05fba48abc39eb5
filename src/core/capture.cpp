#include "core/capture.h"

#include "common/input_code.h"

namespace stickwell {

void LabelCapture::Open(CaptureController* route) {
  host_.SetStatusText("Presser \"" + InputDisplayName(clearKey_) +
                      "\" pour supprimer l'affectation");
  host_.SetPolling(true);
  if (route) route->NewCapture();
}

void LabelCapture::Close() {
  host_.SetStatusText("");
  host_.SetPolling(false);
}

void CaptureController::StartBindingCapture(TargetTab& tab, int label) {
  if (tab_ && label_ >= 0 && label_ < static_cast<int>(tab_->labels.size())) {
    labelCapture_.PutBack(tab_->labels[static_cast<size_t>(label_)]);
    if (tab_ != &tab && tab_->changed) tab_->changed();
  }
  if (tab_ == &tab && label_ == label) {
    StopBindingCapture();
    return;
  }
  labelCapture_.Open(this);
  tab_ = &tab;
  label_ = label;
  labelCapture_.Mark(tab.labels[static_cast<size_t>(label)]);
  if (tab.changed) tab.changed();
}

void CaptureController::StopBindingCapture() {
  TargetTab* tab = tab_;
  if (tab && label_ >= 0 && label_ < static_cast<int>(tab->labels.size()))
    labelCapture_.PutBack(tab->labels[static_cast<size_t>(label_)]);
  labelCapture_.Close();
  tab_ = nullptr;
  label_ = -1;
  if (tab && tab->changed) tab->changed();
}

bool CaptureController::HookKeyDown(int code) {
  std::uint8_t& k = keys_[static_cast<std::uint16_t>(code)];
  if (!CaptureOpen()) {
    k |= kHeldOutsideCapture;
    return false;
  }
  if (k & kHeldOutsideCapture)
    k &= static_cast<std::uint8_t>(~kPressedDuringCapture);
  else
    k |= kPressedDuringCapture;
  return true;
}

bool CaptureController::HookKeyUp(int code) {
  std::uint8_t& k = keys_[static_cast<std::uint16_t>(code)];
  k &= static_cast<std::uint8_t>(~kHeldOutsideCapture);
  if (!CaptureOpen()) return false;
  bool pressed = k & kPressedDuringCapture;
  k &= static_cast<std::uint8_t>(~kPressedDuringCapture);
  if (pressed && handlers_.key) {
    std::function<bool(int)> handler = handlers_.key;  // the handler may replace the route
    handler(code);
    return true;
  }
  return false;
}

bool CaptureController::WouldHandleKey(int code, bool pressed) const {
  if (!CaptureOpen()) return false;
  if (pressed) return true;
  return (keys_[static_cast<std::uint16_t>(code)] & kPressedDuringCapture) && handlers_.key;
}

bool CaptureController::DeliverJoystick(const JoystickEvent& event) {
  const int code = PackJoystickCode(event.control);
  if (!event.released) {
    // Presses repeat at every poll: only the first one of a hold starts it.
    if (joyHeld_.insert(code).second) joyPressedInCapture_.insert(code);
  } else {
    joyHeld_.erase(code);
    if (joyPressedInCapture_.erase(code) == 0) return false;
  }
  if (!handlers_.joystick) return false;
  std::function<bool(const JoystickEvent&)> handler = handlers_.joystick;
  return handler(event);
}

CaptureHandlers TabCaptureHandlers(TargetTab& tab) {
  return {[&tab](int code) { return tab.KeyCaptured(code); },
          [&tab](const JoystickEvent& e) { return tab.JoystickCaptured(e); }, nullptr};
}

CaptureHandlers CaptureController::SetHandlers(CaptureHandlers handlers) {
  std::swap(handlers, handlers_);
  return handlers;
}

CapturePause::CapturePause(CaptureHost& host, HookBridge& hook)
    : host_(host), mute_(hook), polling_(host.Polling()) {
  host_.SetPolling(false);
}

CapturePause::~CapturePause() {
  if (polling_) host_.SetPolling(true);
}

}  // namespace stickwell
