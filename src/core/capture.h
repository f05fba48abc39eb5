// The capture of one binding: the label under capture, the prompt, the joystick timer, and the
// keys of the hook with their 65,536-entry state table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/target_tab.h"

namespace stickwell {

// What the window does for the capture: the status bar and the joystick timer (TimerJoy).
class CaptureHost {
 public:
  virtual ~CaptureHost() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPolling(bool on) = 0;
  virtual bool Polling() const = 0;
};

class CaptureController {
 public:
  CaptureController(CaptureHost& host, const int& clearKey) : host_(host), clearKey_(clearKey) {}

  // A click on a label: a second click on the label under capture cancels.
  void StartBindingCapture(TargetTab& tab, int label);
  void StopBindingCapture();

  TargetTab* targetTab() const { return tab_; }
  int targetLabel() const { return label_; }
  // A capture is open on a label, or on a row of another window (the advanced dialog).
  bool CaptureOpen() const { return tab_ != nullptr || (extraOpen && extraOpen()); }
  std::function<bool()> extraOpen;

  // The hook's two handlers: keys are captured on their release; a key pressed during a
  // capture never reaches the focused program; a key already held when it opened is not taken.
  bool HookKeyDown(int code);
  bool HookKeyUp(int code);
  // The key-capture slot, set by the active tab.
  std::function<bool(int)> OnCaptureKey;

  CaptureHost& host() { return host_; }
  int clearKey() const { return clearKey_; }

 private:
  static constexpr std::uint8_t kPressedDuringCapture = 1;
  static constexpr std::uint8_t kHeldOutsideCapture = 2;
  CaptureHost& host_;
  const int& clearKey_;
  TargetTab* tab_ = nullptr;
  int label_ = -1;
  LabelColor remembered_ = LabelColor::ButtonFace;
  std::vector<std::uint8_t> keys_ = std::vector<std::uint8_t>(65536, 0);
};

// Stops the joystick timer and mutes the hook while a conversion may show a message box.
class CapturePause {
 public:
  CapturePause(CaptureHost& host, HookBridge& hook);
  ~CapturePause();
  CapturePause(const CapturePause&) = delete;
  CapturePause& operator=(const CapturePause&) = delete;

 private:
  CaptureHost& host_;
  HookBridge& hook_;
  bool polling_;
  bool hookEnabled_;
};

}  // namespace stickwell
