/*
 * Runs the capture of a binding. StartBindingCapture and StopBindingCapture move the lime mark
 * between the labels of a tab and turn the prompt and the joystick timer on and off through
 * LabelCapture. KeyDown, KeyUp and Joystick filter the input route's events and hand each finished
 * press to the installed target. One byte per code in keys_ records whether a key was pressed
 * inside the capture or was already held outside it, so only a press and release that both fall
 * within the capture are delivered.
 */
#include "core/capture.h"

#include "common/input_code.h"

namespace stickwell {

void LabelCapture::Open(int clearKey, CaptureController* route) {
  host_.SetStatusText("Presser \"" + InputDisplayName(clearKey) +
                      "\" pour supprimer l'affectation");
  host_.SetPolling(true);
  if (route) route->NewCapture();
}

void LabelCapture::Close() {
  host_.SetStatusText("");
  host_.SetPolling(false);
}

void CaptureController::StartBindingCapture(LabelTarget& tab, int label) {
  // The previous label gets its colour back first. When that label is on another tab, that tab
  // redraws here, because the new tab redraws further down.
  if (tab_ && label_ >= 0 && label_ < static_cast<int>(tab_->CaptureLabels().size())) {
    labelCapture_.PutBack(tab_->CaptureLabels()[static_cast<size_t>(label_)]);
    if (tab_ != &tab) tab_->LabelsChanged();
  }
  // A second click on the label under capture ends the capture, and the label keeps the colour it
  // just got back.
  if (tab_ == &tab && label_ == label) {
    StopBindingCapture();
    return;
  }
  // Open runs before Mark and clears the joystick presses held so far, so a control held across
  // the switch binds nothing.
  labelCapture_.Open(clearKey_, this);
  tab_ = &tab;
  label_ = label;
  labelCapture_.Mark(tab.CaptureLabels()[static_cast<size_t>(label)]);
  tab.LabelsChanged();
}

void CaptureController::StopBindingCapture() {
  LabelTarget* tab = tab_;
  if (tab && label_ >= 0 && label_ < static_cast<int>(tab->CaptureLabels().size()))
    labelCapture_.PutBack(tab->CaptureLabels()[static_cast<size_t>(label_)]);
  labelCapture_.Close();
  tab_ = nullptr;
  label_ = -1;
  if (tab) tab->LabelsChanged();
}

bool CaptureController::KeyDown(int code) {
  // The cast puts any int into the table's 0 to 65535 range; for example, -1 lands on 65535.
  std::uint8_t& k = keys_[static_cast<std::uint16_t>(code)];
  if (!CaptureOpen()) {
    k |= kHeldOutsideCapture;
    return false;
  }
  // A key held since before the capture opened loses its press flag, so its release delivers
  // nothing. KeyUp clears the held flag, and the next press then counts.
  if (k & kHeldOutsideCapture)
    k &= static_cast<std::uint8_t>(~kPressedDuringCapture);
  else
    k |= kPressedDuringCapture;
  return true;
}

bool CaptureController::KeyUp(int code) {
  std::uint8_t& k = keys_[static_cast<std::uint16_t>(code)];
  k &= static_cast<std::uint8_t>(~kHeldOutsideCapture);
  if (!CaptureOpen()) return false;
  bool pressed = k & kPressedDuringCapture;
  k &= static_cast<std::uint8_t>(~kPressedDuringCapture);
  if (pressed && target_) {
    target_->KeyCaptured(code);
    return true;
  }
  return false;
}

bool CaptureController::WouldTakeKey(int code, bool pressed) {
  if (!CaptureOpen()) return false;
  if (pressed) return true;
  // The same test KeyUp makes, but nothing is cleared and no target runs.
  return (keys_[static_cast<std::uint16_t>(code)] & kPressedDuringCapture) && target_;
}

bool CaptureController::Joystick(const JoystickEvent& event) {
  const int code = PackJoystickCode(event.control);
  if (!event.released) {
    // Presses repeat at every poll: only the first one of a hold starts it.
    if (joyHeld_.insert(code).second) joyPressedInCapture_.insert(code);
  } else {
    joyHeld_.erase(code);
    // erase returns 0 when the press did not begin in this capture, and such a release is dropped.
    if (joyPressedInCapture_.erase(code) == 0) return false;
  }
  return target_ && target_->JoystickCaptured(event);
}

CaptureTarget* CaptureController::SetTarget(CaptureTarget* target) {
  std::swap(target, target_);
  if (target_) target_->Installed(*this);
  return target;
}

CapturePause::CapturePause(CaptureHost& host, HookBridge& hook)
    : host_(host), mute_(hook), polling_(host.Polling()) {
  host_.SetPolling(false);
}

CapturePause::~CapturePause() {
  if (polling_) host_.SetPolling(true);
}

}  // namespace stickwell
