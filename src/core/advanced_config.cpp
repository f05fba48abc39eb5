#include "core/advanced_config.h"

#include "common/ansi.h"
#include "common/input_code.h"

namespace stickwell {

AdvancedConfig::AdvancedConfig(CaptureHost& host, HookBridge& hook, MessageBoxes& boxes,
                               const int& clearKey, BindingConverter keyConverter,
                               BindingConverter joyConverter)
    : CaptureWindow(host, hook, boxes),
      clearKey_(clearKey),
      keyConverter_(std::move(keyConverter)),
      joyConverter_(std::move(joyConverter)) {}

void AdvancedConfig::SelectRow(int row) {
  selectedRow = row;
}

void AdvancedConfig::DoubleClick() {
  if (Capturing() && selectedRow == captureRow) {
    EndRowCapture();
    return;
  }
  if (selectedRow < 0 || selectedRow >= static_cast<int>(rows.size())) return;
  OpenCapture(clearKey_);
  captureRow = selectedRow;
  Changed();
}

void AdvancedConfig::EndRowCapture() {
  labelCapture_.Close();
  captureRow = -1;
  Changed();
}

void AdvancedConfig::Raz() {
  for (AdvancedRow& r : rows) {
    r.code = 0;
    r.changed = true;
  }
  Changed();
}

bool AdvancedConfig::Check(const BindingConverter& converter, int code) {
  int out = code;
  {
    CapturePause pause(host_, hook_);
    if (converter) converter(out);
  }
  return out == code;
}

void AdvancedConfig::NotAnalog() {
  // Muted too: the Enter that closes the box must not come back here as a capture.
  CapturePause pause(host_, hook_);
  boxes_.Error(Ansi("Cette touche doit être analogique"));
}

void AdvancedConfig::Accept(int code) {
  rows[static_cast<size_t>(captureRow)].code = code;
  rows[static_cast<size_t>(captureRow)].changed = true;
  EndRowCapture();
}

bool AdvancedConfig::KeyCaptured(int code) {
  if (captureRow < 0 || captureRow >= static_cast<int>(rows.size())) return false;
  if (code == clearKey_) code = 0;
  // No key empties an analog-only row, the clear key neither: "RAZ" does.
  if (rows[static_cast<size_t>(captureRow)].analogOnly) {
    NotAnalog();
    return false;
  }
  if (!Check(keyConverter_, code)) return false;  // refused: the capture goes on
  Accept(code);
  return true;
}

bool AdvancedConfig::JoystickCaptured(const JoystickEvent& event) {
  if (captureRow < 0 || captureRow >= static_cast<int>(rows.size())) return false;
  if (!host_.Polling() || !event.released) return false;
  JoystickControl control = event.control;
  if (rows[static_cast<size_t>(captureRow)].analogOnly) {
    if (control.kind != JoystickControlKind::Axis) {
      NotAnalog();
      return false;
    }
    control.sub = 2;  // the whole axis, with no direction
  }
  int code = PackJoystickCode(control);
  if (code == clearKey_) code = 0;
  if (!Check(joyConverter_, code)) return false;
  Accept(code);
  return true;
}

bool RunAdvancedConfig(CaptureController& capture, AdvancedConfig& model,
                       const std::function<bool()>& showModal) {
  capture.StopBindingCapture();
  CaptureTargetScope route(capture, model);
  // Runs before the route goes back: a row left under capture would keep the dialog's timer.
  struct EndCapture {
    AdvancedConfig& model;
    ~EndCapture() {
      if (model.Capturing()) model.EndRowCapture();
    }
  } end{model};
  return showModal();
}

}  // namespace stickwell
